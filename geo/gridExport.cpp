/*
 * Checks export requests and hands the chosen values and header to writeGridRange. For a
 * selection, the fields go through validateExport, then exportRangeFromFields, then saveSelection,
 * which does not check the range again. saveSelection and saveGrid return a message and write
 * nothing when the target file fails its checks. saveDecimated reduces the grid first, writes it
 * under an adjusted copy of the header and reports by bool instead.
 */
#include "gridExport.h"

#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "gridWriter.h"
#include "rasterProbe.h"
#include "numberText.h"
#include "fileChecks.h"

namespace geo {

std::string validateExport(const EditCellMatrix& grid, const TExportFields& f) {
    if (grid.rows() < 1) return kMsgNoDataForExport;
    if (!isNumeric(f.edMaxImportDepth) || !isNumeric(f.edMaxImportHeight)) return kMsgCheckImportLimits;
    if (!isWholeNumber(f.edSubx0) || !isWholeNumber(f.edSubx1)) return kMsgCheckXEntries;
    if (!isWholeNumber(f.edSuby0) || !isWholeNumber(f.edSuby1)) return kMsgCheckYEntries;
    // Converted only now, since textToInt throws on text that the checks above turn away with a
    // message.
    const CellRange r = exportRangeFromFields(f);
    // Only the outer ends are compared here; the order checks below bring the other two inside.
    // With 10 columns, 12 to 9 passes this line and fails the order check, as does 5 to 5, so a
    // valid range spans at least two columns and two rows.
    if (r.firstColumn < 0 || r.lastColumn >= grid.cols()) return kMsgCheckXRange;
    if (r.firstRow < 0 || r.lastRow >= grid.rows()) return kMsgCheckYRange;
    if (r.firstColumn >= r.lastColumn) return kMsgCheckXOrder;
    if (r.firstRow >= r.lastRow) return kMsgCheckYOrder;
    return "";
}

CellRange exportRangeFromFields(const TExportFields& f) {
    CellRange r;
    r.firstColumn = textToInt(f.edSubx0);
    r.lastColumn = textToInt(f.edSubx1);
    r.firstRow = textToInt(f.edSuby0);
    r.lastRow = textToInt(f.edSuby1);
    return r;
}

namespace {

// The checks on the chosen file: the message of the first that fails, "" when all pass.
std::string checkOutputFile(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path p(path);
    if (!isValidFileName(p.filename().string())) return kMsgInvalidFileName;
    std::error_code ec;
    // A folder is not a file in use: say what it is.
    if (fs::is_directory(p, ec))
        throw std::system_error(EISDIR, std::generic_category(), "Cannot write file \"" + path + "\"");
    // With an error code, exists gives false instead of throwing when the path cannot be examined,
    // and the remaining checks are then skipped.
    if (fs::exists(p, ec)) {
        if (isFileInUse(path)) return kMsgFileInUse;
        // The new file replaces the old one by a rename in its folder, which needs the
        // same right as deleting it.
        const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
        // Creating or renaming an entry needs write and search rights on the folder, whatever the
        // rights of the old file are.
        if (::access(dir.c_str(), W_OK | X_OK) != 0) return kMsgCannotWrite;
    }
    return "";
}

}  // namespace

std::string saveSelection(const std::string& path, CellRange range, bool writeXYZ, const EditableGrid& grid,
                          RasterHeader& header, Progress& progress) {
    if (std::string message = checkOutputFile(path); !message.empty()) return message;
    writeGridRange(path, range, writeXYZ, progress, header, flattenBaseDiff(grid.matrix));
    return "";
}

std::string saveGrid(const std::string& path, const FloatMatrix& data, RasterHeader& header, Progress& progress) {
    // Without this check an empty grid would give a range whose last row or column is -1.
    if (data.rows() == 0 || data.cols() == 0) return kMsgNoDataForExport;
    if (std::string message = checkOutputFile(path); !message.empty()) return message;
    CellRange whole;
    whole.lastColumn = data.cols() - 1;
    whole.lastRow = data.rows() - 1;
    writeGridRange(path, whole, false, progress, header, data);
    return "";
}

std::string checkDecimationFactor(std::string_view text) {
    if (!isWholeNumber(text)) return kMsgFactorNotANumber;
    return textToInt(text) > 1 ? "" : kMsgFactorTooSmall;
}

RasterHeader decimatedHeader(const RasterHeader& header, int sourceRows, int reducedRows, int factor) {
    RasterHeader h = header;
    h.cellsize = static_cast<float>(static_cast<double>(header.cellsize) * factor);
    h.dx = static_cast<float>(static_cast<double>(header.dx) * factor);
    h.dy = static_cast<float>(static_cast<double>(header.dy) * factor);
    // The southern rows that make no whole block are dropped: the corner moves north.
    h.northing =
        static_cast<float>(header.northing + (sourceRows - static_cast<double>(reducedRows) * factor) * header.dy);
    return h;
}

bool saveDecimated(const std::string& path, int factor, const EditableGrid& grid, const RasterHeader& header,
                   Progress& progress) {
    if (grid.matrix.rows() == 0) return false;
    FloatMatrix reduced = decimateMatrix(flattenBaseDiff(grid.matrix), factor);
    // A factor larger than the number of rows or columns leaves no whole block, hence no cells.
    if (reduced.rows() == 0 || reduced.cols() == 0) return false;
    CellRange range;
    range.firstColumn = 0;
    range.lastRow = reduced.rows() - 1;
    range.lastColumn = reduced.cols() - 1;
    range.firstRow = 0;
    RasterHeader h = decimatedHeader(header, grid.matrix.rows(), reduced.rows(), factor);
    writeGridRange(path, range, false, progress, h, reduced);
    return true;
}

}  // namespace geo
