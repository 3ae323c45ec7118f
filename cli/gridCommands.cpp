/*
 * Runs four raster commands, which describe a grid, export it with edits, replay an edit log on it
 * and write a reduced copy, and parses the region, range and window texts typed for them. Each
 * command loads a grid, works on it and returns 0, while failures leave as exceptions. Export and
 * apply both start a document without history, apply edits to it in order and end in the same
 * writer, so a range or window refers to the grid as the edits left it. The info command gathers
 * its statistics in one pass and hands them to either a JSON or a text printer.
 */
#include "gridCommands.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <cmath>
#include <iostream>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "atomicFileWriter.h"
#include "dataSetFiles.h"
#include "fileChecks.h"
#include "document.h"
#include "editLog.h"
#include "gridEdits.h"
#include "gridExport.h"
#include "numberText.h"
#include "userMessages.h"

namespace cli {

namespace {

// Columns are those of the first row: a grid without rows has none.
int columns(const geo::EditCellMatrix& m) { return m.rows() > 0 ? m.cols() : 0; }

// A float as a JSON number: the double nearest its shortest decimal text, so that 0.1f
// reads 0.1 and not 0.100000001490116.
double jsonFloat(float v) {
    if (!std::isfinite(v)) return std::numeric_limits<double>::quiet_NaN();  // written as null
    char buf[64];
    // Without a precision, to_chars writes the shortest digits that read back to the same float,
    // and 64 characters hold any of them.
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    // Set beforehand because from_chars leaves its target untouched when it fails, so the plain
    // widened value would remain.
    double d = v;
    std::from_chars(buf, res.ptr, d);
    return d;
}

// A tab would not show between quotes, so it is spelled out; a semicolon comes out as ";" with the
// quotes around it.
std::string delimiterName(char c) {
    if (c == '\t') return "tab";
    return std::string{'"', c, '"'};
}

// min, max, mean and stdDev mean something only when values is above 0; both printers test that
// before they show them.
struct Stats {
    long long noData = 0, values = 0;
    float min = 0, max = 0;
    double mean = 0;
    double stdDev = 0;  // of the population, as gdalinfo gives it
};

// For cells 1000, 1001, 1002 and one NaN: shift is 1000, sum 0+1+2 = 3, squares 0+1+4 = 5 and n 3.
// The mean is 1000 + 3/3 = 1001 and the deviation sqrt(5/3 - 1), about 0.816, with noData 1.
Stats statsOf(const geo::EditCellMatrix& m) {
    Stats s;
    // One pass; the sums taken about the first value, so that deep grids of small spread
    // keep their spread's digits.
    double shift = 0, sum = 0, squares = 0;
    for (const geo::EditCell& c : m.cells()) {
        const float v = c.val();
        if (std::isnan(v)) {
            ++s.noData;
            continue;
        }
        // The first value seeds the minimum and maximum, so a grid of only negative or only
        // positive values is not measured against the 0 they start with.
        if (s.values == 0) {
            s.min = s.max = v;
            shift = v;
        }
        if (v < s.min) s.min = v;
        if (v > s.max) s.max = v;
        const double d = v - shift;
        sum += d;
        squares += d * d;
        ++s.values;
    }
    // Leaves before the divisions by n, which would be 0 for an empty grid or one of no-data cells
    // only.
    if (s.values == 0) return s;
    const double n = static_cast<double>(s.values);
    s.mean = shift + sum / n;
    // For nearly equal values rounding can bring the difference just below 0, where sqrt would
    // return NaN; the max holds it at 0.
    s.stdDev = std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)));
    return s;
}

// Statistics of single-precision cells to the precision of a float: further digits
// would be noise of the summing.
double statistic(double v) { return jsonFloat(static_cast<float>(v)); }
// Narrowed to float as in the JSON output, so that both forms report the same precision.
std::string statisticText(double v, geo::NumberFormat f) { return floatText(static_cast<float>(v), f); }


