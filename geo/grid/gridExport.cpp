#include "gridExport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "atomicFileWriter.h"
#include "errors.h"
#include "filePaths.h"
#include "fileChecks.h"
#include "gridWriter.h"

namespace geo {

CellRange exportRangeFromText(const EditCellMatrix& grid, const ImportLimitTexts& limits, const CellRangeTexts& range,
                              NumberFormat format) {
    if (grid.rows() < 1) throw Refusal(kMsgNoDataForExport);
    if (!isNumeric(limits.maxDepth, format) || !isNumeric(limits.maxHeight, format))
        throw Refusal(kMsgCheckImportLimits);
    if (!isWholeNumber(range.firstColumn, format) || !isWholeNumber(range.lastColumn, format))
        throw Refusal(kMsgCheckXEntries);
    if (!isWholeNumber(range.firstRow, format) || !isWholeNumber(range.lastRow, format))
        throw Refusal(kMsgCheckYEntries);
    CellRange r;
    r.firstColumn = textToInt(range.firstColumn);
    r.lastColumn = textToInt(range.lastColumn);
    r.firstRow = textToInt(range.firstRow);
    r.lastRow = textToInt(range.lastRow);
    checkExportRange(grid, r);
    return r;
}

namespace {
const char* rangeMessage(RangeFault fault) {
    switch (fault) {
        case RangeFault::columnsOutside: return kMsgCheckXRange;
        case RangeFault::rowsOutside: return kMsgCheckYRange;
        case RangeFault::columnsOrder: return kMsgCheckXOrder;
        case RangeFault::rowsOrder: return kMsgCheckYOrder;
    }
    return kMsgCheckXRange;
}
}  // namespace

RangeRefusal::RangeRefusal(RangeFault f) : Refusal(rangeMessage(f)), fault(f) {}

void checkExportRange(const EditCellMatrix& grid, const CellRange& r) {
    if (grid.rows() < 1) throw Refusal(kMsgNoDataForExport);
    if (r.firstColumn < 0 || r.lastColumn >= grid.cols()) throw RangeRefusal(RangeFault::columnsOutside);
    if (r.firstRow < 0 || r.lastRow >= grid.rows()) throw RangeRefusal(RangeFault::rowsOutside);
    if (r.firstColumn >= r.lastColumn) throw RangeRefusal(RangeFault::columnsOrder);
    if (r.firstRow >= r.lastRow) throw RangeRefusal(RangeFault::rowsOrder);
}

std::optional<CellRange> rangeInMapWindow(const EditCellMatrix& grid, const RasterHeader& header,
                                          const MapWindow& window) {
    const int rows = grid.rows(), cols = grid.rows() > 0 ? grid.cols() : 0;
    if (!header.isEsri || rows == 0 || cols == 0 || !(header.dx > 0) || !(header.dy > 0)) return std::nullopt;
    // Column c spans easting + [c, c + 1] * dx; the row counted s from the south spans
    // northing + [s, s + 1] * dy. A cell counts when it reaches more than a millionth of
    // a step into the window, so a window along cell edges takes exactly the cells inside.
    constexpr double kSlack = 1e-6;
    auto firstOf = [](double from) { return std::floor(from + kSlack); };
    auto lastOf = [](double to) { return std::ceil(to - kSlack) - 1; };
    const double c0 = std::max(0.0, firstOf((window.xmin - header.easting) / header.dx));
    const double c1 = std::min(cols - 1.0, lastOf((window.xmax - header.easting) / header.dx));
    const double s0 = std::max(0.0, firstOf((window.ymin - header.northing) / header.dy));
    const double s1 = std::min(rows - 1.0, lastOf((window.ymax - header.northing) / header.dy));
    if (!(c0 <= c1) || !(s0 <= s1)) return std::nullopt;
    CellRange r;
    r.firstColumn = static_cast<int>(c0);
    r.lastColumn = static_cast<int>(c1);
    r.firstRow = rows - 1 - static_cast<int>(s1);
    r.lastRow = rows - 1 - static_cast<int>(s0);
    return r;
}

void checkExportFile(const std::string& path) {
    namespace fs = std::filesystem;
    if (isStandardStream(path)) return;
    const fs::path p = toPath(path);
    std::error_code ec;
    // A folder is not a file with a bad name, nor a file in use: say what it is.
    if (fs::is_directory(p, ec))
        throw std::system_error(EISDIR, std::generic_category(), "Cannot write file \"" + path + "\"");
    if (!path.empty() && (path.back() == '/' || path.back() == fs::path::preferred_separator))
        throw Error("Cannot write file \"" + path + "\": the name ends with a separator, so it names a folder");
    if (!isValidFileName(fromPath(p.filename()))) throw Refusal(kMsgInvalidFileName);
    // What is replaced is the file at the end of a chain of links; a pipe, a device or a
    // descriptor is written in place and is checked by its own writing.
    const OutputTarget where = resolveOutputTarget(path);
    if (where.kind != OutputTarget::Kind::replaceFile) return;
    if (isReadOnlyFile(where.path)) throw Refusal(kMsgFileReadOnly);
    if (isFileInUse(where.path)) throw Refusal(kMsgFileInUse);
    // The new file replaces the old one by a rename in its folder, which needs the
    // same right as deleting it.
    const fs::path file = toPath(where.path);
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (!isWritableFolder(fromPath(dir))) throw Refusal(kMsgCannotWrite);
}

void saveSelection(const std::string& path, CellRange range, bool writeXYZ, const EditableGrid& grid,
                   RasterHeader& header, NumberFormat format, Progress& progress, const TextGridOptions& options) {
    checkExportFile(path);
    writeGridRange(path, range, writeXYZ, format, progress, header, editedValues(grid.matrix), options);
}

void saveGrid(const std::string& path, const FloatMatrix& data, RasterHeader& header, NumberFormat format,
              Progress& progress, const TextGridOptions& options) {
    if (data.rows() == 0 || data.cols() == 0) throw Refusal(kMsgNoDataForExport);
    checkExportFile(path);
    CellRange whole;
    whole.lastColumn = data.cols() - 1;
    whole.lastRow = data.rows() - 1;
    writeGridRange(path, whole, false, format, progress, header, data, options);
}

int decimationFactorFromText(std::string_view text, NumberFormat format) {
    if (!isWholeNumber(text, format)) throw Refusal(kMsgFactorNotANumber);
    const int factor = textToInt(text);
    if (factor <= 1) throw Refusal(kMsgFactorTooSmall);
    return factor;
}

RasterHeader decimatedHeader(const RasterHeader& header, int sourceRows, int reducedRows, int factor) {
    RasterHeader h = header;
    h.cellsize = header.cellsize * factor;
    h.dx = header.dx * factor;
    h.dy = header.dy * factor;
    // The southern rows that make no whole block are dropped: the corner moves north.
    h.northing = header.northing + (sourceRows - static_cast<double>(reducedRows) * factor) * header.dy;
    return h;
}

FloatMatrix decimatedValues(const EditableGrid& grid, int factor) {
    if (grid.matrix.rows() == 0) return {};
    FloatMatrix reduced = decimateMatrix(editedValues(grid.matrix), factor);
    if (reduced.rows() == 0 || reduced.cols() == 0) return {};
    return reduced;
}

bool saveDecimated(const std::string& path, int factor, const EditableGrid& grid, const RasterHeader& header,
                   NumberFormat format, Progress& progress, const TextGridOptions& options) {
    FloatMatrix reduced = decimatedValues(grid, factor);
    if (reduced.rows() == 0) return false;
    CellRange range;
    range.firstColumn = 0;
    range.lastRow = reduced.rows() - 1;
    range.lastColumn = reduced.cols() - 1;
    range.firstRow = 0;
    RasterHeader h = decimatedHeader(header, grid.matrix.rows(), reduced.rows(), factor);
    writeGridRange(path, range, false, format, progress, h, reduced, options);
    return true;
}

}  // namespace geo
