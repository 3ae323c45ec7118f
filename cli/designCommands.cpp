/*
 * Samples depths along a line, or lowers a grid to a channel design, and reports the result as
 * text or JSON. runProfile loads its one or two rasters itself. runChannel leaves loading and
 * writing to runExport and hooks in through editsOnLoad, which builds the channel from the loaded
 * data and leaves volumes and length in local variables. The report is printed from those once
 * runExport has returned, so an exception on the way leaves no report.
 */
#include "designCommands.h"

#include <cmath>
#include <iostream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "atomicFileWriter.h"
#include "dataSetFiles.h"
#include "errors.h"
#include "gridDifference.h"
#include "profile.h"

namespace cli {

namespace {

// A number for reading: to the millimetre (or the litre), without float noise.
std::string measured(double v, geo::NumberFormat f) { return geo::floatToText(std::round(v * 1000) / 1000 + 0.0, f); }

// NaN is the only value that differs from itself. It marks a missing depth and becomes null, since
// JSON has no NaN.
nlohmann::ordered_json valueOrNull(float v) { return v == v ? nlohmann::ordered_json(v) : nlohmann::ordered_json(); }

}  // namespace

int runProfile(const ProfileOptions& o) {
    requireOutputsApart({{"FILE", o.raster.file}, {"--against", o.against}}, {});
    WarningPrinter warnings(o.raster.common.quiet);
    LoadedRaster grid;
    loadRaster(o.raster, grid, warnings);
    LoadedRaster other;
    if (!o.against.empty()) {
        // A copy of the first grid's options, so both files are read with the same limits, zone,
        // degrees and band choice.
        RasterOptions second = o.raster;
        second.file = o.against;
        loadRaster(second, other, warnings);
        // Samples are paired by cell, so both grids must agree first in coordinate system and then
        // in cells; otherwise the two depths would belong to different places.
        if (std::string message = geo::coordinateSystemMismatch(grid.data.header, other.data.header); !message.empty())
            throw geo::GridMismatch(message);
        geo::requireSameCells(grid.data.grid.matrix, grid.data.header, other.data.grid.matrix, other.data.header,
                              o.raster.common.numbers);
    }
    const double step = o.step > 0 ? o.step : geo::defaultProfileStep(grid.data.header);
    // Without --against, other is an empty raster, so a null pointer is passed instead of its
    // matrix.
    const std::vector<geo::ProfileSample> samples =
        geo::sampleProfile(grid.data.grid.matrix, grid.data.header, o.line, step,
                           o.against.empty() ? nullptr : &other.data.grid.matrix);
    if (!o.json) {
        std::cout << geo::profileCsv(samples, !o.against.empty());
        return 0;
    }
    nlohmann::ordered_json j;
    // The step really used, which is the default one when none was typed.
    j["step"] = step;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const geo::ProfileSample& s : samples) {
        nlohmann::ordered_json p;
        p["distance"] = s.distance;
        p["x"] = s.x;
        p["y"] = s.y;
        p["depth"] = valueOrNull(s.depth);
        // The key is left out without a second grid, whereas null means that the second grid has
        // no depth at this point.
        if (!o.against.empty()) p["against"] = valueOrNull(s.against);
        list.push_back(std::move(p));
    }
    j["samples"] = std::move(list);
    j["warnings"] = warnings.texts;
    // Warnings can quote file names that are not valid UTF-8; replace substitutes such bytes where
    // the default handler would throw.
    std::cout << j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    return 0;
}