// Where the grid lies: its western, southern, eastern and northern edges.
struct Extent {
    double xmin, ymin, xmax, ymax;
};
// The header's corner is the lower left one, so the size is added to reach east and north: easting
// 500 with 10 columns of dx 2 gives xmax 520. Callers pass the matrix's own row and column counts,
// not the header's ncols and nrows.
Extent extentOf(const geo::RasterHeader& h, int rows, int cols) {
    return {h.easting, h.northing, h.easting + cols * h.dx, h.northing + rows * h.dy};
}

// Declared ahead because sourceNames needs it before its definition further down.
std::vector<std::string> splitAt(const std::string& text, char c);

// The name of each source of a patch's source map the file carries, from its band's list
// ("0=base;1=harbour.tif;..."); "source k" where the list names none.
std::vector<std::string> sourceNames(const geo::RasterFileFacts& file) {
    // The cell counts set how many names there are, so every index into patchSourceCells is also
    // valid here, whatever the name list holds.
    std::vector<std::string> names(file.patchSourceCells.size());
    for (std::size_t k = 0; k < names.size(); ++k) names[k] = "source " + std::to_string(k);
    for (const std::string& entry : splitAt(file.patchSourceNames, ';')) {
        const std::size_t at = entry.find('=');
        std::size_t k = 0;
        // Only the text before the first "=" is read as the index, so "1=a=b.tif" names source 1
        // "a=b.tif". Without an "=" the range is empty and the parse fails.
        const auto [end, ec] = std::from_chars(entry.data(), entry.data() + (at == std::string::npos ? 0 : at), k);
        // The npos test stands first, so that entry.data() + at is not formed from npos. Entries
        // such as "1x=a", or an index past the last source, are skipped and the default name
        // stays.
        if (at == std::string::npos || ec != std::errc() || end != entry.data() + at || k >= names.size()) continue;
        names[k] = entry.substr(at + 1);
    }
    return names;
}

