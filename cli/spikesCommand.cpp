/*
 * Loads a raster, searches the whole grid for spikes at the given threshold and prints them to
 * standard output as CSV or JSON. Both forms share the lambdas for map coordinates and leave x and
 * y out when the header gives the grid no place; JSON also carries the threshold and the warnings.
 */
#include "spikesCommand.h"

#include <iostream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "mapRegion.h"
#include "spikes.h"

namespace cli {

int runSpikes(const SpikesOptions& o) {
    WarningPrinter warnings(o.raster.common.quiet);
    LoadedRaster grid;
    loadRaster(o.raster, grid, warnings);
    const geo::EditableGrid& cells = grid.data.grid;
    const std::vector<geo::Spike> spikes = geo::findSpikes(cells, geo::wholeGridRegion(cells.matrix), o.threshold);
    // Positions of the cells' centres, where the grid has a place in map coordinates.
    const geo::RasterHeader& h = grid.data.header;
    const bool placed = geo::hasMapPlace(h);
    const int rows = cells.matrix.rows();
    auto x = [&](const geo::Spike& s) { return h.easting + (s.column + 0.5) * h.dx; };
    // Rows count down from the north while northing is the south edge: with 10 rows, dy 2 and
    // northing 100, row 0 lies at 119 and row 9 at 101.
    auto y = [&](const geo::Spike& s) { return h.northing + (rows - s.row - 0.5) * h.dy; };
    if (!o.json) {
        std::string out = placed ? "column,row,x,y,depth,expected\n" : "column,row,depth,expected\n";
        for (const geo::Spike& s : spikes) {
            out += fmt::format("{},{},", s.column, s.row);
            if (placed) out += fmt::format("{},{},", x(s), y(s));
            out += fmt::format("{},{}\n", s.depth, s.expected);
        }
        std::cout << out;
        return 0;
    }
    nlohmann::ordered_json j;
    j["threshold"] = o.threshold;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const geo::Spike& s : spikes) {
        nlohmann::ordered_json p;
        p["column"] = s.column;
        p["row"] = s.row;
        if (placed) {
            p["x"] = x(s);
            p["y"] = y(s);
        }
        p["depth"] = s.depth;
        p["expected"] = s.expected;
        list.push_back(std::move(p));
    }
    j["spikes"] = std::move(list);
    j["warnings"] = warnings.texts;
    // With the replace handler, invalid UTF-8 in a warning's text becomes a replacement character;
    // the default handler would throw instead.
    std::cout << j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    return 0;
}

}  // namespace cli
