/*
 * Lays survey rasters over a base grid and writes the result through the ordinary export path,
 * then reports what each survey contributed. The work hangs on a callback given to runExport: once
 * the base grid is loaded, it puts the surveys on that grid's cells, optionally works out which
 * source each cell comes from, and returns the patch as the one edit to apply. Locals of runPatch
 * carry results out of the callback, so the source map file and the report can be produced only
 * after runExport returns.
 */
#include "patchCommand.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <memory>

#include <nlohmann/json.hpp>

#include "atomicFileWriter.h"
#include "dataSetFiles.h"
#include "errors.h"
#include "fileChecks.h"
#include "filePaths.h"

namespace cli {

namespace {

// Rounds to three decimals. Adding 0.0 turns a negative zero into a plain one: -0.0004 rounds to
// -0.0 and would otherwise keep its minus sign.
std::string measured(double v, geo::NumberFormat f) { return geo::floatToText(std::round(v * 1000) / 1000 + 0.0, f); }

// A file's name as the source map's band names it: no separators of the list inside.
std::string sourceLabel(const std::string& path) {
    std::string name = geo::fromPath(geo::toPath(path).filename());
    for (char& c : name)
        if (c == ';' || c == '=') c = '_';
    return name;
}

}  // namespace

int runPatch(const PatchCommandOptions& o) {
    std::vector<NamedFile> inputs{{"BASE", o.output.raster.file},
                                  {"--region-file", o.output.regionSource ? o.output.regionSource->file : ""}};
    for (const std::string& survey : o.surveys) inputs.push_back({"SURVEY", survey});
    // The word "band" is not a path, so it is blanked here rather than compared with the file
    // names.
    requireOutputsApart(inputs, {{"OUT", o.output.out.file},
                                 {"--log-out", o.output.logOut},
                                 {"--source-map", o.sourceMap == kSourceMapBand ? std::string() : o.sourceMap}});
    for (const std::string& survey : o.surveys)
        if (geo::isStandardStream(survey)) throw CommandError("A SURVEY is a named file, not standard input (-)");

    // Shared because the patch is copied into the returned edit list; every copy still points at
    // this one report, which is read after the export.
    const auto report = std::make_shared<geo::PatchReport>();
    std::optional<geo::DataSet> sourceMap;
    // "band": the source map goes into OUT as its second band; the values are made on load.
    const bool asBand = o.sourceMap == kSourceMapBand;
    geo::FloatMatrix sourceBand;
    ExportOptions output = o.output;
    if (asBand) {
        // Only the address is handed over while the matrix is still empty. The callback fills it
        // later, so it has to outlive runExport.
        output.out.save.sourceBand = &sourceBand;
        // Base a.tif with surveys b.tif and c;d.tif gives "0=a.tif;1=b.tif;2=c_d.tif".
        std::string names = "0=" + sourceLabel(o.output.raster.file);
        for (std::size_t k = 0; k < o.surveys.size(); ++k)
            names += ";" + std::to_string(k + 1) + "=" + sourceLabel(o.surveys[k]);
        output.out.save.sourceNames = names;
    }
    // The region is the patch's own: the export has no operations to give it.
    output.hasRegion = false;
    output.regionSource.reset();
    // Captures locals by reference, so it may run only while this function is active.
    output.editsOnLoad = [&](const geo::DataSet& data) {
        geo::PatchSurveys patch;
        patch.options = o.patch;
        // Surveys are held to the base's limits and sign convention, replacing whatever o.patch
        // carried.
        patch.options.surveyLimits = o.output.raster.limits;
        patch.options.surveysHoldDepths = o.output.raster.choice.fileHoldsDepths;
        if (o.output.regionSource)
            patch.region = regionOnCells(*o.output.regionSource, data, o.output.raster.common.numbers);
        else if (o.output.hasRegion)
            patch.region = o.output.region;
        else
            patch.region = geo::wholeGridRegion(data.grid.matrix);
        geo::RasterChoice choice;
        choice.fileHoldsDepths = o.output.raster.choice.fileHoldsDepths;
        WarningPrinter warnings(o.output.raster.common.quiet);
        for (std::size_t k = 0; k < o.surveys.size(); ++k) {
            TerminalProgress reading("Survey " + std::to_string(k + 1), o.output.raster.common.quiet);
            geo::PatchSurvey survey =
                geo::surveyOnGrid(readablePath(o.surveys[k]), o.output.raster.limits, choice,
                                  o.output.raster.common.numbers, data, o.patch.resampling, reading, warnings);
            // Without explicit priorities the survey's position serves: 0 for the first, 1 for the
            // second, so later ones win.
            survey.priority = o.priorities.empty() ? static_cast<int>(k) : o.priorities[k];
            patch.surveys.push_back(std::move(survey));
        }
        if (asBand) {
            const geo::IntMatrix sources = geo::patchSources(patch, data.grid);
            sourceBand = geo::FloatMatrix(sources.rows(), sources.cols());
            // Negative means no source and becomes NaN; 0 is the base and k + 1 is survey k,
            // matching the names built above.
            for (std::size_t i = 0; i < sources.size(); ++i)
                sourceBand.data()[i] =
                    sources.data()[i] < 0 ? std::numeric_limits<float>::quiet_NaN() : float(sources.data()[i]);
        } else if (!o.sourceMap.empty()) {
            const geo::IntMatrix sources = geo::patchSources(patch, data.grid);
            geo::DataSet map;
            // The base's header is reused because the map has the same cells.
            map.header = data.header;
            map.grid.matrix.resize(sources.rows(), sources.cols());
            for (std::size_t i = 0; i < sources.size(); ++i)
                map.grid.matrix.data()[i].base =
                    sources.data()[i] < 0 ? std::numeric_limits<float>::quiet_NaN() : float(sources.data()[i]);
            sourceMap = std::move(map);
        }
        // Attached after the patchSources calls, so they work on a patch without this report.
        patch.report = report;
        return std::vector<geo::GridEdit>{patch};
    };
    runExport(output);

    // Set only when the map goes to its own file, and reached only if the export did not throw.
    if (sourceMap) {
        // Source numbers, not depths: written as they are, whatever the sign convention.
        geo::GridSaveOptions save;
        save.format = o.output.out.save.format.empty() ? std::string() : o.output.out.save.format;
        save.fileHoldsDepths = true;
        save.text.decimals = 0;
        WarningPrinter warnings(o.output.raster.common.quiet);
        TerminalProgress writing("Writing the source map", o.output.raster.common.quiet);
        geo::saveDataSetRange(o.sourceMap, geo::wholeGridRange(sourceMap->grid.matrix), false, save, sourceMap->grid,
                              sourceMap->header, o.output.raster.common.numbers, writing, warnings);
    }

    // When OUT is a standard stream, the report moves to stderr so it cannot mix with the grid
    // data.
    std::ostream& out = geo::isStandardStream(o.output.out.file) ? std::cerr : std::cout;
    const geo::NumberFormat f = o.output.raster.common.numbers;
    if (o.json) {
        nlohmann::ordered_json j;
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (std::size_t k = 0; k < o.surveys.size(); ++k) {
            // The report must hold an entry for each survey, in command-line order; at() throws if
            // one is absent.
            const geo::PatchReport::Survey& s = report->surveys.at(k);
            list.push_back({{"file", o.surveys[k]},
                            {"source", k + 1},
                            {"cells_laid", s.cellsLaid},
                            {"cells_blended", s.cellsBlended},
                            {"largest_edge_step_before", s.largestStepBefore},
                            {"largest_edge_step_after", s.largestStepAfter}});
        }
        j["surveys"] = std::move(list);
        // File names may not be valid UTF-8. The replace handler substitutes bad bytes, where the
        // default would throw after the grid is already written.
        out << j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
        return 0;
    }
    for (std::size_t k = 0; k < o.surveys.size(); ++k) {
        const geo::PatchReport::Survey& s = report->surveys.at(k);
        out << "Survey " << k + 1 << " (" << o.surveys[k] << "): " << geo::intToText(s.cellsLaid) << " cells laid, "
            << geo::intToText(s.cellsBlended) << " blended; largest step across its edge " << measured(s.largestStepBefore, f)
            << " m before blending, " << measured(s.largestStepAfter, f) << " m after\n";
    }
    return 0;
}

}  // namespace cli