// Keys appear in the order they are set here, since ordered_json keeps insertion order. Most
// values that do not apply are written as null so that their key is still present; patch_sources
// is left out instead.
void printJson(const InfoOptions& o, const LoadedRaster& d, const Stats& s, const std::vector<std::string>& warnings) {
    const geo::RasterHeader& h = d.data.header;
    const geo::EditCellMatrix& m = d.data.grid.matrix;
    const geo::RasterFileFacts& file = d.load.file;
    nlohmann::ordered_json j;
    j["file"] = o.raster.file;
    j["format"] = file.format;
    j["format_name"] = file.formatName;
    j["esri"] = d.load.esri;
    j["header_rows"] = d.load.layout.headerRows;
    j["delimiter"] = std::string(1, d.load.layout.delimiter);
    j["ncols"] = h.ncols;
    j["nrows"] = h.nrows;
    j["easting"] = h.easting;
    j["northing"] = h.northing;
    j["cellsize"] = h.cellsize;
    j["dx"] = h.dx;
    j["dy"] = h.dy;
    // Single-precision fields pass through jsonFloat, while the header's positions and cell sizes
    // go in as they are.
    j["cellvalue"] = jsonFloat(h.cellvalue);
    j["nodata_text"] = h.nodataText;
    j["nodata_value"] = jsonFloat(h.nodataValue);
    j["rows"] = m.rows();
    j["cols"] = columns(m);
    j["nodata_cells"] = s.noData;
    if (s.values > 0) {
        j["min"] = jsonFloat(s.min);
        j["max"] = jsonFloat(s.max);
        j["mean"] = statistic(s.mean);
        j["std_dev"] = statistic(s.stdDev);
    } else {
        j["min"] = nullptr;
        j["max"] = nullptr;
        j["mean"] = nullptr;
        j["std_dev"] = nullptr;
    }
    j["data_type"] = file.dataType;
    j["band"] = file.band;
    j["band_count"] = file.bandCount;
    // A default-constructed JSON value is null, which tells "no subdataset" apart from an empty
    // name; the CRS fields below use the same form.
    j["subdataset"] = file.subdataset.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(file.subdataset);
    if (h.crs.known()) {
        nlohmann::ordered_json crs;
        crs["name"] = geo::coordinateSystemSummary(h.crs);
        crs["wkt"] = h.crs.wkt.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(h.crs.wkt);
        crs["epsg"] = h.crs.epsg ? nlohmann::ordered_json(*h.crs.epsg) : nlohmann::ordered_json();
        j["crs"] = crs;
    } else {
        j["crs"] = nullptr;
    }
    // GDAL's geotransform and the extent, for a grid that has positions.
    if (h.isEsri && m.rows() > 0) {
        const Extent e = extentOf(h, m.rows(), columns(m));
        // Rows count downwards from the northern edge, hence ymax as origin and a negative dy.
        // Easting 100, northing 200, 3 rows and 4 columns of size 10 give 100, 10, 0, 230, 0, -10.
        j["geotransform"] = {e.xmin, h.dx, 0.0, e.ymax, 0.0, -h.dy};
        j["extent"] = {{"xmin", e.xmin}, {"ymin", e.ymin}, {"xmax", e.xmax}, {"ymax", e.ymax}};
    } else {
        j["geotransform"] = nullptr;
        j["extent"] = nullptr;
    }
    if (!file.patchSourceCells.empty()) {
        nlohmann::ordered_json sources = nlohmann::ordered_json::array();
        const std::vector<std::string> names = sourceNames(file);
        for (std::size_t k = 0; k < file.patchSourceCells.size(); ++k)
            sources.push_back({{"source", k}, {"name", names[k]}, {"cells", file.patchSourceCells[k]}});
        j["patch_sources"] = std::move(sources);
    }
    j["warnings"] = warnings;
    // The replace handler puts U+FFFD for bytes that are not valid UTF-8, as a file name may hold;
    // the default handler would throw and no JSON would be printed.
    std::cout << j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

// Shows the same grid facts as printJson for a reader, with numbers in the user's chosen format.
// Lines that do not apply, such as the extent of a grid without positions, are left out.
void printText(const RasterOptions& o, const LoadedRaster& d, const Stats& s) {
    const geo::RasterHeader& h = d.data.header;
    const geo::EditCellMatrix& m = d.data.grid.matrix;
    const geo::RasterFileFacts& file = d.load.file;
    const geo::NumberFormat f = o.common.numbers;
    using geo::intToText;
    auto position = [&](double v) { return positionText(v, f); };
    std::cout << "File:       " << o.file << '\n';
    // The esri flag decides first, then the format name. The delimiter is shown for a bare matrix
    // alone, and band and data type only for the remaining formats.
    if (d.load.esri)
        std::cout << "Form:       ESRI ASCII grid, " << d.load.layout.headerRows << " header lines\n";
    else if (file.format == "matrix")
        std::cout << "Form:       delimited matrix, delimiter " << delimiterName(d.load.layout.delimiter) << '\n';
    else
        std::cout << "Form:       " << file.formatName << " (" << file.format << "), band " << file.band << " of "
                  << file.bandCount << ", " << file.dataType << '\n';
    if (!file.subdataset.empty()) std::cout << "Grid of:    " << file.subdataset << '\n';
    std::cout << "Grid:       " << intToText(m.rows()) << " rows, " << intToText(columns(m)) << " columns, "
              << s.noData << " cells without data\n";
    if (s.values > 0)
        std::cout << "Values:     min " << floatText(s.min, f) << ", max " << floatText(s.max, f) << ", mean "
                  << statisticText(s.mean, f) << ", std dev " << statisticText(s.stdDev, f) << '\n';
    else
        std::cout << "Values:     none\n";
    std::cout << "Header:     ncols " << intToText(h.ncols) << ", nrows " << intToText(h.nrows) << ", cellvalue "
              << floatText(h.cellvalue, f) << '\n';
    std::cout << "Corner:     easting " << position(h.easting) << ", northing " << position(h.northing) << '\n';
    std::cout << "Cell size:  " << position(h.cellsize) << " (dx " << position(h.dx) << ", dy " << position(h.dy)
              << ")\n";
    if (h.isEsri && m.rows() > 0) {
        const Extent e = extentOf(h, m.rows(), columns(m));
        std::cout << "Extent:     x " << geo::floatToText(e.xmin, f) << " to " << geo::floatToText(e.xmax, f) << ", y "
                  << geo::floatToText(e.ymin, f) << " to " << geo::floatToText(e.ymax, f) << '\n';
    }
    std::cout << "No data:    \"" << h.nodataText << "\", value " << floatText(h.nodataValue, f) << '\n';
    std::cout << "CRS:        " << (h.crs.known() ? geo::coordinateSystemSummary(h.crs) : std::string("none")) << '\n';
    if (!file.patchSourceCells.empty()) {
        const std::vector<std::string> names = sourceNames(file);
        std::cout << "Sources:    ";
        for (std::size_t k = 0; k < file.patchSourceCells.size(); ++k)
            std::cout << (k == 0 ? "" : ", ") << k << " " << names[k] << " " << intToText(file.patchSourceCells[k])
                      << " cells";
        std::cout << '\n';
    }
}

// Keeps empty parts, so n separators give n + 1 parts: "a;;b" becomes "a", "" and "b", and an
// empty text gives one empty part. The parsers below rely on this to notice a missing or surplus
// piece by counting.
std::vector<std::string> splitAt(const std::string& text, char c) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(c, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

// Blank text gives an empty polygon, not an error. "0,0;4,0;4,3" gives three points; a trailing
// semicolon leaves an empty vertex, which splits into one part and is refused. The number of
// points is not checked here.
geo::CellPolygon parseRegion(const std::string& text) {
    geo::CellPolygon points;
    if (geo::trimmed(text).empty()) return points;
    for (const std::string& vertex : splitAt(text, ';')) {
        const std::vector<std::string> xy = splitAt(vertex, ',');
        if (xy.size() != 2) throw std::invalid_argument("--region takes X,Y;X,Y;... and not '" + vertex + "'");
        points.push_back({geo::textToInt(xy[0]), geo::textToInt(xy[1])});
    }
    return points;
}

// "0:9,5:20" gives x0 0, x1 9, y0 5 and y1 20. Only the shape is checked: order and limits need
// the grid, so writeExport has them tested once it is loaded.
std::optional<TypedRange> parseRange(const std::string& text) {
    const std::vector<std::string> xy = splitAt(text, ',');
    if (xy.size() != 2) return std::nullopt;
    const std::vector<std::string> x = splitAt(xy[0], ':');
    const std::vector<std::string> y = splitAt(xy[1], ':');
    if (x.size() != 2 || y.size() != 2) return std::nullopt;
    TypedRange r;
    // The two arrays must keep the same order, since slot k of one receives the number read from
    // slot k of the other.
    int* const parts[] = {&r.x0, &r.x1, &r.y0, &r.y1};
    const std::string* const texts[] = {&x[0], &x[1], &y[0], &y[1]};
    for (int k = 0; k < 4; ++k) {
        const std::string_view t = geo::trimmed(*texts[k]);
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), *parts[k]);
        // Comparing end with the end of the text refuses leftovers such as "5x" or "1.5", and ec
        // catches numbers too large for an int.
        if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    }
    return r;
}

