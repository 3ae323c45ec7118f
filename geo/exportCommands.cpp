/*
 * Checks export settings and writes the grid to a file, either a chosen range or the whole grid
 * reduced by a factor. The text fields are validated before they are converted to a range. Both
 * save routines flatten the grid's base and edits into one matrix and pass it to the same writer.
 */
#include "exportCommands.h"

#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "fileReading.h"
#include "tolkLib.h"

namespace geo {

std::string validateExport(const TBaseDiffMatrix& grid, const TExportFields& f) {
    if (grid.rows() < 1) return kMsgNoDataForExport;
    if (!isNumeric(f.edMaxImportDepth) || !isNumeric(f.edMaxImportHeight)) return kMsgCheckImportLimits;
    if (!isWholeNumber(f.edSubx0) || !isWholeNumber(f.edSubx1)) return kMsgCheckXEntries;
    if (!isWholeNumber(f.edSuby0) || !isWholeNumber(f.edSuby1)) return kMsgCheckYEntries;
    // Converted only after the four fields have passed as whole numbers, since the conversion
    // makes no check of its own.
    const TRect r = exportRangeFromFields(f);
    // Both ends are included: with 100 columns, 99 is the last Right accepted. Together with the
    // order check below this also bounds Left from above, and a range spans at least two columns.
    if (r.Left < 0 || r.Right >= grid.cols()) return kMsgCheckXRange;
    if (r.Bottom < 0 || r.Top >= grid.rows()) return kMsgCheckYRange;
    if (r.Left >= r.Right) return kMsgCheckXOrder;
    if (r.Bottom >= r.Top) return kMsgCheckYOrder;
    return "";
}

TRect exportRangeFromFields(const TExportFields& f) {
    TRect r;
    r.Left = textToInt(f.edSubx0);
    r.Right = textToInt(f.edSubx1);
    r.Bottom = textToInt(f.edSuby0);
    r.Top = textToInt(f.edSuby1);
    return r;
}

std::string saveSelection(const std::string& path, TRect range, bool writeXYZ, const TContainer& grid,
                          TESRIData& header, Progress& progress) {
    namespace fs = std::filesystem;
    const fs::path p(path);
    if (!isValidFileName(p.filename().string())) return kMsgInvalidFileName;
    // With an error code these queries do not throw; a path that cannot be examined counts as
    // neither folder nor existing file, and control goes on to the write.
    std::error_code ec;
    // A folder is not a file in use: say what it is.
    if (fs::is_directory(p, ec))
        throw std::system_error(EISDIR, std::generic_category(), "Cannot write file \"" + path + "\"");
    if (fs::exists(p, ec)) {
        if (isFileInUse(path)) return kMsgFileInUse;
        // The new file replaces the old one by a rename in its folder, which needs the
        // same right as deleting it.
        const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
        // The rights tested are the folder's, not the old file's. A bare file name has no parent
        // path, so the current folder is tested.
        if (::access(dir.c_str(), W_OK | X_OK) != 0) return kMsgCannotWrite;
    }
    TMyFileReader::writeSelectionToFile(path, range, writeXYZ, progress, header, flattenBaseDiff(grid.mat));
    return "";
}

std::string checkDecimationFactor(std::string_view text) {
    if (!isWholeNumber(text)) return kMsgFactorNotANumber;
    // 2 is the smallest factor accepted; 1 would leave the grid as it is.
    return textToInt(text) > 1 ? "" : kMsgFactorTooSmall;
}

// The shift uses the source spacing, not the scaled one: 10 rows reduced by 3 to 3 rows leave 10 -
// 9 = 1 row over, so northing grows by one source dy. Easting is unchanged.
TESRIData decimatedHeader(const TESRIData& header, int sourceRows, int reducedRows, int factor) {
    TESRIData h = header;
    h.cellsize = static_cast<float>(static_cast<double>(header.cellsize) * factor);
    h.dx = static_cast<float>(static_cast<double>(header.dx) * factor);
    h.dy = static_cast<float>(static_cast<double>(header.dy) * factor);
    // The southern rows that make no whole block are dropped: the corner moves north.
    h.northing = static_cast<float>(header.northing +
                                    (sourceRows - static_cast<double>(reducedRows) * factor) * header.dy);
    return h;
}

bool saveDecimated(const std::string& path, int factor, const TContainer& grid, const TESRIData& header,
                   Progress& progress) {
    if (grid.mat.rows() == 0) return false;
    TSingleMatrix reduced = decimateMatrix(flattenBaseDiff(grid.mat), factor);
    // With no row or column left there is nothing to write, and false tells the caller that no
    // file was made.
    if (reduced.rows() == 0 || reduced.cols() == 0) return false;
    TRect range;
    range.Left = 0;
    // Top is the highest row index and Bottom the lowest, both included, so the range covers the
    // whole reduced matrix.
    range.Top = reduced.rows() - 1;
    range.Right = reduced.cols() - 1;
    range.Bottom = 0;
    TESRIData h = decimatedHeader(header, grid.mat.rows(), reduced.rows(), factor);
    TMyFileReader::writeSelectionToFile(path, range, false, progress, h, reduced);
    return true;
}

}  // namespace geo
