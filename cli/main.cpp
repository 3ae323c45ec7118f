// depthforge-cli: the editor's grid work without a window. The command line is read here
// and only here; each command's work lives in its own source and takes plain options.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <csignal>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "atomicFileWriter.h"
#include "errors.h"
#include "diffCommand.h"
#include "gridCommands.h"
#include "renderCommand.h"
#include "vectorCommand.h"
#include "numberText.h"
#include "programVersion.h"
#include "userMessages.h"
#include "systemMemory.h"
#include "vectorImport.h"

namespace {

// The load options of every command that loads raster files.
void addLoadOptions(CLI::App* cmd, cli::RasterOptions& o) {
    const std::string limit = geo::intToText(geo::kDefaultImportLimit);
    cmd->add_option("--max-depth", o.maxDepth, "Maximum import depth in metres (default " + limit + ")");
    cmd->add_option("--max-height", o.maxHeight, "Maximum import height in metres (default " + limit + ")");
    cmd->add_option("--zone", o.zone, "UTM zone as typed in the Options dialog, e.g. 30U");
    cmd->add_flag("--degrees", o.degrees,
                  "The ESRI header's positions and cell steps are longitude/latitude degrees: with a zone set, "
                  "the grid is re-gridded onto UTM metres");
    cmd->add_flag("--force", o.force, "Load a file that does not look like plain text");
}

// The options of every command that loads a raster FILE.
void addRasterOptions(CLI::App* cmd, cli::RasterOptions& o) {
    cmd->add_option("FILE", o.file, "Raster text file: ESRI ASCII grid or bare delimited matrix")->required();
    addLoadOptions(cmd, o);
}

// The rule of zone strings, for a zone typed without its band.
constexpr const char* kZoneRule =
    "a UTM zone is its number from 1 to 60 followed by its band letter (C to X without I and O), as 30U";

// A command line that parsed but says something impossible: exit code 2.
int usageError(const std::string& text) {
    std::cerr << "error: " << text << '\n';
    return 2;
}

// Whether an option's text is a finite number in the user's format. Text that is no
// number at all is a wrong command line; a number the command cannot use (a factor of 1,
// a step of 2.5 cells) is the command's own refusal, in the editor's words.
bool isFiniteNumber(const std::string& text, geo::NumberFormat numbers) {
    if (!geo::isNumeric(text, numbers)) return false;
    try {
        geo::textToFloat(text, numbers);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// "X0:X1,Y0:Y1" of four numbers into the range texts; false for any other text.
bool rangeOfNumbers(const std::string& text, cli::ExportOptions& options, geo::NumberFormat numbers) {
    return cli::splitRange(text, options) &&
           std::ranges::all_of(std::array{options.x0, options.x1, options.y0, options.y1},
                               [numbers](const std::string& v) { return isFiniteNumber(v, numbers); });
}

// The command-line error for an option whose text is not a number: the option, its text
// and the editor's message for the same entry.
std::string badNumber(const std::string& option, const std::string& text, const std::string& message) {
    return option + " '" + geo::shownText(text) + "': " + message;
}

// A zone number typed without its band letter ("30" for "30U") would silently set no
// zone: the user meant one.
bool isZoneWithoutBand(const std::string& text) {
    const std::string_view t = geo::trimmed(text);
    return !t.empty() && t.size() <= 2 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

int main(int argc, char** argv) {
    // Numbers are read and written in the user's regional format.
    const geo::NumberFormat numbers = geo::numberFormatFromEnvironment();
    // A file-size limit makes a write fail with an error instead of ending the program,
    // so that the output is cleaned up and the previous file kept.
    std::signal(SIGXFSZ, SIG_IGN);
    // An interrupted write leaves no half-written file behind, whichever signal ends it. A
    // signal our parent has us ignore (a background job's interrupt) stays ignored.
    geo::removeTemporaryFilesOnSignals();

    CLI::App app{"depthforge-cli: the Depthforge editor's grid work without a window", "depthforge-cli"};
    app.set_version_flag("--version", "depthforge-cli " + geo::programVersion());
    app.require_subcommand(0, 1);
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        return "error: " + std::string(e.what()) + '\n';
    });

    cli::InfoOptions info;
    CLI::App* infoCmd = app.add_subcommand("info", "Load a raster FILE and print a summary");
    addRasterOptions(infoCmd, info.raster);
    infoCmd->add_flag("--json", info.json, "One JSON object instead of readable lines");

    cli::ExportOptions exp;
    std::string range, region;
    std::vector<std::string> operations;
    CLI::App* exportCmd = app.add_subcommand(
        "export", "Load a raster FILE, apply the operations OP in order and write the export range to OUT");
    addRasterOptions(exportCmd, exp.raster);
    exportCmd->add_option("OUT", exp.out, "Output file")->required();
    exportCmd->add_option("OP", operations,
                          "raise:M, lower:M, set:D, reset, negate, mirror-ew, mirror-ns, rotate");
    exportCmd->add_flag("--xyz", exp.xyz, "Write xyz points instead of a grid");
    exportCmd->add_option("--range", range, "X0:X1,Y0:Y1: columns X0 to X1 and rows Y0 to Y1 (default: the whole grid)");
    exportCmd->add_option("--region", region, "Edit region in cells, X,Y;X,Y;... (default: the whole grid)");
    exportCmd->add_option("--log-out", exp.logOut,
                          "Also write the edit log of the operations applied to LOG (replay it with apply)");

    cli::ApplyOptions apply;
    std::string applyRange;
    CLI::App* applyCmd = app.add_subcommand(
        "apply", "Replay an edit LOG on FILE, the file it was made on, and write the result to OUT as export writes it");
    applyCmd->add_option("FILE", apply.output.raster.file,
                         "The log's source file: the raster file, or the .shp or xyz file of a vector import")
        ->required();
    applyCmd->add_option("LOG", apply.log, "An edit log saved by the editor or by export --log-out")->required();
    applyCmd->add_option("OUT", apply.output.out, "Output file")->required();
    applyCmd->add_flag("--xyz", apply.output.xyz, "Write xyz points instead of a grid");
    applyCmd->add_option("--range", applyRange,
                         "X0:X1,Y0:Y1: columns X0 to X1 and rows Y0 to Y1 (default: the whole grid)");
    applyCmd->footer(
        "The file is checked against the log (size and SHA-256) and loaded with the log's settings (limits, zone,\n"
        "degrees, decimal separator); a log made on another file, a malformed log or one of a newer version is\n"
        "refused and nothing is written.");

    cli::DecimateOptions dec;
    CLI::App* decimateCmd = app.add_subcommand("decimate", "Load a raster FILE and write its reduced (block-mean) copy");
    addRasterOptions(decimateCmd, dec.raster);
    decimateCmd->add_option("OUT", dec.out, "Output file")->required();
    decimateCmd->add_option("--factor", dec.factor, "Decimation factor, a whole number above 1")->required();

    cli::GridVectorOptions grid;
    CLI::App* gridCmd =
        app.add_subcommand("grid", "Build a grid from a shapefile or an xyz file as the vector import does, write it to OUT");
    gridCmd->add_option("VECTOR", grid.vector, "A .shp file (with its .shx and .dbf) or an xyz text file")->required();
    gridCmd->add_option("OUT", grid.out, "Output file")->required();
    gridCmd->add_option("--target", grid.target,
                        "Target x or y length (default " + geo::intToText(geo::kDefaultTargetLength) + ")");
    CLI::Option* fieldOpt = gridCmd->add_option(
        "--field", grid.field, "Shapefile: the numeric attribute field holding the heights (default: the first one)");
    CLI::Option* zOpt = gridCmd->add_flag("--z-from-points", grid.zFromPoints, "Shapefile: take the heights from the points' z");
    fieldOpt->excludes(zOpt);
    gridCmd->add_option("--skip-rows", grid.skipRows, "xyz: leading lines to ignore (default 0)")
        ->check(
            [](const std::string& text) {
                int n = -1;
                const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
                return ec == std::errc() && end == text.data() + text.size() && n >= 0
                           ? std::string()
                           : "a whole number of 0 or more is needed, not '" + text + "'";
            },
            "NUMBER >= 0");
    gridCmd->add_flag("--zxy", grid.zxy, "xyz: the columns are depth, easting, northing");
    gridCmd->add_flag("--flip", grid.flip, "Reverse heights and depths of the imported grid before it is taken over");
    gridCmd->add_option("--zone", grid.zone, "UTM zone as typed in the Options dialog, e.g. 30U");
    gridCmd->add_flag("--degrees", grid.degrees,
                      "The vector data's positions are longitude/latitude degrees (the Options dialog's check box): "
                      "with --zone set, the imported grid is re-gridded onto UTM metres");
    gridCmd->add_flag("--xyz", grid.xyz, "Write xyz points instead of a grid");

    cli::RenderOptions render;
    CLI::App* renderCmd = app.add_subcommand(
        "render",
        "Load a raster FILE and write its depth image to a PNG file, one pixel per cell, in the editor's colours");
    addRasterOptions(renderCmd, render.raster);
    renderCmd->add_option("OUT", render.out, "Output PNG file")->required();
    renderCmd->add_flag("--scale", render.scale, "Add the depth scale with its labels below the picture");

    cli::DiffOptions diff;
    std::string diffRegion;
    CLI::App* diffCmd = app.add_subcommand(
        "diff", "Load two raster files A and B on the same cells, print the cut, fill and net volumes of B against A "
                "and, with OUT, write the difference grid B - A");
    diffCmd->add_option("A", diff.raster.file, "The first raster text file (before)")->required();
    diffCmd->add_option("B", diff.second, "The second raster text file (after), on the same cells as A")->required();
    diffCmd->add_option("OUT", diff.out,
                        "Write the difference grid B - A as the export writes a grid (depths: positive where B is "
                        "deeper)");
    addLoadOptions(diffCmd, diff.raster);
    diffCmd->add_option("--region", diffRegion, "Region in cells, X,Y;X,Y;... (default: the whole grid)");
    diffCmd->add_flag("--json", diff.json, "One JSON object instead of readable lines");
    diffCmd->footer(
        "Depths are metres positive down: cut is where B is deeper (material removed), fill where it is shallower.\n"
        "Example: the volumes dredged inside a region between two surveys, and the change as a grid:\n"
        "  depthforge-cli diff survey2019.asc survey2023.asc change.asc --region \"20,10;180,10;180,90;20,90\"");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }

    for (cli::RasterOptions* raster :
         {&info.raster, &exp.raster, &dec.raster, &render.raster, &diff.raster, &apply.output.raster})
        raster->numbers = numbers;
    grid.numbers = numbers;

    // Numbers and zones the command line cannot mean, before any file is read.
    const std::pair<CLI::App*, cli::RasterOptions*> loaders[] = {
        {infoCmd, &info.raster}, {exportCmd, &exp.raster}, {decimateCmd, &dec.raster},
        {renderCmd, &render.raster}, {diffCmd, &diff.raster}};
    for (const auto& [cmd, raster] : loaders) {
        if (!cmd->parsed()) continue;
        for (const auto& [option, text] : {std::pair{"--max-depth", &raster->maxDepth}, {"--max-height", &raster->maxHeight}})
            if (cmd->count(option) && !isFiniteNumber(*text, numbers))
                return usageError(badNumber(option, *text, geo::kMsgCheckImportLimits));
        if (isZoneWithoutBand(raster->zone)) return usageError(badNumber("--zone", raster->zone, kZoneRule));
    }
    if (gridCmd->parsed()) {
        if (gridCmd->count("--target") && !isFiniteNumber(grid.target, numbers))
            return usageError(badNumber("--target", grid.target, geo::kMsgTargetLengthNotWhole));
        if (isZoneWithoutBand(grid.zone)) return usageError(badNumber("--zone", grid.zone, kZoneRule));
    }
    if (decimateCmd->parsed() && !isFiniteNumber(dec.factor, numbers))
        return usageError(badNumber("--factor", dec.factor, geo::kMsgFactorNotANumber));

    if (exportCmd->parsed()) {
        try {
            for (const std::string& op : operations) exp.operations.push_back(cli::parseOperation(op, numbers));
            if (exportCmd->count("--region")) {
                exp.region = cli::parseRegion(region);
                exp.hasRegion = true;
            }
        } catch (const std::exception& e) {
            return usageError(e.what());
        }
        if (exportCmd->count("--range") && !rangeOfNumbers(range, exp, numbers))
            return usageError("--range takes X0:X1,Y0:Y1 and not '" + geo::shownText(range) + "'");
    }
    if (applyCmd->count("--range") && !rangeOfNumbers(applyRange, apply.output, numbers))
        return usageError("--range takes X0:X1,Y0:Y1 and not '" + geo::shownText(applyRange) + "'");
    if (diffCmd->parsed() && diffCmd->count("--region")) {
        try {
            diff.region = cli::parseRegion(diffRegion);
            diff.hasRegion = true;
        } catch (const std::exception& e) {
            return usageError(e.what());
        }
    }

    try {
        if (infoCmd->parsed()) return cli::runInfo(info);
        if (exportCmd->parsed()) return cli::runExport(exp);
        if (applyCmd->parsed()) return cli::runApply(apply);
        if (decimateCmd->parsed()) return cli::runDecimate(dec);
        if (gridCmd->parsed()) return cli::runGrid(grid);
        if (renderCmd->parsed()) return cli::runRender(render);
        if (diffCmd->parsed()) return cli::runDiff(diff);
    } catch (const geo::OutOfMemory& e) {
        std::cerr << "error: " << e.what() << '\n';
        return 1;
    } catch (const std::bad_alloc&) {
        // Memory ran out where the size asked for is not known: say how much was taken.
        std::cerr << "error: " << geo::outOfMemoryMessage() << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << '\n';
        return 1;
    }
    // Neither a command nor --help/--version: the command line is wrong.
    std::cerr << "error: A command is required: info, export, apply, decimate, grid, render or diff (see --help)\n";
    return 2;
}