std::optional<geo::MapWindow> parseWindow(const std::string& text, geo::NumberFormat format) {
    // With decimal commas "1,5;2,5;8,0;9,5" must split at the semicolons, or it would fall into
    // eight parts. Without a semicolon "1,2,8,9" still works as four whole numbers.
    const char separator = format.readsComma() && text.find(';') != std::string::npos ? ';' : ',';
    const std::vector<std::string> parts = splitAt(text, separator);
    if (parts.size() != 4) return std::nullopt;
    double v[4];
    for (int k = 0; k < 4; ++k)
        if (!geo::isNumeric(parts[static_cast<std::size_t>(k)], format) ||
            !geo::tryTextToFloat(geo::trimmed(parts[static_cast<std::size_t>(k)]), format, v[k]) ||
            !std::isfinite(v[k]))
            return std::nullopt;
    // The order is XMIN, YMIN, XMAX, YMAX, so 0 pairs with 2 and 1 with 3. Equal bounds are
    // refused too, as a window needs some width and height.
    if (!(v[0] < v[2]) || !(v[1] < v[3])) return std::nullopt;
    return geo::MapWindow{v[0], v[1], v[2], v[3]};
}

namespace {

// The export's checks of the range in the CLI's words: its options and the grid's limits
// instead of the window's boxes.
std::string rangeMessage(geo::RangeFault fault, const TypedRange& r, const geo::EditCellMatrix& grid,
                         bool fromWindow) {
    using geo::intToText;
    // The message names the option the user typed, though a window has already been turned into
    // columns and rows by then.
    const std::string option = fromWindow ? "--window" : "--range";
    const std::string columns = intToText(r.x0) + ":" + intToText(r.x1), rows = intToText(r.y0) + ":" + intToText(r.y1);
    switch (fault) {
        case geo::RangeFault::columnsOutside:
            return option + ": columns " + columns + " lie beyond the grid, whose columns are 0 to " +
                   intToText(grid.cols() - 1);
        case geo::RangeFault::rowsOutside:
            return option + ": rows " + rows + " lie beyond the grid, whose rows are 0 to " +
                   intToText(grid.rows() - 1);
        case geo::RangeFault::columnsOrder:
            // Someone who typed map coordinates gave no column numbers to put in order, so for a
            // window the fault is worded as one that covers a single column.
            return fromWindow
                       ? "--window covers column " + intToText(r.x0) + " alone; an export takes two columns or more"
                       : "--range: the first column must be below the last, not " + columns;
        case geo::RangeFault::rowsOrder:
            return fromWindow ? "--window covers row " + intToText(r.y0) + " alone; an export takes two rows or more"
                              : "--range: the first row must be below the last, not " + rows;
    }
    // Reached for a fault the switch does not name; the core's own wording is used then.
    return geo::RangeRefusal(fault).what();
}

}  // namespace

