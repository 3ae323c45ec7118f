#pragma once
// The export commands' work without their dialogs, shared by the window and the CLI: the
// checks of the range fields, the file checks and the write of the selected range, the
// decimation factor check and the decimated copy.

#include <string>
#include <string_view>

#include "baseTypes.h"
#include "editableGrid.h"
#include "rasterHeader.h"
#include "progress.h"

namespace geo {

inline constexpr const char* kMsgNoDataForExport = "Not data available for export";
inline constexpr const char* kMsgCheckImportLimits = "Check entries for max import height and depth";
inline constexpr const char* kMsgCheckXEntries = "Check entries for data subset x range";
inline constexpr const char* kMsgCheckYEntries = "Check entries for data subset y range";
inline constexpr const char* kMsgCheckXRange = "Check x data subset range";
inline constexpr const char* kMsgCheckYRange = "Check y data subset range";
inline constexpr const char* kMsgCheckXOrder = "Check ordering of x data subset range";
inline constexpr const char* kMsgCheckYOrder = "Check ordering of y data subset range";
inline constexpr const char* kMsgInvalidFileName = "Invalid filename, name may contain reserved characters";
inline constexpr const char* kMsgFileInUse = "File is in use, unable to save";
inline constexpr const char* kMsgCannotWrite = "Unable to open file for writing";
inline constexpr const char* kMsgFactorTooSmall = "Decimation factor must be greater than 1";
inline constexpr const char* kMsgFactorNotANumber = "Could not parse text in field as number";

// The texts of the export fields as typed: the import limits and the range edits.
struct TExportFields {
    std::string edMaxImportDepth = "12000";
    std::string edMaxImportHeight = "12000";
    std::string edSubx0, edSubx1;  // first and last column
    std::string edSuby0, edSuby1;  // first and last row
};

// The export checks in the editor's order: data present, limits numeric, range texts
// whole numbers, inside the grid, ascending (x0 < x1 and y0 < y1). The message of the
// first that fails, or "" when all pass.
std::string validateExport(const EditCellMatrix& grid, const TExportFields& fields);
// The range the fields give: Left x0, Right x1, Bottom y0, Top y1. Call after
// validateExport passed (ConvertError otherwise).
CellRange exportRangeFromFields(const TExportFields& fields);

// The checks on the chosen file and the write of the range of the grid, edits included,
// in grid form (ESRI or semicolons by the header) or as xyz points: the message of a
// failed check ("" when the file was written). A failed write throws std::system_error
// and leaves an existing file as it was. The range is taken by value: the writer lets
// events run, and a caller's range may change under it.
std::string saveSelection(const std::string& path, CellRange range, bool writeXYZ, const EditableGrid& grid,
                          RasterHeader& header, Progress& progress);

// The whole of a grid of values (no edit layer, such as a difference grid) written as
// saveSelection writes a range in grid form, after the same file checks: the message of a
// failed check or kMsgNoDataForExport for a grid without cells, "" when written. The one
// place where grid files of computed values are written, so that a new output format
// reaches them all.
std::string saveGrid(const std::string& path, const FloatMatrix& data, RasterHeader& header, Progress& progress);

// The data reduction dialog's check of its factor text: "" when it is a whole number
// above 1, else its message. A whole number in another form ("4.0") throws ConvertError.
std::string checkDecimationFactor(std::string_view text);

// The ESRI header of a decimated copy: cell size and steps times factor, the corner of
// the kept blocks (rows beyond whole blocks are dropped from the south): easting
// unchanged, northing + (R - R' * factor) * dy for R rows reduced to R'. Other fields as given.
RasterHeader decimatedHeader(const RasterHeader& header, int sourceRows, int reducedRows, int factor);

// The decimate command's work after its dialogs: block means of the grid with its edits
// written to path in grid form, with decimatedHeader; the data set's own header stays
// unchanged. False, and nothing written, when the reduced grid has no cells.
bool saveDecimated(const std::string& path, int factor, const EditableGrid& grid, const RasterHeader& header,
                   Progress& progress);

}  // namespace geo
