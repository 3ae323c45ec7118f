#include "gridCommands.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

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

void printJson(const DataSet& d, const Stats& s, const std::vector<std::string>& warnings) {
    const geo::RasterHeader& h = d.header;
    nlohmann::ordered_json j;
    j["esri"] = d.load.esri;
    j["header_rows"] = d.load.headerRows;
    j["delimiter"] = std::string(1, d.load.delimiter);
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
    j["rows"] = d.grid.matrix.rows();
    j["cols"] = columns(d.grid.matrix);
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

void printText(const RasterOptions& o, const DataSet& d, const Stats& s) {
    const geo::RasterHeader& h = d.header;
    using geo::intToText;
    std::cout << "File:       " << o.file << '\n';
    if (d.load.esri)
        std::cout << "Form:       ESRI ASCII grid, " << d.load.headerRows << " header lines\n";
    else
        std::cout << "Form:       delimited matrix, delimiter " << delimiterName(d.load.delimiter) << '\n';
    std::cout << "Grid:       " << intToText(d.grid.matrix.rows()) << " rows, " << intToText(columns(d.grid.matrix))
              << " columns, " << s.noData << " cells without data\n";
    if (s.values > 0)
        std::cout << "Values:     min " << floatText(s.min) << ", max " << floatText(s.max) << ", mean "
                  << geo::floatToText(s.sum / static_cast<double>(s.values)) << '\n';
    else
        std::cout << "Values:     none\n";
    std::cout << "Header:     ncols " << intToText(h.ncols) << ", nrows " << intToText(h.nrows) << ", cellvalue "
              << floatText(h.cellvalue) << '\n';
    std::cout << "Corner:     easting " << floatText(h.easting) << ", northing " << floatText(h.northing) << '\n';
    std::cout << "Cell size:  " << floatText(h.cellsize) << " (dx " << floatText(h.dx) << ", dy " << floatText(h.dy)
              << ")\n";
    std::cout << "No data:    \"" << h.nodataText << "\", value " << floatText(h.nodataValue) << '\n';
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

void apply(const GridOperation& op, const ExportOptions& o, geo::EditableGrid& grid) {
    geo::EditCellMatrix& m = grid.matrix;
    if (m.rows() == 0) return;  // the editor's commands need cells
    // "Select all" covers the grid as it is when the command runs.
    const geo::CellPolygon region =
        o.hasRegion ? o.region : geo::CellPolygon{{0, 0}, {m.cols(), 0}, {m.cols(), m.rows()}, {0, m.rows()}};
    switch (op.kind) {
        case GridOperation::kRaise: grid.depthChange(op.value, region); break;
        case GridOperation::kLower: grid.depthChange(-op.value, region); break;
        case GridOperation::kSet: grid.setToDepth(op.value, region); break;
        case GridOperation::kReset:
            grid.resetEdits();
            break;
        case GridOperation::kNegate: geo::scaleBase(m, -1); break;
        case GridOperation::kMirrorEW: m = geo::mirrorBaseDiff(m, 2); break;
        case GridOperation::kMirrorNS: m = geo::mirrorBaseDiff(m, 1); break;
        case GridOperation::kRotate: m = geo::rotateClockwise(m); break;
    }
}

}  // namespace

GridOperation parseOperation(const std::string& text) {
    const std::size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    const bool hasValue = colon != std::string::npos;
    const std::string value = hasValue ? text.substr(colon + 1) : "";
    GridOperation op;
    struct Plain { const char* name; GridOperation::Kind kind; };
    for (const Plain& p : {Plain{"reset", GridOperation::kReset}, Plain{"negate", GridOperation::kNegate},
                           Plain{"mirror-ew", GridOperation::kMirrorEW}, Plain{"mirror-ns", GridOperation::kMirrorNS},
                           Plain{"rotate", GridOperation::kRotate}}) {
        if (name == p.name) {
            if (hasValue) throw std::invalid_argument("Operation '" + name + "' takes no value");
            op.kind = p.kind;
            return op;
        }
    }
    if (name == "raise" || name == "lower") {
        if (!hasValue) throw std::invalid_argument("Operation '" + name + "' needs a value in metres: " + name + ":M");
        op.kind = name == "raise" ? GridOperation::kRaise : GridOperation::kLower;
        op.value = geo::textToFloat(value);
        return op;
    }
    if (name == "set") {
        // The editor's answer to a depth box that does not hold a number.
        if (!geo::isNumeric(value)) throw std::invalid_argument("Enter a valid depth in the box");
        op.kind = GridOperation::kSet;
        op.value = geo::textToFloat(value);
        return op;
    }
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
    DataSet d;
    WarningPrinter warnings;
    loadRaster(o.raster, d, warnings);
    const Stats s = statsOf(d.grid.matrix);
    if (o.json)
        printJson(d, s, warnings.texts);
    else
        printText(o.raster, d, s);
    return 0;
}

int runExport(const ExportOptions& o) {
    DataSet d;
    WarningPrinter warnings;
    loadRaster(o.raster, d, warnings);
    for (const GridOperation& op : o.operations) apply(op, o, d.grid);

    geo::TExportFields fields;
    fields.edMaxImportDepth = o.raster.maxDepth;
    fields.edMaxImportHeight = o.raster.maxHeight;
    if (o.hasRange) {
        fields.edSubx0 = o.x0;
        fields.edSubx1 = o.x1;
        fields.edSuby0 = o.y0;
        fields.edSuby1 = o.y1;
    } else {
        const geo::CellRange whole = geo::resetExportRange(d.grid.matrix);
        fields.edSubx0 = geo::intToText(whole.firstColumn);
        fields.edSubx1 = geo::intToText(whole.lastColumn);
        fields.edSuby0 = geo::intToText(whole.firstRow);
        fields.edSuby1 = geo::intToText(whole.lastRow);
    }
    if (const std::string message = geo::validateExport(d.grid.matrix, fields); !message.empty())
        throw CommandError(message);
    TerminalProgress writing("Writing");
    if (const std::string message =
            geo::saveSelection(o.out, geo::exportRangeFromFields(fields), o.xyz, d.grid, d.header, writing);
        !message.empty())
        throw CommandError(message);
    return 0;
}

int runDecimate(const DecimateOptions& o) {
    if (const std::string message = geo::checkDecimationFactor(o.factor); !message.empty())
        throw CommandError(message);
    const int factor = geo::textToInt(o.factor);
    DataSet d;
    WarningPrinter warnings;
    loadRaster(o.raster, d, warnings);
    TerminalProgress writing("Writing");
    if (!geo::saveDecimated(o.out, factor, d.grid, d.header, writing))
        throw CommandError("The reduced grid has no cells, nothing was written");
    return 0;
}

}  // namespace cli