// Statistics come after the load because they read its matrix. The JSON form carries the collected
// warnings inside the object, so it too must be printed after loading.
int runInfo(const InfoOptions& o) {
    LoadedRaster d;
    WarningPrinter warnings(o.raster.common.quiet);
    loadRaster(o.raster, d, warnings);
    const Stats s = statsOf(d.data.grid.matrix);
    if (o.json)
        printJson(o, d, s, warnings.texts);
    else
        printText(o.raster, d, s);
    return 0;
}

namespace {

// The export range (typed, a window, or the whole grid as it is now) written as export
// writes it.
void writeExport(const ExportOptions& o, const geo::DataSet& data, WarningPrinter& warnings) {
    const geo::EditableGrid& grid = data.grid;
    const geo::NumberFormat f = o.raster.common.numbers;
    const geo::CellRange whole = geo::wholeGridRange(grid.matrix);
    // Starts as the whole grid; a typed range replaces it, and a window replaces either, so the
    // window wins if both are set.
    TypedRange typed{whole.firstColumn, whole.lastColumn, whole.firstRow, whole.lastRow};
    if (o.range) typed = *o.range;
    if (o.window) {
        // Tested before the window is looked up, so that a grid without rows is reported as having
        // no data and not as missed by the window.
        if (grid.matrix.rows() == 0) throw geo::Refusal(geo::kMsgNoDataForExport);
        const auto cells = geo::rangeInMapWindow(grid.matrix, data.header, *o.window);
        if (!cells) {
            // No cells can mean two things: a grid without positions, where the user is pointed to
            // --range, or a window beside the grid, where the message gives the area covered.
            if (!data.header.isEsri)
                throw CommandError("--window needs positions, and a bare matrix has none: use --range");
            const geo::RasterHeader& h = data.header;
            const int rows = grid.matrix.rows(), cols = grid.matrix.cols();
            throw CommandError("--window lies outside the grid, which covers x " + geo::floatToText(h.easting, f) +
                               " to " + geo::floatToText(h.easting + cols * h.dx, f) + " and y " +
                               geo::floatToText(h.northing, f) + " to " +
                               geo::floatToText(h.northing + rows * h.dy, f));
        }
        typed = {cells->firstColumn, cells->lastColumn, cells->firstRow, cells->lastRow};
    }
    geo::CellRange range = whole;
    // The whole grid needs no check of a typed range: a grid of one row or one column is
    // exported as it is (the editor's range boxes take two or more).
    const bool typedRange = o.range || o.window;
    // The whole-grid path skips checkExportRange, so it needs its own refusal of an empty grid.
    if (!typedRange && grid.matrix.rows() == 0) throw geo::Refusal(geo::kMsgNoDataForExport);
    if (typedRange) {
        range.firstColumn = typed.x0;
        range.lastColumn = typed.x1;
        range.firstRow = typed.y0;
        range.lastRow = typed.y1;
        try {
            geo::checkExportRange(grid.matrix, range);
        } catch (const geo::RangeRefusal& e) {
            // Only range refusals are reworded; other errors pass through unchanged.
            throw CommandError(rangeMessage(e.fault, typed, grid.matrix, o.window.has_value()));
        }
    }
    TerminalProgress writing("Writing", o.raster.common.quiet);
    geo::RasterHeader header = data.header;
    geo::saveDataSetRange(o.out.file, range, o.xyz, o.out.save, grid, header, f, writing, warnings);
}

}  // namespace

