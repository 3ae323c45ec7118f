#pragma once
// The export commands' work without their dialogs, shared by the window and the CLI: the
// checks of the typed range, the file checks and the write of the selected range, the
// decimation factor check and the decimated copy. A check that fails throws Refusal with
// the editor's message (userMessages.h) before anything is written.

#include <optional>
#include <string>
#include <string_view>

#include "baseTypes.h"
#include "editableGrid.h"
#include "gridWriter.h"
#include "numberText.h"
#include "progress.h"
#include "rasterHeader.h"
#include "userMessages.h"

namespace geo {

// The export range as typed: first and last column, first (northern) and last row.
struct CellRangeTexts {
    std::string_view firstColumn, lastColumn, firstRow, lastRow;
};
// The import limits as typed.
struct ImportLimitTexts {
    std::string_view maxDepth, maxHeight;
};

// Which check of a range as numbers refused it: its message is the editor's
// (kMsgCheckXRange, kMsgCheckYRange, kMsgCheckXOrder, kMsgCheckYOrder), and a caller with
// words of its own (the CLI's options) chooses them by the fault.
enum class RangeFault { columnsOutside, rowsOutside, columnsOrder, rowsOrder };
class RangeRefusal : public Refusal {
public:
    explicit RangeRefusal(RangeFault fault);
    RangeFault fault;
};

// The checks of a range as numbers, in the editor's order: data present (Refusal
// kMsgNoDataForExport), inside the grid (columns, then rows), ascending (first column
// below the last, then rows): RangeRefusal.
void checkExportRange(const EditCellMatrix& grid, const CellRange& range);

// The export checks in the editor's order: data present, the limits numbers, the range
// texts whole numbers (x, then y), then checkExportRange. Returns the range, or throws
// Refusal with the message of the first check that fails.
CellRange exportRangeFromText(const EditCellMatrix& grid, const ImportLimitTexts& limits, const CellRangeTexts& range,
                              NumberFormat format);

// The export range of the cells that a window in map coordinates (the header's
// positions) overlaps, cut to the grid: those whose area reaches more than a millionth
// of a step into it. Empty (std::nullopt) when the window misses the grid or the data set
// has no header; the window's minima must lie below its maxima.
struct MapWindow {
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};
std::optional<CellRange> rangeInMapWindow(const EditCellMatrix& grid, const RasterHeader& header,
                                          const MapWindow& window);

// The checks on a chosen file before anything is written: kMsgInvalidFileName, then
// for a file that exists, the file a chain of links ends at: kMsgFileReadOnly,
// kMsgFileInUse, kMsgCannotWrite (Refusal); a folder, or a name ending with a
// separator: std::system_error or Error naming it. Standard output ("-") passes.
void checkExportFile(const std::string& path);

// The checks on the chosen file (checkExportFile) and the write of the range of the
// grid, edits included, in grid form (ESRI or semicolons by the header) or as xyz
// points. A failed write throws std::system_error and leaves an existing file as it was.
// The range is taken by value: the writer reports progress, and a caller's range may
// change while the window's events run.
void saveSelection(const std::string& path, CellRange range, bool writeXYZ, const EditableGrid& grid,
                   RasterHeader& header, NumberFormat format, Progress& progress, const TextGridOptions& options = {});

// The whole of a grid of values (no edit layer, such as a difference grid) written as
// saveSelection writes a range in grid form, after the same file checks (Refusal), and
// Refusal kMsgNoDataForExport for a grid without cells. The one place where grid files of
// computed values are written, so that a new output format reaches them all.
void saveGrid(const std::string& path, const FloatMatrix& data, RasterHeader& header, NumberFormat format,
              Progress& progress, const TextGridOptions& options = {});

// The data reduction dialog's check of its factor text: the factor when it is a whole
// number above 1, else Refusal (kMsgFactorNotANumber, kMsgFactorTooSmall). A whole number
// in another form ("4.0") throws ConvertError.
int decimationFactorFromText(std::string_view text, NumberFormat format);

// The ESRI header of a decimated copy: cell size and steps times factor, the corner of
// the kept blocks (rows beyond whole blocks are dropped from the south): easting
// unchanged, northing + (R - R' * factor) * dy for R rows reduced to R'. Other fields as given.
RasterHeader decimatedHeader(const RasterHeader& header, int sourceRows, int reducedRows, int factor);

// The decimate command's work after its dialogs: block means of the grid with its edits
// written to path in grid form, with decimatedHeader; the data set's own header stays
// unchanged. False, and nothing written, when the reduced grid has no cells.
bool saveDecimated(const std::string& path, int factor, const EditableGrid& grid, const RasterHeader& header,
                   NumberFormat format, Progress& progress, const TextGridOptions& options = {});
// The block means saveDecimated writes, and their header; an empty matrix when the
// reduced grid has no cells.
FloatMatrix decimatedValues(const EditableGrid& grid, int factor);

}  // namespace geo
