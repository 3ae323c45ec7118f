/*
 * Writes a rectangular range of a float grid as text, either as one point a line or as a matrix of
 * rows, which gets a header when the raster header is an ESRI one. The checks on range and header
 * come first; then the output is opened, filled cell by cell and committed as the last step. Row 0
 * is the northernmost, so northings fall as row numbers rise. The ESRI matrix form also changes
 * the caller's raster header, whose no-data value and text become those of the file.
 */
#include "gridWriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

#include "atomicFileWriter.h"
#include "errors.h"
#include "rasterProbe.h"
#include "rasterHeader.h"
#include "textReader.h"
#include "numberText.h"

namespace geo {

namespace {

constexpr std::string_view kLineBreak = "\r\n";

// Position texts, one per column or row of the range: computed once, not per cell.
template <class F>
std::vector<std::string> positionTexts(int first, int last, F&& text) {
    std::vector<std::string> out;
    // The clamp keeps an empty range from turning a negative count into a huge size_t: first 3 and
    // last 0 give -2, which becomes 0.
    out.reserve(static_cast<std::size_t>(std::max(0, last - first + 1)));
    for (int i = first; i <= last; ++i) out.push_back(text(i));
    return out;
}

}  // namespace

void writeGridRange(const std::string& saveFileName, const CellRange& range, bool writeXYZ, NumberFormat format,
                    Progress& progress, RasterHeader& rasterHeader, const FloatMatrix& data,
                    const TextGridOptions& options) {
    // Stands before the range checks, so a grid without rows is not refused, whatever the range.
    if (data.rows() == 0) return;
    const int R = data.rows();
    const int C = data.cols();
    if (range.firstColumn < 0 || range.firstRow < 0)
        throw std::out_of_range("Range check error: export range starts below 0");
    // The xyz loops index data without a clamp, so the range has to lie inside it; a range without
    // rows or columns reads no cell and passes. The grid form stops at the last row and column of
    // data instead.
    if (writeXYZ && range.lastRow >= range.firstRow && range.lastColumn >= range.firstColumn &&
        (range.lastRow >= R || range.lastColumn >= C))
        throw std::out_of_range("Range check error: export range beyond the grid");

    // What a header holds must read back: no infinite or undefined position, no step of
    // zero or below (the loader refuses such headers; a vector import refuses such data).
    const auto fine = [](float v) { return std::isfinite(v); };
    if (rasterHeader.isEsri && !(fine(rasterHeader.easting) && fine(rasterHeader.northing) && fine(rasterHeader.dx) &&
                                 fine(rasterHeader.dy) && rasterHeader.dx > 0 && rasterHeader.dy > 0))
        throw Error("The grid's corner (" + floatToText(rasterHeader.easting, format) + ", " +
                    floatToText(rasterHeader.northing, format) + ") or cell steps (" +
                    floatToText(rasterHeader.dx, format) + ", " + floatToText(rasterHeader.dy, format) +
                    ") cannot be written to a file that reads back: nothing was written");

    const int rowsToWrite = range.lastRow - range.firstRow + 1;
    ProgressScope scope(progress);
    progress.report(0, rowsToWrite);

    // Opened only after the checks above, so a refused export never gets as far as the target.
    AtomicFileWriter out(saveFileName);
    const bool esri = rasterHeader.isEsri;
    // Positions step by the header's column and row steps: equal to its cell size for
    // square cells, and the true steps of a grid re-gridded from degrees, whose cell size
    // is their diagonal.
    const double stepX = rasterHeader.dx, stepY = rasterHeader.dy;
    constexpr std::size_t kCellRoom = 40;  // one value as roundedToText writes it, with room to spare
    const int decimals = options.decimals;
    auto afterRow = [&](int r) {
        // Tests the grid's row number, not the count of rows written: a range starting at row 10
        // first gets here at row 50, with 50 - 10 + 1 = 41 rows done.
        if (r % 50 == 0) progress.report(r - range.firstRow + 1, rowsToWrite);
    };

    if (writeXYZ) {
        const double centre = options.cellCentres ? 0.5 : 0.0;
        const double easting = rasterHeader.easting, northing = rasterHeader.northing;
        const std::vector<std::string> xs = positionTexts(range.firstColumn, range.lastColumn, [&](int c) {
            return esri ? floatToText(easting + (c + centre) * stepX, format) : intToText(c);
        });
        const std::vector<std::string> ys = positionTexts(range.firstRow, range.lastRow, [&](int r) {
            // Rows count from the north, while northing is the south edge. With 3 rows, northing
            // 100 and stepY 10, row 0 gets 120 and row 2 gets 100; with cell centres they get 125
            // and 105.
            return esri ? floatToText(northing + (R - 1 - r + centre) * stepY, format)
                        : intToText(-static_cast<std::int64_t>(r));
        });
        const char separator = xyzFieldSeparator(format);
        bool first = true;
        for (int r = range.firstRow; r <= range.lastRow; ++r) {
            const std::string& y = ys[static_cast<std::size_t>(r - range.firstRow)];
            const float* row = data.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(C);
            for (int c = range.firstColumn; c <= range.lastColumn; ++c) {
                const float v = row[c];
                if (options.skipNoData && std::isnan(v)) continue;
                const std::string& x = xs[static_cast<std::size_t>(c - range.firstColumn)];
                // kCellRoom covers the value, and the 4 covers a line break of two characters and
                // two separators.
                char* p = out.room(x.size() + y.size() + kCellRoom + 4);
                char* const start = p;
                // The break goes before a point, not after it, so cells skipped for no data leave
                // no blank lines and the last point has no break behind it.
                if (!first) {
                    std::memcpy(p, kLineBreak.data(), 2);
                    p += 2;
                }
                first = false;
                std::memcpy(p, x.data(), x.size());
                p += x.size();
                *p++ = separator;
                std::memcpy(p, y.data(), y.size());
                p += y.size();
                *p++ = separator;
                if (std::isnan(v))
                    *p++ = 'n';
                else
                    p += roundedToText(v, decimals, p, format);
                out.advance(static_cast<std::size_t>(p - start));
            }
            afterRow(r);
        }
    } else {
        std::string_view noData = "n";
        char separator = ';';
        if (esri) {
            rasterHeader.nodataValue = RasterHeader::defaultNodata();
            rasterHeader.nodataText = "-3e+038";
            // Has to match the header's NODATA_value line, or a reader would take these cells for
            // real values.
            noData = "-3e+038";
            separator = ' ';
            std::string head;
            head += "ncols        " + intToText(range.lastColumn - range.firstColumn + 1) + "\r\n";
            head += "nrows        " + intToText(range.lastRow - range.firstRow + 1) + "\r\n";
            // The place to the last bit: a save must not move the grid.
            head += "xllcorner    " + exactFloatText(rasterHeader.easting + range.firstColumn * stepX, format) + "\r\n";
            // The corner is that of the range, not of the grid: with 10 rows and lastRow 7, two
            // rows lie south of the range and the corner moves up by (10 - 1 - 7) = 2 steps.
            head += "yllcorner    " + exactFloatText(rasterHeader.northing + (R - 1 - range.lastRow) * stepY, format) +
                    "\r\n";
            if (rasterHeader.dx == rasterHeader.dy) {
                head += "cellsize     " + exactFloatText(stepX, format) + "\r\n";
            } else {
                head += "dx           " + exactFloatText(stepX, format) + "\r\n";
                head += "dy           " + exactFloatText(stepY, format) + "\r\n";
            }
            // The header ends with its own line break, so the loop below puts none before the
            // first row.
            head += "NODATA_value " + rasterHeader.nodataText + "\r\n";
            out.write(head);
        }
        const int lastCol = std::min(range.lastColumn, C - 1);
        // A row of one value has no semicolon beside its decimal comma to tell it from two
        // values: such a grid is written with decimal points, which every format reads.
        const NumberFormat valueFormat = !esri && lastCol == range.firstColumn ? NumberFormat{} : format;
        for (int r = range.firstRow; r <= range.lastRow && r < R; ++r) {
            if (r != range.firstRow) out.write(kLineBreak);
            const float* row = data.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(C);
            for (int c = range.firstColumn; c <= lastCol; ++c) {
                char* p = out.room(kCellRoom + 1);
                char* const start = p;
                if (c != range.firstColumn) *p++ = separator;
                const float v = row[c];
                if (std::isnan(v)) {
                    std::memcpy(p, noData.data(), noData.size());
                    p += noData.size();
                } else {
                    p += roundedToText(v, decimals, p, valueFormat);
                }
                out.advance(static_cast<std::size_t>(p - start));
            }
            afterRow(r);
        }
    }
    // Has to stay the last step: an exception on the way leaves without a commit, and an existing
    // file stays as it was.
    out.commit();
}

}  // namespace geo
