#include "gridCommands.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "atomicFileWriter.h"
#include "editLog.h"
#include "gridEdits.h"
#include "gridExport.h"
#include "numberText.h"

namespace cli {

namespace {

// Columns are those of the first row: a grid without rows has none.
int columns(const geo::EditCellMatrix& m) { return m.rows() > 0 ? m.cols() : 0; }

// A float as a JSON number: the double nearest its shortest decimal text, so that 0.1f
// reads 0.1 and not 0.100000001490116.
double jsonFloat(float v) {
    if (!std::isfinite(v)) return std::numeric_limits<double>::quiet_NaN();  // written as null
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    double d = v;
    std::from_chars(buf, res.ptr, d);
    return d;
}

std::string delimiterName(char c) {
    if (c == '\t') return "tab";
    return std::string{'"', c, '"'};
}

struct Stats {
    long long noData = 0, values = 0;
    float min = 0, max = 0;
    double sum = 0;
};

Stats statsOf(const geo::EditCellMatrix& m) {
    Stats s;
    for (const geo::EditCell& c : m.cells()) {
        const float v = c.val();
        if (std::isnan(v)) {
            ++s.noData;
            continue;
        }
        if (s.values == 0 || v < s.min) s.min = v;
        if (s.values == 0 || v > s.max) s.max = v;
        s.sum += v;
        ++s.values;
    }
    return s;
}

void printJson(const LoadedRaster& d, const Stats& s, const std::vector<std::string>& warnings) {
    const geo::RasterHeader& h = d.data.header;
    const geo::EditCellMatrix& m = d.data.grid.matrix;
    nlohmann::ordered_json j;
    j["esri"] = d.load.esri;
    j["header_rows"] = d.load.layout.headerRows;
    j["delimiter"] = std::string(1, d.load.layout.delimiter);
    j["ncols"] = h.ncols;
    j["nrows"] = h.nrows;
    j["easting"] = jsonFloat(h.easting);
    j["northing"] = jsonFloat(h.northing);
    j["cellsize"] = jsonFloat(h.cellsize);
    j["dx"] = jsonFloat(h.dx);
    j["dy"] = jsonFloat(h.dy);
    j["cellvalue"] = jsonFloat(h.cellvalue);
    j["nodata_text"] = h.nodataText;
    j["nodata_value"] = jsonFloat(h.nodataValue);
    j["rows"] = m.rows();
    j["cols"] = columns(m);
    j["nodata_cells"] = s.noData;
    if (s.values > 0) {
        j["min"] = jsonFloat(s.min);
        j["max"] = jsonFloat(s.max);
        j["mean"] = s.sum / static_cast<double>(s.values);
    } else {
        j["min"] = nullptr;
        j["max"] = nullptr;
        j["mean"] = nullptr;
    }
    j["warnings"] = warnings;
    std::cout << j.dump(2) << '\n';
}

void printText(const RasterOptions& o, const LoadedRaster& d, const Stats& s) {
    const geo::RasterHeader& h = d.data.header;
    const geo::EditCellMatrix& m = d.data.grid.matrix;
    const geo::NumberFormat f = o.numbers;
    using geo::intToText;
    std::cout << "File:       " << o.file << '\n';
    if (d.load.esri)
        std::cout << "Form:       ESRI ASCII grid, " << d.load.layout.headerRows << " header lines\n";
    else
        std::cout << "Form:       delimited matrix, delimiter " << delimiterName(d.load.layout.delimiter) << '\n';
    std::cout << "Grid:       " << intToText(m.rows()) << " rows, " << intToText(columns(m)) << " columns, "
              << s.noData << " cells without data\n";
    if (s.values > 0)
        std::cout << "Values:     min " << floatText(s.min, f) << ", max " << floatText(s.max, f) << ", mean "
                  << geo::floatToText(s.sum / static_cast<double>(s.values), f) << '\n';
    else
        std::cout << "Values:     none\n";
    std::cout << "Header:     ncols " << intToText(h.ncols) << ", nrows " << intToText(h.nrows) << ", cellvalue "
              << floatText(h.cellvalue, f) << '\n';
    std::cout << "Corner:     easting " << floatText(h.easting, f) << ", northing " << floatText(h.northing, f)
              << '\n';
    std::cout << "Cell size:  " << floatText(h.cellsize, f) << " (dx " << floatText(h.dx, f) << ", dy "
              << floatText(h.dy, f) << ")\n";
    std::cout << "No data:    \"" << h.nodataText << "\", value " << floatText(h.nodataValue, f) << '\n';
}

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

geo::GridEdit parseOperation(const std::string& text, geo::NumberFormat format) {
    const std::size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    const bool hasValue = colon != std::string::npos;
    const std::string value = hasValue ? text.substr(colon + 1) : "";
    struct Plain {
        const char* name;
        geo::GridEdit edit;
    };
    for (const Plain& p : {Plain{"reset", geo::ResetEdits{}}, Plain{"negate", geo::ReverseHeights{}},
                           Plain{"mirror-ew", geo::Mirror{geo::MirrorAxis::eastWest}},
                           Plain{"mirror-ns", geo::Mirror{geo::MirrorAxis::northSouth}},
                           Plain{"rotate", geo::RotateClockwise{}}}) {
        if (name == p.name) {
            if (hasValue) throw std::invalid_argument("Operation '" + name + "' takes no value");
            return p.edit;
        }
    }
    if (name == "raise" || name == "lower") {
        if (!hasValue) throw std::invalid_argument("Operation '" + name + "' needs a value in metres: " + name + ":M");
        const double metres = geo::textToFloat(value, format);
        return geo::ChangeHeight{name == "raise" ? metres : -metres, {}};
    }
    if (name == "set") return geo::SetDepth{geo::depthFromText(value, format), {}};
    throw std::invalid_argument("Unknown operation '" + text +
                                "' (raise:M, lower:M, set:D, reset, negate, mirror-ew, mirror-ns, rotate)");
}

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

bool splitRange(const std::string& text, ExportOptions& o) {
    const std::vector<std::string> xy = splitAt(text, ',');
    if (xy.size() != 2) return false;
    const std::vector<std::string> x = splitAt(xy[0], ':');
    const std::vector<std::string> y = splitAt(xy[1], ':');
    if (x.size() != 2 || y.size() != 2) return false;
    o.x0 = x[0];
    o.x1 = x[1];
    o.y0 = y[0];
    o.y1 = y[1];
    o.hasRange = true;
    return true;
}

int runInfo(const InfoOptions& o) {
    LoadedRaster d;
    WarningPrinter warnings;
    loadRaster(o.raster, d, warnings);
    const Stats s = statsOf(d.data.grid.matrix);
    if (o.json)
        printJson(d, s, warnings.texts);
    else
        printText(o.raster, d, s);
    return 0;
}

namespace {

// The export range (typed, or the whole grid as it is now) written as export writes it.
void writeExport(const ExportOptions& o, geo::DataSet& data) {
    const geo::EditableGrid& grid = data.grid;
    const geo::NumberFormat f = o.raster.numbers;
    const geo::CellRange whole = geo::wholeGridRange(grid.matrix);
    const std::string wholeTexts[] = {geo::intToText(whole.firstColumn), geo::intToText(whole.lastColumn),
                                      geo::intToText(whole.firstRow), geo::intToText(whole.lastRow)};
    const geo::CellRangeTexts typed = o.hasRange ? geo::CellRangeTexts{o.x0, o.x1, o.y0, o.y1}
                                                 : geo::CellRangeTexts{wholeTexts[0], wholeTexts[1], wholeTexts[2],
                                                                       wholeTexts[3]};
    const geo::CellRange range =
        geo::exportRangeFromText(grid.matrix, {o.raster.maxDepth, o.raster.maxHeight}, typed, f);
    TerminalProgress writing("Writing");
    geo::saveSelection(o.out, range, o.xyz, grid, data.header, f, writing);
}

}  // namespace

int runExport(const ExportOptions& o) {
    LoadedRaster d;
    WarningPrinter warnings;
    loadRaster(o.raster, d, warnings);
    geo::EditableGrid& grid = d.data.grid;
    // The log names the file as loaded, before the operations change the grid's size.
    geo::EditLog log;
    if (!o.logOut.empty()) {
        geo::RasterLoadOptions load;
        load.limits = geo::importLimitsFromText(o.raster.maxDepth, o.raster.maxHeight, o.raster.numbers);
        load.numbers = o.raster.numbers;
        TerminalProgress checking("Checksum");
        log.source = geo::rasterSource(o.raster.file, load, d.data.location, d.data, checking);
    }
    // "Select all" covers the grid as it is when the edit runs: after a rotation, the
    // rotated grid.
    for (const geo::GridEdit& edit : o.operations) {
        const geo::GridEdit step = geo::withRegion(edit, o.hasRegion ? o.region : geo::wholeGridRegion(grid.matrix));
        if (geo::apply(step, grid)) log.steps.push_back(step);
    }
    if (o.logOut.empty()) {
        writeExport(o, d.data);
        return 0;
    }
    // Both files or neither: the log waits beside its place until the export is written.
    const std::string text = geo::editLogText(log);
    geo::AtomicFileWriter logFile(o.logOut, text.size() + 1);
    logFile.write(text);
    writeExport(o, d.data);
    logFile.commit();
    return 0;
}

int runApply(const ApplyOptions& o) {
    const geo::EditLog log = geo::readEditLogFile(o.log);
    WarningPrinter warnings;
    geo::SourceData made;
    {
        TerminalProgress loading("Loading");
        made = geo::loadSource(log.source, o.output.raster.file, loading, warnings);
    }
    geo::replaySteps(log.steps, made.data.grid);
    writeExport(o.output, made.data);
    return 0;
}

int runDecimate(const DecimateOptions& o) {
    const int factor = geo::decimationFactorFromText(o.factor, o.raster.numbers);
    LoadedRaster d;
    WarningPrinter warnings;
    loadRaster(o.raster, d, warnings);
    TerminalProgress writing("Writing");
    if (!geo::saveDecimated(o.out, factor, d.data.grid, d.data.header, o.raster.numbers, writing))
        throw CommandError("The reduced grid has no cells, nothing was written");
    return 0;
}

}  // namespace cli