int runExport(const ExportOptions& o) {
    // Checked before anything is loaded or written, since an output on the same path as an input
    // would overwrite it. An option not given is passed as an empty name.
    requireOutputsApart({{"FILE", o.raster.file}, {"--region-file", o.regionSource ? o.regionSource->file : ""}},
                        {{"OUT", o.out.file}, {"--log-out", o.logOut}});
    LoadedRaster d;
    WarningPrinter warnings(o.raster.common.quiet);
    loadRaster(o.raster, d, warnings);
    // The document the operations are made on, as the window makes them; a command that
    // undoes nothing keeps no history. The log names the file as loaded, before the
    // operations change the grid's size.
    geo::DataSetOrigin origin;
    origin.name = o.raster.file;
    // The checksum means going over the source file, so it is made only when a log will record it.
    // It uses d.data and so must come before the move into the document.
    if (!o.logOut.empty()) {
        geo::RasterLoadOptions load;
        load.limits = o.raster.limits;
        load.numbers = o.raster.common.numbers;
        TerminalProgress checking("Checksum", o.raster.common.quiet);
        origin.source = geo::rasterSource(o.raster.file, load, o.raster.choice, d.data.location, d.data, checking);
    }
    // A region in map coordinates or from a file lies on the cells as loaded.
    const bool hasRegion = o.hasRegion || o.regionSource.has_value();
    // Worked out while d.data still holds the loaded grid; after the move below, or after an edit
    // that changes the size, the coordinates would meet other cells.
    const geo::CellPolygon region =
        o.regionSource ? regionOnCells(*o.regionSource, d.data, o.raster.common.numbers) : o.region;
    const std::vector<geo::GridEdit> loadEdits = o.editsOnLoad ? o.editsOnLoad(d.data) : std::vector<geo::GridEdit>{};
    geo::Document document;
    document.keepNoHistory();
    // From here on d.data is moved from, and the grid is reached through document.dataSet().
    document.start(std::move(d.data), std::move(origin), true);
    // These edits run as they were made, without the user's region, which applies only to the
    // operations after them.
    for (const geo::GridEdit& edit : loadEdits) document.apply(edit);
    // "Select all" covers the grid as it is when the edit runs: after a rotation, the
    // rotated grid.
    for (const geo::GridEdit& edit : o.operations)
        document.apply(geo::withRegion(
            edit, hasRegion ? region : geo::wholeGridRegion(document.dataSet().grid.matrix)));
    if (o.logOut.empty()) {
        writeExport(o, document.dataSet(), warnings);
        return 0;
    }
    // Both files or neither: the log waits beside its place until the export is written.
    const std::string text = document.logText();
    geo::AtomicFileWriter logFile(o.logOut, text.size() + 1);
    logFile.write(text);
    // Written out first: a log target that takes nothing (a full disk, /dev/full) fails
    // before OUT is touched.
    logFile.writeOut();
    writeExport(o, document.dataSet(), warnings);
    // Reached only when writeExport has returned; if it throws, the log is not put in its place.
    logFile.commit();
    return 0;
}