int runChannel(const ChannelOptions& o) {
    // Filled by the lambda through references, so both must stay alive until runExport returns.
    geo::ChannelVolumes volumes;
    double length = 0;
    // The options are const, so the hook is set on a copy.
    ExportOptions output = o.output;
    output.editsOnLoad = [&](const geo::DataSet& data) {
        const int rows = data.grid.matrix.rows();
        // The design is in metres: cells in degrees would make it another channel.
        if (geo::cellAreasOf(data.header, rows).basis == geo::CellAreas::Basis::ellipsoid)
            throw geo::Refusal("A channel is laid out in metres, and this grid's cells are degrees of longitude "
                               "and latitude: project it first");
        // A centreline file takes precedence over typed points. It goes through readablePath, so
        // "-" works here too, and the loaded data set is passed along with it.
        const std::vector<geo::Point2> line =
            o.centrelineFile.empty()
                ? o.centreline
                : geo::lineFromFile(readablePath(o.centrelineFile), o.centrelineFeature, data,
                                    o.output.raster.common.numbers);
        const geo::DredgeChannel channel = geo::channelOnGrid(line, data.header, data.grid.matrix, o.design);
        // Measured before the channel is returned as an edit: once the cells are lowered, the
        // material above the design is no longer in the grid.
        volumes = geo::channelVolumes(channel, data.grid, o.sections);
        length = geo::channelLength(channel);
        return std::vector<geo::GridEdit>{channel};
    };
    runExport(output);

    // The grid on standard output: the report goes to standard error.
    std::ostream& out = geo::isStandardStream(o.output.out.file) ? std::cerr : std::cout;
    const geo::NumberFormat f = o.output.raster.common.numbers;
    // JSON carries the unrounded values; the text report below rounds them through measured.
    if (o.json) {
        nlohmann::ordered_json j;
        j["length"] = length;
        // The end_areas values are written even when no sections were asked for, while the text
        // report then leaves them out.
        j["above_design"] = {{"cells", volumes.aboveDesign}, {"end_areas", volumes.aboveDesignByEndAreas}};
        j["within_overdepth"] = {{"cells", volumes.withinOverdepth}, {"end_areas", volumes.withinOverdepthByEndAreas}};
        j["cells_lowered"] = volumes.cellsLowered;
        j["cells_untouched"] = volumes.cellsUntouched;
        j["cells_without_data"] = volumes.cellsWithoutData;
        nlohmann::ordered_json sections = nlohmann::ordered_json::array();
        for (const geo::ChannelVolumes::Section& s : volumes.sections)
            sections.push_back({{"from", s.from},
                                {"to", s.to},
                                {"above_design", {{"cells", s.aboveDesign}, {"end_areas", s.aboveDesignByEndAreas}}},
                                {"within_overdepth",
                                 {{"cells", s.withinOverdepth}, {"end_areas", s.withinOverdepthByEndAreas}}},
                                {"area_above_design_at_end", s.areaAboveAtEnd},
                                {"area_within_overdepth_at_end", s.areaOverdepthAtEnd}});
        j["sections"] = std::move(sections);
        out << j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
        return 0;
    }
    out << "Channel:                " << measured(length, f) << " m of centreline\n";
    out << "Above the design depth: " << measured(volumes.aboveDesign, f) << " m3 by the cells";
    // Average end areas are worked out between cross-sections, so without sections there is no
    // such figure to print.
    if (!volumes.sections.empty()) out << ", " << measured(volumes.aboveDesignByEndAreas, f) << " m3 by average end areas";
    out << "\nWithin the overdepth:   " << measured(volumes.withinOverdepth, f) << " m3 by the cells";
    if (!volumes.sections.empty())
        out << ", " << measured(volumes.withinOverdepthByEndAreas, f) << " m3 by average end areas";
    out << "\nCells:                  " << geo::intToText(volumes.cellsLowered) << " lowered onto the design, "
        << geo::intToText(volumes.cellsUntouched)
        << " left untouched in the bottom width (at the design depth or deeper), "
        << geo::intToText(volumes.cellsWithoutData) << " without data\n";
    if (!volumes.sections.empty()) {
        out << "Sections (chainage in m; volumes in m3, by the cells and by average end areas):\n";
        out << "from;to;above design (cells);above design (end areas);within overdepth (cells);within overdepth (end "
               "areas)\n";
        // Semicolons keep the columns apart when the number format uses a decimal comma, as in
        // 0;12,5.
        for (const geo::ChannelVolumes::Section& s : volumes.sections)
            out << measured(s.from, f) << ';' << measured(s.to, f) << ';' << measured(s.aboveDesign, f) << ';'
                << measured(s.aboveDesignByEndAreas, f) << ';' << measured(s.withinOverdepth, f) << ';'
                << measured(s.withinOverdepthByEndAreas, f) << '\n';
    }
    return 0;
}

}  // namespace cli