// The log supplies the source description and the steps, the command line the files and the output
// options. The log is read first because loadSource needs its source entry to know how to read
// FILE.
int runApply(const ApplyOptions& o) {
    std::vector<NamedFile> inputs{{"FILE", o.output.raster.file}, {"LOG", o.log}};
    for (const std::string& survey : o.surveys) inputs.push_back({"--survey", survey});
    requireOutputsApart(inputs, {{"OUT", o.output.out.file}});
    const geo::EditLog log = geo::readEditLogFile(o.log);
    // Each survey file read once for its fingerprint, and only when a patch needs it.
    std::vector<std::string> surveyPaths;
    std::vector<geo::FileFingerprint> surveyPrints;
    // Without a patch step the survey files are neither opened nor checked, even if some were
    // named.
    const bool patches = std::any_of(log.steps.begin(), log.steps.end(), [](const geo::GridEdit& step) {
        return std::holds_alternative<geo::PatchSurveys>(step);
    });
    if (patches)
        for (const std::string& survey : o.surveys) {
            // Fingerprinting uses up the stream, so standard input could not be read again for the
            // patch itself.
            if (geo::isStandardStream(survey)) throw CommandError("A --survey is a named file, not standard input (-)");
            geo::requireReadableFile(survey);
            TerminalProgress checking("Checksum", o.output.raster.common.quiet);
            // The two lists grow together: the fingerprint at index i belongs to the path at index
            // i, and bindSurveyFiles gets both.
            surveyPaths.push_back(survey);
            surveyPrints.push_back(geo::fingerprintFile(survey, checking));
        }
    WarningPrinter warnings(o.output.raster.common.quiet);
    geo::SourceData made;
    {
        TerminalProgress loading("Loading", o.output.raster.common.quiet);
        made = geo::loadSource(log.source, readablePath(o.output.raster.file), loading, warnings, geo::sourceReaders());
    }
    // Replayed into a document as the window replays a restored session.
    geo::Document document;
    document.keepNoHistory();
    geo::DataSetOrigin origin;
    origin.source = log.source;
    document.start(std::move(made.data), std::move(origin), true);
    // Steps run strictly in log order, as each works on the grid the one before it left.
    for (const geo::GridEdit& step : log.steps) {
        if (const auto* patch = std::get_if<geo::PatchSurveys>(&step)) {
            TerminalProgress reading("Surveys", o.output.raster.common.quiet);
            // A patch step is first bound to the survey files given, against the data set as it
            // stands at this step, and the bound edit is what gets applied.
            document.apply(geo::bindSurveyFiles(*patch, surveyPaths, surveyPrints, o.output.raster.common.numbers,
                                                document.dataSet(), reading, warnings));
            continue;
        }
        document.apply(step);
    }
    // A raster GDAL writes keeps the sign convention its source was read with.
    ExportOptions output = o.output;
    // Set on a copy, since the options are const. The value from the log replaces whatever the
    // command line's options held.
    output.out.save.fileHoldsDepths = log.source.choice.fileHoldsDepths;
    writeExport(output, document.dataSet(), warnings);
    return 0;
}

// Works on the loaded grid directly, with no document, since no edits are applied.
int runDecimate(const DecimateOptions& o) {
    requireOutputsApart({{"FILE", o.raster.file}}, {{"OUT", o.out.file}});
    LoadedRaster d;
    WarningPrinter warnings(o.raster.common.quiet);
    loadRaster(o.raster, d, warnings);
    TerminalProgress writing("Writing", o.raster.common.quiet);
    // A false result means that the reduced grid came out empty; it is turned into an error so
    // that the command does not return 0 without an output file.
    if (!geo::saveDecimatedCopy(o.out.file, o.factor, o.out.save, d.data.grid, d.data.header,
                                o.raster.common.numbers, writing, warnings))
        throw CommandError("The reduced grid has no cells, nothing was written");
    return 0;
}

}  // namespace cli
