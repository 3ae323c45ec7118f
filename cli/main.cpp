// depthforge-cli: the editor's grid work without a window. The command line is read here
// and only here; each command's work lives in its own source and takes plain options.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <csignal>
#include <exception>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "atomicFileWriter.h"
#include "dataSetFiles.h"
#include "errors.h"
#include "fieldSplitting.h"
#include "fileFormats.h"
#include "diffCommand.h"
#include "gridCommands.h"
#include "contourCommand.h"
#include "designCommands.h"
#include "patchCommand.h"
#include "spikesCommand.h"
#include "profile.h"
#include "renderCommand.h"
#include "vectorCommand.h"
#include "numberText.h"
#include "programVersion.h"
#include "systemMemory.h"
#include "userMessages.h"
#include "utm.h"
#include "vectorImport.h"

namespace {

// A whole number of at least `least`, for CLI11 to check: its message names the value.
CLI::Validator wholeNumberOf(int least) {
    // CLI11 takes an empty string from a validator as acceptance and other text as the error
    // message, so both outcomes here are strings. std::from_chars skips no blanks, takes no plus
    // sign and ignores the locale, and comparing its end with the text's end refuses leftovers.
    // With least 1, "7" passes, while "0", "7x" and a number too large for int get the message.
    // The lambda holds least by copy because the validator outlives this call.
    return CLI::Validator(
        [least](const std::string& text) {
            int n = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
            return ec == std::errc() && end == text.data() + text.size() && n >= least
                       ? std::string()
                       : "a whole number of " + geo::intToText(least) + " or more is needed, not '" + text + "'";
        },
        "");
}

// Whole numbers of options as typed are decimal: "010" is ten, never eight (CLI11 would
// read a leading zero as octal).
CLI::Validator decimalNumber() {
    // This validator rewrites the text, so it has to be attached with transform: under check CLI11
    // works on a copy and the rewriting would be lost. CLI11 also puts a transform ahead of the
    // checks, so wholeNumberOf and the library's own conversion both see the rewritten text: "010"
    // becomes "10" and is then read as 10.
    return CLI::Validator(
        [](std::string& text) {
            const std::string_view t = geo::trimmed(text);
            // Wider than the int of wholeNumberOf on purpose of order only: "99999999999" passes
            // here as a whole number and is then refused by the range check attached after it.
            long long n = 0;
            const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
            if (t.empty() || ec != std::errc() || end != t.data() + t.size())
                return "a whole number is needed, not '" + geo::shownText(text) + "'";
            // t is a view into text, so text may be overwritten only after the last use of t. The
            // failure branch above leaves text as typed, and its message shows it that way.
            text = std::to_string(n);
            return std::string();
        },
        "");
}

// A command line that parsed but says something impossible: exit code 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The options every command has; one command parses, so they are shared.
struct CommonFlags {
    bool quiet = false;
    bool regionalNumbers = false;
};

// The flags are registered on the command and not on the program, so they are typed after the
// command's name. They are plain switches here; main turns them into a number format and a quiet
// setting once the parse is over, because the other texts can be read only when the format is
// known.
void addCommonOptions(CLI::App* cmd, CommonFlags& flags) {
    cmd->add_flag("-q,--quiet", flags.quiet, "No warnings and no progress on standard error (errors still)");
    cmd->add_flag("--regional-numbers", flags.regionalNumbers,
                  "Read and write numbers in the user's regional format (decimal separator from LC_ALL, LC_NUMERIC "
                  "or LANG) as the editor does; default: a decimal point");
}

// The load options of every command that loads raster files.
void addLoadOptions(CLI::App* cmd, cli::RasterOptions& o) {
    // default_str changes the help text alone. What applies when neither limit is typed is the
    // text o.maxDepth and o.maxHeight hold before the parse, which readLoadOptions reads like a
    // typed one; the help and those initial texts have to agree.
    const std::string limit = geo::intToText(geo::kDefaultImportLimit);
    cmd->add_option("--max-depth", o.maxDepth, "Maximum import depth in metres: deeper values are no data")
        ->type_name("METRES")
        ->default_str(limit);
    cmd->add_option("--max-height", o.maxHeight, "Maximum import height in metres: higher values are no data")
        ->type_name("METRES")
        ->default_str(limit);
    cmd->add_option("--zone", o.zone, "UTM zone as typed in the Options dialog: number and latitude band, e.g. 30U")
        ->type_name("ZONE");
    cmd->add_flag("--degrees", o.degrees,
                  "The file's positions and cell steps are longitude/latitude degrees: with --zone, the grid is "
                  "re-gridded onto UTM metres of the zone typed (a warning when it lies far outside it)");
    cmd->add_flag("--force", o.force, "Load a file that does not look like plain text");
    // The order in which the three steps act is transform, check, conversion: "08" becomes "8",
    // passes the minimum of 1 and is stored as 8. A band of 0 is refused while parsing, so it ends
    // as a CLI11 error and not as a UsageError. capture_default_str copies the value o.choice.band
    // holds at this moment into the help.
    cmd->add_option("--band", o.choice.band, "Raster files GDAL reads: the band to load")
        ->transform(decimalNumber())
        ->check(wholeNumberOf(1))
        ->type_name("N")
        ->capture_default_str();
    cmd->add_option("--subdataset", o.choice.subdataset,
                    "Raster files of several grids (NetCDF variables): the grid to load, by name or number")
        ->type_name("NAME");
}

// The contour command's --format: our words for the formats, GDAL's driver names too.
std::string isobathFormatHelp() {
    // The names come from the table of file formats, so a format added there with the isobaths
    // role appears in the help without a change here. A name with a space in it is put in quotes,
    // since it must be typed as one argument.
    std::vector<std::string> drivers;
    for (const geo::FileFormat& f : geo::fileFormats())
        if (f.role == geo::FormatRole::isobaths)
            drivers.push_back(f.shortName.find(' ') == std::string_view::npos ? std::string(f.shortName)
                                                                              : '"' + std::string(f.shortName) + '"');
    std::string list;
    // The separator is chosen by position: nothing before the first name, " and " before the last,
    // a comma before the others. Three names give "A, B and C", two give "A and B". The test for
    // the first name comes before the one for the last, so a single name gets no "and".
    for (std::size_t i = 0; i < drivers.size(); ++i)
        list += (i == 0 ? "" : i + 1 == drivers.size() ? " and " : ", ") + drivers[i];
    return geo::formatWordList(geo::FormatRole::isobaths) + " (GDAL's driver names " + list +
           " too); default: by OUT's ending";
}

// The options of every command that loads a raster FILE.
void addRasterOptions(CLI::App* cmd, cli::RasterOptions& o) {
    // CLI11 fills positional arguments in the order they were added. FILE has to be registered
    // before a command's OUT and OP, so callers call this function first; called later, it would
    // swap the meaning of the first two arguments.
    cmd->add_option("FILE", o.file,
                    "Raster file: ESRI ASCII grid, delimited matrix, or any raster GDAL reads (GeoTIFF, NetCDF, BAG, "
                    "...); - reads standard input")
        ->required();
    addLoadOptions(cmd, o);
}

// The output choices of commands that write a grid.
void addOutputOptions(CLI::App* cmd, cli::OutputOptions& o) {
    cmd->add_option("--format", o.save.format,
                    "GDAL's short name of the raster format to write (GTiff, netCDF, ...); default: by OUT's ending, " +
                        geo::gdalGridEndingsWithNames() + ", otherwise the ESRI or semicolon text grid")
        ->type_name("NAME");
    // A callback takes the place of a bound variable because the option accepts either a number or
    // a word, and both end in one int. It runs only when --decimals is given; otherwise
    // o.save.text.decimals keeps its initial value, and the "1" of default_str is help text only.
    // The callback keeps a reference to o, so o must still exist when the command line is parsed.
    cmd->add_option_function<std::string>(
           "--decimals",
           [&o](const std::string& text) {
               // std::stoi throws on text that is no number, but the check attached below has
               // already run when this callback is called, so what arrives is "exact" or digits
               // within range. Loosening that check means handling failures here.
               o.save.text.decimals = text == "exact" ? geo::kExactDecimals : std::stoi(text);
           },
           "Decimals of the values in text output, 0 to 9, or exact: each value in the shortest text that "
           "reads back to the same float")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                if (text == "exact") return "";
                // The start value -1 lies outside the accepted range, so a text from which nothing
                // was read could not pass for 0 even without the error code. "2" passes; "2.5"
                // stops at the point and is refused because the end of the text was not reached.
                int n = -1;
                const auto res = std::from_chars(text.data(), text.data() + text.size(), n);
                if (res.ec == std::errc() && res.ptr == text.data() + text.size() && n >= 0 && n <= geo::kMaxDecimals)
                    return "";
                return "--decimals takes a whole number from 0 to " + std::to_string(geo::kMaxDecimals) +
                       " or exact, not " + text;
            },
            "", "decimals"))
        ->type_name("N|exact")
        ->default_str("1");
}

// xyz choices beside an --xyz flag.
void addXyzOptions(CLI::App* cmd, cli::OutputOptions& o, CLI::Option* xyz) {
    // needs makes CLI11 refuse these flags when --xyz is absent, where they would otherwise have
    // no effect and the user would not be told. The dependency runs one way: --xyz alone is fine.
    // This is why callers keep the Option pointer of their --xyz flag and pass it in.
    cmd->add_flag("--skip-nodata", o.save.text.skipNoData, "xyz: leave out cells without data")->needs(xyz);
    cmd->add_flag("--cell-centres,--cell-centers", o.save.text.cellCentres,
                  "xyz: the positions of the cells' centres, not their south-west corners (as GDAL and GMT take "
                  "xyz grids)")
        ->needs(xyz);
}

// A zone typed that is not one (a number without its band, a band I or O, zone 0 or 61)
// would silently set no zone and skip the re-gridding the user asked for: refused.
bool isInvalidZone(const std::string& text) {
    // An empty or blank text means that no zone was typed, which is allowed, so it does not count
    // as invalid. Both readLoadOptions and the grid command rely on this to accept a command line
    // without --zone.
    const std::string_view t = geo::trimmed(text);
    return !t.empty() && !geo::Utm::isValidZone(t);
}

// One line of ours, whatever the text echoed: control characters escaped, and a text of
// megabytes cut.
std::string errorLine(const std::string& text) { return geo::shownText(text, 2000); }

// --max-depth, --max-height, --zone and --degrees as typed, read into the values the
// commands pass on: numbers and a zone, or a usage error.
void readLoadOptions(cli::RasterOptions& o, geo::NumberFormat numbers) {
    // The members are references, so the loop below reads the texts and writes the limits in o
    // directly. Writing through l.value works although l is const: constness of the struct does
    // not reach what its reference member refers to.
    struct Limit {
        const char* option;
        const std::string& text;
        double& value;
    };
    for (const Limit& l : {Limit{"--max-depth", o.maxDepth, o.limits.maxDepth},
                           Limit{"--max-height", o.maxHeight, o.limits.maxHeight}}) {
        // The value goes into v first and reaches o only after the three tests. The last one
        // matters by itself: a text that converts to infinity or to not-a-number has to be turned
        // away, since neither works as a limit in a comparison.
        double v = 0;
        if (!geo::isNumeric(l.text, numbers) || !geo::tryTextToFloat(geo::trimmed(l.text), numbers, v) ||
            !std::isfinite(v))
            throw UsageError(std::string(l.option) + " takes a number of metres, not '" + l.text + "'");
        l.value = v;
    }
    // This test has to stand before setZoneFromText, which gives no sign here of a zone it could
    // not use. It runs even without --degrees, so a mistyped zone is reported whether or not the
    // positions are in degrees.
    if (isInvalidZone(o.zone)) throw UsageError("--zone: " + geo::Utm::invalidZoneMessage(o.zone));
    o.location.setZoneFromText(o.zone);
    // The switch and the zone are handed on together in o.location. --degrees without --zone is
    // not refused at this point.
    o.location.positionsInDegrees = o.degrees;
}

// --region-map and --region-file beside a command's --region (cells): one of the three.
struct RegionTexts {
    std::string map;
    std::string file;
};
void addRegionSourceOptions(CLI::App* cmd, CLI::Option* cells, RegionTexts& texts) {
    // The function needs the command's own --region option as cells, because the three ways of
    // naming a region are tied to one another below. A command has to create that option first and
    // keep its pointer.
    CLI::Option* map =
        cmd->add_option("--region-map", texts.map,
                        "Edit region in the grid's map coordinates, X,Y;X,Y;... (with a decimal comma, X Y;X Y;...); "
                        "rings of holes or further parts after |, filled even-odd")
            ->type_name("POLYGON");
    CLI::Option* file =
        cmd->add_option("--region-file", texts.file,
                        "Edit region from a polygon of a vector file OGR reads (shapefile, GeoPackage, GeoJSON, KML, "
                        "...) or a CSV of x,y, transformed to the grid's system; :FEATURE chooses a polygon by number "
                        "or name where the file holds several")
            ->type_name("FILE[:FEATURE]");
    // CLI11 records an exclusion on both options, so these three calls cover the three possible
    // pairs whichever is typed first. readRegionSource relies on it: it looks at the map text
    // before the file and would otherwise ignore the second one without a word.
    map->excludes(cells);
    file->excludes(cells);
    file->excludes(map);
}

// The region source of --region-map or --region-file as typed; nothing when neither was given.
std::optional<cli::RegionSource> readRegionSource(CLI::App* cmd, const RegionTexts& texts, geo::NumberFormat numbers) {
    // The test is whether the option was typed, not whether its text is empty. An empty
    // --region-map "" therefore goes to the parser, and is not taken for a command without a
    // region.
    if (cmd->count("--region-map")) {
        try {
            // Just one part of the source is filled: the polygon here, the file and its feature in
            // the branch below. The polygon is read at once because it needs nothing but its text,
            // while the cells it covers depend on a grid that is not loaded yet.
            return cli::RegionSource{geo::parseMapRegion(texts.map, numbers), {}, {}};
        } catch (const std::exception& e) {
            // What the parser throws is turned into a UsageError, so that a mistyped polygon ends
            // with exit code 2 and the option's name in front, instead of counting as a failure of
            // the command.
            throw UsageError(std::string("--region-map: ") + e.what());
        }
    }
    if (cmd->count("--region-file")) {
        // The text is only split into a file and a feature here. An empty optional at the end of
        // the function is different from a source without content: it tells the command that
        // neither option was used.
        auto [file, feature] = geo::regionFileAndFeature(texts.file);
        return cli::RegionSource{{}, file, feature};
    }
    return std::nullopt;
}

// A number of metres as typed (decimal, or regional with --regional-numbers), finite and
// at least `least` where given: a usage error naming the option otherwise.
double metresOption(const char* option, const std::string& text, geo::NumberFormat numbers,
                    std::optional<double> least = std::nullopt, bool above = false) {
    // least and above together describe the lower bound: no least means any finite number, least 0
    // with above false accepts 0, and least 0 with above true refuses it. So "--overdepth 0"
    // passes, as a design may allow none, while "--step 0" is an error, since samples 0 m apart
    // would never reach the end of a line.
    double v = 0;
    // The conditions are evaluated left to right, so v is compared with the bound only after the
    // conversion succeeded and gave a finite number. The message words the bound with the same
    // above flag and in the user's number format, so that the text shown can be typed back.
    if (!geo::isNumeric(text, numbers) || !geo::tryTextToFloat(geo::trimmed(text), numbers, v) || !std::isfinite(v) ||
        (least && (above ? !(v > *least) : !(v >= *least))))
        throw UsageError(std::string(option) + " takes a number of metres" +
                         (least ? (above ? " above " : " of at least ") + geo::floatToText(*least, numbers) : "") +
                         ", not '" + text + "'");
    return v;
}

// A whole number of at least `least` as typed, or a usage error naming the option.
int wholeNumber(const char* option, const std::string& text, int least, const std::string& what) {
    // Unlike the validators for CLI11, this reads a text kept from the parse and throws. t is
    // trimmed for reading, but the message shows the text as typed. The phrase in what describes
    // the accepted values and has to match least, as the two are passed separately.
    const std::string_view t = geo::trimmed(text);
    int n = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    // Reading must use up the trimmed text: for a factor, "4" gives 4, while "4.0" stops at the
    // point and is refused rather than cut to 4. A number beyond int sets the error code and is
    // refused too, so no value wraps round. Since from_chars reads base ten, "010" is 10 here as
    // well.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || n < least)
        throw UsageError(std::string(option) + " takes " + what + ", not '" + text + "'");
    return n;
}

// --range or --window of export and apply, as typed, into the options.
void readRangeOptions(CLI::App* cmd, const std::string& range, const std::string& window, geo::NumberFormat numbers,
                      cli::ExportOptions& o) {
    // --range needs no number format, because it holds whole numbers only; --window does, because
    // its coordinates may carry a decimal comma. Both parsers report a text they cannot read by an
    // empty optional, which becomes the usage error.
    if (cmd->count("--range")) {
        o.range = cli::parseRange(range);
        if (!o.range)
            throw UsageError("--range takes X0:X1,Y0:Y1 of whole numbers, columns and rows counted from 0, and not '" +
                             range + "'");
    }
    // --window excludes --range on both commands that call this function, so no more than one of
    // the two fields of o gets filled. With neither given both stay unset, which stands for the
    // whole grid.
    if (cmd->count("--window")) {
        o.window = cli::parseWindow(window, numbers);
        if (!o.window)
            throw UsageError("--window takes XMIN,YMIN,XMAX,YMAX, four numbers with each minimum below its maximum, "
                             "and not '" + window + "'");
    }
}

}  // namespace

// The work runs in a fixed order: process set-up, registering the commands and their options, the
// parse, turning the texts typed into values, and one call of the command's run function. Mistakes
// in the command line are sought in the two middle stages and end with 2, before a command has
// started. Failures of the command itself end with 1. Keep new checks that need no grid in the
// conversion stage, so that they hold that line.
int main(int argc, char** argv) {
#ifdef _WIN32
    // Grids, JSON and xyz go out and come in byte for byte as on Linux: no LF turned into
    // CR LF on the way out, no CR LF into LF or Ctrl+Z taken as the end on the way in.
    // Standard error stays a text stream for the person reading it.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    // Rasters of the format libraries are read in a process of this program: a library
    // that crashes on a damaged file ends that process, not this one. Its diagnostics are
    // dropped: standard error carries our lines only.
    if (const std::optional<int> readerExit = geo::startRasterReading(argc, argv)) return *readerExit;
    // A file-size limit makes a write fail with an error instead of ending the program,
    // so that the output is cleaned up and the previous file kept. Windows has no such
    // limit: a write past a quota fails with an error there anyway.
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // An interrupted write leaves no half-written file behind, whichever signal ends it. A
    // signal our parent has us ignore (a background job's interrupt) stays ignored.
    geo::removeTemporaryFilesOnSignals();

    CLI::App app{"depthforge-cli: the Depthforge editor's grid work without a window", "depthforge-cli"};
    app.set_version_flag("--version", "depthforge-cli " + geo::programVersion());
    // A minimum of 0 lets a bare call through the parse, so that the last lines of main can answer
    // it with the list of commands. The maximum of 1 guarantees that no two commands are parsed
    // together, on which the shared flags and the chain of calls at the end depend.
    app.require_subcommand(0, 1);
    // This shapes what app.exit prints for a failed parse. CLI11's messages quote what the user
    // typed, so they pass through errorLine like the program's own errors, and both kinds start
    // with the same "error: ".
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        return "error: " + errorLine(e.what()) + '\n';
    });
    app.footer(
        "Numbers are read and written with a decimal point unless --regional-numbers is given. FILE and OUT may be "
        "- for standard input and output. Exit codes: 0 done, 1 failed, 2 wrong command line.\n"
        "See depthforge-cli COMMAND --help, and the manual page depthforge-cli(1).");
    // CLI11 keeps references to the variables given to it and fills them during app.parse. So the
    // options structs and strings from here on live in main itself, and must not move into a
    // narrower scope or a container that relocates them.
    CommonFlags common;

    cli::InfoOptions info;
    CLI::App* infoCmd = app.add_subcommand("info", "Load a raster FILE and print a summary");
    addRasterOptions(infoCmd, info.raster);
    infoCmd->add_flag("--depth-positive", info.raster.choice.fileHoldsDepths,
                      "Raster files GDAL reads hold depths positive down (default: elevations positive up)");
    infoCmd->add_flag("--json", info.json, "One JSON object instead of readable lines");
    addCommonOptions(infoCmd, common);
    infoCmd->footer("Example: the summary of a GeoTIFF as JSON, for a script:\n"
                    "  depthforge-cli info --json survey.tif");

    cli::ExportOptions exp;
    // These stay text during the parse because how a number reads depends on --regional-numbers,
    // which may be typed after them. They are turned into values once the whole command line is
    // known.
    std::string range, window, region;
    std::vector<std::string> operations;
    CLI::App* exportCmd = app.add_subcommand(
        "export", "Load a raster FILE, apply the operations OP in order and write the export range to OUT");
    // This call adds FILE, so with OUT and OP after it the positionals read FILE OUT OP OP ... OP
    // is a vector and takes what is left over; its entries keep the order typed, which is the
    // order in which the operations apply.
    addRasterOptions(exportCmd, exp.raster);
    exportCmd->add_option("OUT", exp.out.file, "Output file; - writes standard output")->required();
    exportCmd->add_option("OP", operations, geo::operationSyntaxList());
    // The pointer is kept because --skip-nodata and --cell-centres, added further down, are tied
    // to this flag. That --xyz and --format do not go together is not declared to CLI11 but tested
    // after the parse.
    CLI::Option* exportXyz = exportCmd->add_flag("--xyz", exp.xyz, "Write xyz points instead of a grid");
    CLI::Option* rangeOpt = exportCmd->add_option(
        "--range", range, "Columns X0 to X1 and rows Y0 to Y1 (row 0 north), whole numbers (default: the whole grid)");
    rangeOpt->type_name("X0:X1,Y0:Y1");
    exportCmd
        ->add_option("--window", window,
                     "The cells a window in map coordinates overlaps, like gdal_translate's -projwin (with a decimal "
                     "comma, separate the numbers by semicolons)")
        ->type_name("XMIN,YMIN,XMAX,YMAX")
        ->excludes(rangeOpt);
    CLI::Option* exportRegion =
        exportCmd->add_option("--region", region, "Edit region in cells, X,Y;X,Y;... (default: the whole grid)")
            ->type_name("POLYGON");
    RegionTexts exportRegionTexts;
    addRegionSourceOptions(exportCmd, exportRegion, exportRegionTexts);
    // One flag serves reading and writing. It is bound to the load choice, and main copies it to
    // the save options after the parse, so that a grid read as depths is not written back with its
    // sign turned.
    exportCmd->add_flag("--depth-positive", exp.raster.choice.fileHoldsDepths,
                        "Raster files GDAL reads and writes hold depths positive down (default: elevations positive "
                        "up)");
    addOutputOptions(exportCmd, exp.out);
    addXyzOptions(exportCmd, exp.out, exportXyz);
    addCommonOptions(exportCmd, common);
    exportCmd->footer("Example: a window of a GeoTIFF, raised by 2 m inside a region, to an ESRI grid with "
                      "centimetres (a .prj goes beside it):\n"
                      "  depthforge-cli export survey.tif part.asc --window 500000,5700000,502000,5702000 "
                      "--region \"0,0;40,0;40,40\" raise:2 --decimals 2");
    exportCmd->add_option("--log-out", exp.logOut,
                          "Also write the edit log of the operations applied to LOG (replay it with apply); FILE "
                          "must be a named file, whose checksum the log keeps")
        ->type_name("LOG");

    // apply.output is the same kind of options as export's, so the range, window and output
    // helpers serve both commands and a replayed grid is written under the same rules.
    cli::ApplyOptions apply;
    std::string applyRange, applyWindow;
    CLI::App* applyCmd = app.add_subcommand(
        "apply", "Replay an edit LOG on FILE, the file it was made on, and write the result to OUT as export writes it");
    // FILE is added by hand instead of through addRasterOptions, which would bring the limits,
    // zone, degrees and band along. Those come from the log here; offering them too would let a
    // replay load the file differently from the session that made the edits.
    applyCmd->add_option("FILE", apply.output.raster.file,
                         "The log's source file: the raster file, or the .shp or xyz file of a vector import; - reads "
                         "standard input")
        ->required();
    applyCmd->add_option("LOG", apply.log, "An edit log saved by the editor or by export --log-out")->required();
    applyCmd->add_option("OUT", apply.output.out.file, "Output file; - writes standard output")->required();
    CLI::Option* applyXyz = applyCmd->add_flag("--xyz", apply.output.xyz, "Write xyz points instead of a grid");
    CLI::Option* applyRangeOpt = applyCmd->add_option(
        "--range", applyRange,
        "Columns X0 to X1 and rows Y0 to Y1 (row 0 north), whole numbers (default: the whole grid)");
    applyRangeOpt->type_name("X0:X1,Y0:Y1");
    applyCmd
        ->add_option("--window", applyWindow,
                     "The cells a window in map coordinates overlaps, like gdal_translate's -projwin (with a decimal "
                     "comma, separate the numbers by semicolons)")
        ->type_name("XMIN,YMIN,XMAX,YMAX")
        ->excludes(applyRangeOpt);
    // The target is a vector, so repeated --survey options add up. Their order carries no meaning
    // for the match, which goes by size and checksum.
    applyCmd
        ->add_option("--survey", apply.surveys,
                     "A survey file of the log's patch steps (repeat for each): matched to the log's surveys by size "
                     "and SHA-256; the paths a log names are never opened")
        ->type_name("FILE");
    addOutputOptions(applyCmd, apply.output.out);
    addXyzOptions(applyCmd, apply.output.out, applyXyz);
    addCommonOptions(applyCmd, common);
    applyCmd->footer(
        "The file is checked against the log (size and SHA-256) and loaded with the log's settings (limits, zone,\n"
        "degrees, decimal separator, band, grid and sign); a log made on another file, a malformed log or one of a\n"
        "newer version is refused and nothing is written. A log with patch steps needs their survey files,\n"
        "given with --survey; a survey missing or differing is refused by name.\n"
        "Example: the edits saved by the editor made again on the survey, as a GeoTIFF:\n"
        "  depthforge-cli apply survey.tif survey-edits.json edited.tif");

    cli::DecimateOptions dec;
    // Kept as text and read by wholeNumber after the parse. That reads "010" as ten, as
    // decimalNumber does for the options CLI11 converts itself.
    std::string factor;
    CLI::App* decimateCmd = app.add_subcommand("decimate", "Load a raster FILE and write its reduced (block-mean) copy");
    addRasterOptions(decimateCmd, dec.raster);
    decimateCmd->add_option("OUT", dec.out.file, "Output file; - writes standard output")->required();
    decimateCmd->add_option("--factor", factor, "Decimation factor, a whole number above 1")
        ->type_name("N")
        ->required();
    decimateCmd->add_flag("--depth-positive", dec.raster.choice.fileHoldsDepths,
                          "Raster files GDAL reads and writes hold depths positive down (default: elevations "
                          "positive up)");
    addOutputOptions(decimateCmd, dec.out);
    addCommonOptions(decimateCmd, common);
    decimateCmd->footer("Example: a quarter-resolution GeoTIFF of a NetCDF grid:\n"
                        "  depthforge-cli decimate gebco.nc --subdataset elevation coarse.tif --factor 4");

    // This command starts from vector data, so it has no RasterOptions. Its zone, degrees and
    // common settings sit in its own struct and are dealt with one by one after the parse, apart
    // from the loops over the raster commands.
    cli::GridVectorOptions grid;
    // The variable starts with the default as text, so the conversion after the parse handles a
    // typed and an untyped target in the same way and no test for the option's presence is needed.
    std::string target = geo::intToText(geo::kDefaultTargetLength);
    CLI::App* gridCmd =
        app.add_subcommand("grid", "Build a grid from a shapefile or an xyz file as the vector import does, write it to OUT");
    gridCmd->add_option("VECTOR", grid.vector,
                        "A .shp file (with its .shx and .dbf) or an xyz text file; - reads xyz from standard input")
        ->required();
    gridCmd->add_option("OUT", grid.out.file, "Output file; - writes standard output")->required();
    gridCmd->add_option("--target", target,
                        "Target x or y length: nodes on the longer side, 2 or more; the same step on both axes, each "
                        "value its cell's centre (the corner written half a cell south-west of the data)")
        ->type_name("N")
        ->default_str(target);
    CLI::Option* fieldOpt = gridCmd->add_option(
        "--field", grid.field, "Shapefile: the numeric attribute field holding the heights (default: the first one)");
    CLI::Option* zOpt = gridCmd->add_flag("--z-from-points", grid.zFromPoints, "Shapefile: take the heights from the points' z");
    // Heights can come from an attribute field or from the points' z, not both. Without this
    // exclusion one of the two would have to win silently.
    fieldOpt->excludes(zOpt);
    // Same chain as for --band, but with 0 allowed: no leading lines to skip is a sensible value,
    // a band 0 is not. "007" is rewritten to "7" before it is checked and stored.
    gridCmd->add_option("--skip-rows", grid.skipRows, "xyz: leading lines to ignore")
        ->transform(decimalNumber())
        ->check(wholeNumberOf(0))
        ->type_name("N")
        ->capture_default_str();
    gridCmd->add_flag("--zxy", grid.zxy, "xyz: the columns are depth, easting, northing");
    gridCmd->add_flag("--flip", grid.flip, "Reverse heights and depths of the imported grid before it is taken over");
    gridCmd->add_option("--zone", grid.zone, "UTM zone as typed in the Options dialog: number and latitude band, e.g. 30U")
        ->type_name("ZONE");
    gridCmd->add_flag("--degrees", grid.degrees,
                      "The vector data's positions are longitude/latitude degrees (the Options dialog's check box): "
                      "with --zone set, the imported grid is re-gridded onto UTM metres of the zone typed");
    CLI::Option* gridXyz = gridCmd->add_flag("--xyz", grid.xyz, "Write xyz points instead of a grid");
    // With no raster to read, the flag is bound directly to the save options. That is why grid is
    // missing from the lines after the parse that copy the sign convention from load to save.
    gridCmd->add_flag("--depth-positive", grid.out.save.fileHoldsDepths,
                      "Raster files GDAL writes hold depths positive down (default: elevations positive up)");
    addOutputOptions(gridCmd, grid.out);
    addXyzOptions(gridCmd, grid.out, gridXyz);
    addCommonOptions(gridCmd, common);
    gridCmd->footer("Example: soundings (easting, northing, depth) to a 1000-node grid as GeoTIFF:\n"
                    "  depthforge-cli grid soundings.xyz bathymetry.tif --target 1000");

    cli::RenderOptions render;
    CLI::App* renderCmd = app.add_subcommand(
        "render",
        "Load a raster FILE and write its depth image to a PNG file, one pixel per cell, in the editor's colours, "
        "with a world file (.pgw) beside it");
    addRasterOptions(renderCmd, render.raster);
    renderCmd->add_option("OUT", render.out, "Output PNG file; - writes standard output (without a world file)")
        ->required();
    renderCmd->add_flag("--scale", render.scale, "Add the depth scale with its labels below the picture");
    renderCmd->add_flag("--depth-positive", render.raster.choice.fileHoldsDepths,
                        "Raster files GDAL reads hold depths positive down (default: elevations positive up)");
    // Both start with the word "specified", a name their parsers have to accept: the texts are
    // parsed even when the options are not typed. The values must be set before
    // capture_default_str below, which copies them into the help.
    std::string colourRange = "specified", palette = "specified";
    renderCmd
        ->add_option("--colour-range", colourRange,
                     "The values the colours span: specified (the editor's rule), data (smallest to greatest value), "
                     "P1,P2% (the values at two percentiles, e.g. 2,98%) or MIN,MAX (metres, depths positive)")
        ->type_name("RANGE")
        ->capture_default_str();
    renderCmd
        ->add_option("--palette", palette,
                     "The colours: specified (the editor's), ocean (light shallows to dark deeps, even in "
                     "lightness), topo-bathy (sea blue and land green to pale, split at 0 m) or grey")
        ->type_name("NAME")
        ->capture_default_str();
    addCommonOptions(renderCmd, common);
    renderCmd->footer("Example: the picture with its depth scale, and depths.pgw to place it in a GIS:\n"
                      "  depthforge-cli render survey.asc depths.png --scale\n"
                      "Colours stretched over the middle 96 % of the depths in the ocean palette:\n"
                      "  depthforge-cli render survey.asc depths.png --scale --colour-range 2,98% --palette ocean");

    cli::ContourOptions contour;
    std::string contourInterval, contourLevels;
    CLI::App* contourCmd = app.add_subcommand(
        "contour",
        "Load a raster FILE and write its isobaths (lines of equal depth, with a depth attribute) to a vector file "
        "through GDAL's contour generator: GeoPackage, shapefile, GeoJSON or DXF");
    addRasterOptions(contourCmd, contour.raster);
    contourCmd->add_option("OUT", contour.out, "Output vector file (" + geo::endingList(geo::FormatRole::isobaths) + ")")->required();
    CLI::Option* intervalOption =
        contourCmd->add_option("--interval", contourInterval, "Metres between isobaths, counted from 0 m")
            ->type_name("M");
    CLI::Option* levelsOption = contourCmd
                                    ->add_option("--levels", contourLevels,
                                                 "Isobaths at these depths only (metres, depths positive, heights "
                                                 "negative), e.g. 5,10,20")
                                    ->type_name("a,b,...");
    // This excludes giving both options but does not demand one of them. The case of neither is
    // caught after the parse, where the message can name the two choices.
    intervalOption->excludes(levelsOption);
    contourCmd->add_option("--format", contour.format,
                           isobathFormatHelp())
        ->type_name("NAME");
    contourCmd->add_flag("--depth-positive", contour.raster.choice.fileHoldsDepths,
                         "Raster files GDAL reads hold depths positive down (default: elevations positive up)");
    addCommonOptions(contourCmd, common);
    contourCmd->footer("Each line carries its depth (metres, positive down) in the attribute \"depth\"; DXF lines "
                       "carry it as their layer name and their height (z = -depth).\n"
                       "Example: isobaths every 5 m of a survey as a GeoPackage:\n"
                       "  depthforge-cli contour survey.asc isobaths.gpkg --interval 5");

    cli::DiffOptions diff;
    std::string diffRegion;
    CLI::App* diffCmd = app.add_subcommand(
        "diff", "Load two raster files A and B on the same cells, print the cut, fill and net volumes of B against A "
                "and, with OUT, write the difference grid B - A");
    // A and B are added before OUT to fix the order of the positionals. A is put into diff.raster
    // directly because its help differs from that of the usual FILE; the load options are then
    // added alone, so there is one set of limits, zone and band for the command.
    diffCmd->add_option("A", diff.raster.file, "The first raster file (before); - reads standard input")->required();
    diffCmd->add_option("B", diff.second, "The second raster file (after), on the same cells as A")->required();
    // OUT is optional here, unlike in the other commands with an OUT: the volumes are a result of
    // their own. When it is "-", standard output belongs to the grid, which is why the report
    // moves to standard error.
    diffCmd->add_option("OUT", diff.out.file,
                        "Write the difference grid B - A as the export writes a grid (depths: positive where B is "
                        "deeper); - writes standard output, and the volumes go to standard error");
    addLoadOptions(diffCmd, diff.raster);
    CLI::Option* diffRegionCells =
        diffCmd->add_option("--region", diffRegion, "Region in cells, X,Y;X,Y;... (default: the whole grid)")
            ->type_name("POLYGON");
    RegionTexts diffRegionTexts;
    addRegionSourceOptions(diffCmd, diffRegionCells, diffRegionTexts);
    diffCmd->add_flag("--depth-positive", diff.raster.choice.fileHoldsDepths,
                      "Raster files GDAL reads and writes hold depths positive down (default: elevations positive "
                      "up)");
    diffCmd->add_flag("--json", diff.json, "One JSON object instead of readable lines");
    addOutputOptions(diffCmd, diff.out);
    addCommonOptions(diffCmd, common);
    diffCmd->footer(
        "Depths are metres positive down: cut is where B is deeper (material removed), fill where it is shallower.\n"
        "Example: the volumes dredged inside a region between two surveys, and the change as a grid:\n"
        "  depthforge-cli diff survey2019.asc survey2023.asc change.asc --region \"20,10;180,10;180,90;20,90\"");

    cli::ProfileOptions profile;
    // --step stays empty unless typed, and profile.step is set only then, so the rule for the
    // default step, the smaller cell side, can be applied where the grid's cells are known.
    std::string profileLine, profileStep;
    CLI::App* profileCmd = app.add_subcommand(
        "profile", "Load a raster FILE and print its depth along a line: distance, x, y, depth (CSV) by bilinear "
                   "sampling between cell centres");
    addRasterOptions(profileCmd, profile.raster);
    profileCmd->add_option("--line", profileLine, "The line in the grid's map coordinates, X,Y;X,Y;... (2 vertices or more)")
        ->type_name("LINE")
        ->required();
    profileCmd->add_option("--step", profileStep, "Metres (map units) between samples; default: the smaller cell side")
        ->type_name("M");
    profileCmd->add_option("--against", profile.against,
                           "A second raster file on the same cells, sampled beside FILE (a last column \"against\")")
        ->type_name("B");
    profileCmd->add_flag("--depth-positive", profile.raster.choice.fileHoldsDepths,
                         "Raster files GDAL reads hold depths positive down (default: elevations positive up)");
    profileCmd->add_flag("--json", profile.json, "One JSON object instead of CSV");
    addCommonOptions(profileCmd, common);
    profileCmd->footer("Depths are metres positive down; a sample within half a cell of the grid's edge, or next to a "
                       "cell without data, has no depth (an empty field, null in JSON). Every vertex is sampled too.\n"
                       "Example: a cross-section every metre across a channel, beside the survey before dredging:\n"
                       "  depthforge-cli profile after.asc --line \"500100,5700020;500100,5700180\" --step 1 "
                       "--against before.asc > section.csv");

    cli::SpikesOptions spikes;
    // No default_str and no preset text: the threshold in spikes is overwritten only when the
    // option was typed, so the default of 5 named in the help has to match the one held in the
    // options struct.
    std::string spikeThreshold;
    CLI::App* spikesCmd = app.add_subcommand(
        "spikes", "Load a raster FILE and list its spikes: cells that stand out from their neighbourhood (CSV: "
                  "column, row, x, y, depth, expected depth)");
    addRasterOptions(spikesCmd, spikes.raster);
    spikesCmd->add_option("--threshold", spikeThreshold,
                          "How far a cell must stand out, in times the local spread of its neighbours, 1 to 1000 "
                          "(default: 5)")
        ->type_name("K");
    spikesCmd->add_flag("--depth-positive", spikes.raster.choice.fileHoldsDepths,
                        "Raster files GDAL reads hold depths positive down (default: elevations positive up)");
    spikesCmd->add_flag("--json", spikes.json, "One JSON object instead of CSV");
    addCommonOptions(spikesCmd, common);
    spikesCmd->footer(
        "A cell is a suspect when it differs from what its neighbours within 2 cells say (a quadratic surface fitted to them, "
        "moved by the median of their residuals) by more than K times their spread (1.4826 times the median absolute "
        "deviation of the residuals, at least 0.05 m). Depths are metres positive down; x and y are the cells' "
        "centres (left out for a grid without a place in map coordinates). Remove the suspects with export's "
        "despike:K, then fill the holes with fill.\n"
        "Example: list the suspects, then remove and fill them:\n"
        "  depthforge-cli spikes survey.tif\n"
        "  depthforge-cli export survey.tif cleaned.tif despike fill");

    cli::ChannelOptions channel;
    // The measures are read as text for the sake of the regional number format. Width, depth,
    // slope and overdepth are required, so they can be converted without asking whether they were
    // typed; --sections is optional and is asked about.
    std::string centreline, channelWidth, channelDepth, channelSlope, channelOverdepth, channelSections;
    CLI::App* channelCmd = app.add_subcommand(
        "channel", "Load a raster FILE, dredge a channel by design into it (lowering the cells above the design "
                   "surface onto it), print its volumes and write the grid to OUT as export writes it");
    addRasterOptions(channelCmd, channel.output.raster);
    channelCmd->add_option("OUT", channel.output.out.file, "Output file; - writes standard output")->required();
    // The two sources of the centreline exclude each other, but neither is marked as required,
    // because CLI11 would then demand that very one. The conversion stage insists on one of them.
    std::string centrelineFile;
    CLI::Option* centrelineOption =
        channelCmd->add_option("--centreline", centreline, "The centreline in the grid's map coordinates, X,Y;X,Y;...")
            ->type_name("LINE");
    channelCmd
        ->add_option("--centreline-file", centrelineFile,
                     "The centreline from a line of a vector file OGR reads (shapefile, GeoPackage, GeoJSON, KML, ...) "
                     "or a CSV of x,y, transformed to the grid's system; :FEATURE chooses a line by number or name "
                     "where the file holds several")
        ->type_name("FILE[:FEATURE]")
        ->excludes(centrelineOption);
    channelCmd->add_option("--width", channelWidth, "Bottom width in metres")->type_name("W")->required();
    channelCmd->add_option("--depth", channelDepth, "Design depth in metres, positive down")->type_name("D")->required();
    channelCmd->add_option("--slope", channelSlope, "Side slopes 1 : N, N metres across for each metre up (0: vertical)")
        ->type_name("N")
        ->required();
    channelCmd->add_option("--overdepth", channelOverdepth,
                           "Allowed overdepth below the design surface in metres (measured, not dredged)")
        ->type_name("O")
        ->required();
    channelCmd->add_option("--sections", channelSections,
                           "Metres between cross-sections along the centreline: the volumes per section, by the cells "
                           "and by average end areas")
        ->type_name("M");
    channelCmd->add_flag("--json", channel.json, "The volumes as one JSON object instead of readable lines");
    channelCmd->add_flag("--depth-positive", channel.output.raster.choice.fileHoldsDepths,
                         "Raster files GDAL reads and writes hold depths positive down (default: elevations positive "
                         "up)");
    channelCmd->add_option("--log-out", channel.output.logOut,
                           "Also write the edit log of the channel to LOG (replay it with apply); FILE must be a named "
                           "file")
        ->type_name("LOG");
    addOutputOptions(channelCmd, channel.output.out);
    addCommonOptions(channelCmd, common);
    channelCmd->footer(
        "The channel ends square at the centreline's ends; its side slopes rise from the bottom until they meet the "
        "bed. Cells are lowered, never raised. Volumes: above the design depth (what the edit removes) and within "
        "the overdepth allowance below it; cells left untouched are those of the bottom width already at the design "
        "depth or deeper.\n"
        "Example: a 40 m channel dredged to 12 m with slopes 1:3 and 0.5 m overdepth, volumes every 50 m:\n"
        "  depthforge-cli channel survey.asc dredged.asc --centreline \"500000,5700100;502000,5700100\" --width 40 "
        "--depth 12 --slope 3 --overdepth 0.5 --sections 50\n"
        "The same along the line named \"fairway\" of a KML in longitude and latitude:\n"
        "  depthforge-cli channel survey.asc dredged.asc --centreline-file route.kml:fairway --width 40 --depth 12 "
        "--slope 3 --overdepth 0.5 --sections 50");

    cli::PatchCommandOptions patch;
    // The three roles share one positional vector because the surveys in the middle vary in
    // number: a positional vector of their own would leave no clear place for OUT at the end. They
    // are taken apart after the parse.
    std::vector<std::string> patchFiles;
    std::string patchPriorities, patchResampling = "bilinear", patchDepths, patchBlend = "none", patchBlendWidth,
                patchRegion;
    RegionTexts patchRegionTexts;
    CLI::App* patchCmd = app.add_subcommand(
        "patch", "Resample SURVEY files onto the cells of the BASE grid through GDAL's warper, lay them over it by "
                 "priority where they have data, blend their edges, print what each did and write the grid to OUT as "
                 "export writes it");
    // The minimum of 3 is what the splitting later depends on: a base, at least one survey and an
    // output. With -1 the number has no fixed upper end. Lowering the minimum would let the front
    // and the back be the same argument.
    patchCmd->add_option("BASE SURVEY... OUT", patchFiles,
                         "The base grid, then one or more surveys (any raster GDAL reads, or a text grid with its "
                         ".prj; each in its own coordinate system), then the output file (- writes standard output)")
        ->required()
        ->expected(3, -1);
    addLoadOptions(patchCmd, patch.output.raster);
    patchCmd->add_option("--priority", patchPriorities,
                         "The surveys' priorities, one whole number each in the order given: higher over lower, equal "
                         "ones later over earlier (default: later over earlier)")
        ->type_name("P,P,...");
    patchCmd->add_option("--resampling", patchResampling,
                         "How the warper brings the surveys onto the base's cells: nearest, bilinear, cubic, or average "
                         "(for surveys finer than the base)")
        ->type_name("METHOD")
        ->capture_default_str();
    patchCmd->add_option("--depth-limits", patchDepths,
                         "Only survey depths from SHALLOW to DEEP metres (positive down, both included) are laid; "
                         "either may be left out (\"5:\" from 5 m down)")
        ->type_name("SHALLOW:DEEP");
    patchCmd->add_option("--blend", patchBlend,
                         "How each survey's edge is blended into the cells of lower priority around it: none, feather "
                         "(the change at the edge tapered to zero over the width) or remove-restore (the difference "
                         "survey - base gridded across the width and tapered to zero)")
        ->type_name("HOW")
        ->capture_default_str();
    patchCmd->add_option("--blend-width", patchBlendWidth, "The blend's width in cells beyond the survey's edge")
        ->type_name("N");
    CLI::Option* patchRegionOpt =
        patchCmd->add_option("--region", patchRegion, "Patch only inside this region of cells, X,Y;X,Y;... (X column, "
                                                      "Y row); default: the whole grid")
            ->type_name("POLYGON");
    // The region in cells goes to patchRegion, the other two forms to patchRegionTexts, and the
    // three exclude one another as in export and diff.
    addRegionSourceOptions(patchCmd, patchRegionOpt, patchRegionTexts);
    patchCmd->add_option("--source-map", patch.sourceMap,
                         "Also write where each cell came from to FILE, a grid on the base's cells: 0 the base, k the "
                         "k-th survey, no data where the grid has none (format by its ending or --format); band: as "
                         "OUT's second band, described \"patch source\" (OUT a raster GDAL writes, such as GeoTIFF), "
                         "which info reports")
        ->type_name("FILE");
    patchCmd->add_flag("--json", patch.json, "The report as one JSON object instead of readable lines");
    patchCmd->add_flag("--depth-positive", patch.output.raster.choice.fileHoldsDepths,
                       "Raster files GDAL reads and writes hold depths positive down (default: elevations positive up)");
    patchCmd->add_option("--log-out", patch.output.logOut,
                         "Also write the edit log of the patch to LOG (replay it with apply BASE LOG OUT --survey "
                         "SURVEY ...); BASE must be a named file")
        ->type_name("LOG");
    addOutputOptions(patchCmd, patch.output.out);
    addCommonOptions(patchCmd, common);
    patchCmd->footer(
        "Each survey is read in its own coordinate system and resampled onto the base's cells; its cells keep its "
        "values exactly. A blend changes only cells of lower priority than the survey (the base or lower surveys), "
        "never a higher survey's. The report gives, per survey, the cells laid and blended and the largest step "
        "across its edge before and after blending. Gaps left between surveys are holes: fill them with export's "
        "fill op.\n"
        "Example: a harbour re-survey over the base, feathered over 10 cells, with the source map:\n"
        "  depthforge-cli patch base.tif harbour-2026.tif patched.tif --blend feather --blend-width 10 "
        "--source-map sources.tif");

    try {
        // During this call the bound variables are filled and the requirements, exclusions and
        // validators are enforced. --help and --version also leave by way of a ParseError, so the
        // catch below handles more than mistakes.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the help, the version or the error message and returns CLI11's own code.
        // That is 0 for help and version; the library's various other codes are all folded into 2,
        // so a script has one number to test for a wrong command line.
        return app.exit(e) == 0 ? 0 : 2;
    }

    // Numbers: a decimal point whatever the locale, as GDAL and GMT read and write them,
    // so that a script's output does not depend on where it runs.
    const cli::CommonOptions shared{common.regionalNumbers ? geo::numberFormatFromEnvironment() : geo::NumberFormat{},
                                    common.quiet};
    // From here on numbers is the format in which typed texts are read. It must not be taken
    // before the parse, when --regional-numbers has not been seen yet.
    const geo::NumberFormat numbers = shared.numbers;
    // The shared settings are copied into the options of each raster command, parsed or not, which
    // costs nothing and saves a test per command. A new command with RasterOptions has to be added
    // to this list, or it would run with the default format and ignore --quiet.
    for (cli::RasterOptions* raster : {&info.raster, &exp.raster, &dec.raster, &render.raster, &diff.raster,
                                       &apply.output.raster, &contour.raster, &profile.raster, &channel.output.raster,
                                       &spikes.raster, &patch.output.raster})
        raster->common = shared;
    grid.common = shared;
    // The files read and written hold the same sign convention.
    exp.out.save.fileHoldsDepths = exp.raster.choice.fileHoldsDepths;
    // The copy is made after the parse, when the flag has its final value, and for the commands
    // that read a raster and write a grid. info, render, contour, profile and spikes write no such
    // grid and have nothing to copy; apply offers no flag, as its sign comes from the log.
    dec.out.save.fileHoldsDepths = dec.raster.choice.fileHoldsDepths;
    diff.out.save.fileHoldsDepths = diff.raster.choice.fileHoldsDepths;
    channel.output.out.save.fileHoldsDepths = channel.output.raster.choice.fileHoldsDepths;
    patch.output.out.save.fileHoldsDepths = patch.output.raster.choice.fileHoldsDepths;

    // In this block the texts typed become values. Parsers of other sources throw their own
    // exception types, so the calls are wrapped where they stand and rethrown as UsageError; the
    // catch at the end knows that type alone.
    try {
        // Each command is paired with its options so that only the one typed gets its limits and
        // zone read. apply is left out because it takes these from the log, and grid because it
        // has no RasterOptions and tests its zone itself.
        for (const auto& [cmd, raster] : {std::pair{infoCmd, &info.raster}, std::pair{exportCmd, &exp.raster},
                                          std::pair{decimateCmd, &dec.raster}, std::pair{renderCmd, &render.raster},
                                          std::pair{contourCmd, &contour.raster},
                                          std::pair{diffCmd, &diff.raster}, std::pair{profileCmd, &profile.raster},
                                          std::pair{channelCmd, &channel.output.raster},
                                          std::pair{spikesCmd, &spikes.raster},
                                          std::pair{patchCmd, &patch.output.raster}})
            if (cmd->parsed()) readLoadOptions(*raster, numbers);
        if (renderCmd->parsed()) {
            std::optional<geo::ColourRange> range;
            try {
                // parseColourRange reports a bad text by throwing, while parsePalette further down
                // returns an empty optional, so the two need different handling for the same
                // result. The try covers the first call only, and range is set once it is past.
                range = geo::parseColourRange(colourRange);
            } catch (const geo::Refusal& e) {
                throw UsageError(e.what());
            }
            // The cells in view are the window's; a file has no view.
            if (range->kind == geo::ColourRangeKind::view)
                throw UsageError("Colour range \"view\" follows the window's view; use data, P1,P2% or MIN,MAX");
            // The palette is looked up even when the option is absent, in which case the text is
            // still "specified".
            const std::optional<geo::Palette> chosen = geo::parsePalette(palette);
            if (!chosen)
                throw UsageError("Palette \"" + palette + "\" is not specified, ocean, topo-bathy or grey");
            // Both choices are stored together once each has been accepted, so render.colours does
            // not end up half set.
            render.colours = {*range, *chosen};
        }
        // Standard input can be read once. With "-" for both, the second grid would find the
        // stream already used up, so the pair is refused here, before the first one is loaded.
        if (diffCmd->parsed() && geo::isStandardStream(diff.raster.file) && geo::isStandardStream(diff.second))
            throw UsageError("Only one of A and B can be read from standard input (-)");
        if (exportCmd->parsed()) {
            // An untyped --format is an empty text, so no count is needed. Naming a raster format
            // for a text of points cannot be honoured; refusing it avoids a file of another kind
            // than the one asked for.
            if (exp.xyz && !exp.out.save.format.empty())
                throw UsageError("--format writes a grid; --xyz writes points as text: give one of them");
            // The operations are parsed in the order typed and before the raster is loaded, so a
            // slip in the last one shows at once and not after the earlier ones have run. The
            // first that cannot be read ends the loop.
            for (const std::string& op : operations) {
                try {
                    exp.operations.push_back(geo::parseOperation(op, numbers));
                } catch (const std::exception& e) {
                    throw UsageError(e.what());
                }
            }
            // A flag goes with the region, so the command can tell a region given from none
            // without looking at the polygon. It is set only after the parser succeeded.
            if (exportCmd->count("--region")) {
                try {
                    exp.region = cli::parseRegion(region);
                } catch (const std::exception& e) {
                    throw UsageError(e.what());
                }
                exp.hasRegion = true;
            }
            // CLI11 has made sure that this and --region are not both given, so either hasRegion
            // is set, or the source is, or the edit covers the whole grid.
            exp.regionSource = readRegionSource(exportCmd, exportRegionTexts, numbers);
            readRangeOptions(exportCmd, range, window, numbers, exp);
            if (!exp.logOut.empty()) {
                // The log names its source by checksum, which a stream read once cannot give.
                if (geo::isStandardStream(exp.raster.file))
                    throw UsageError("--log-out needs FILE named, not read from standard input (-): the log keeps "
                                     "the file's checksum for apply");
                // Two outputs on one stream would run into each other, and neither the grid nor
                // the log could be read from the result. Standard output is allowed for one of
                // them.
                if (geo::isStandardStream(exp.logOut) && geo::isStandardStream(exp.out.file))
                    throw UsageError("Only one of OUT and --log-out can be standard output (-)");
            }
        }
        // No region and no operations are read for apply, since the log brings its own. What
        // remains for the command line is how the result is written: kind, format, range and
        // window.
        if (applyCmd->parsed()) {
            if (apply.output.xyz && !apply.output.out.save.format.empty())
                throw UsageError("--format writes a grid; --xyz writes points as text: give one of them");
            readRangeOptions(applyCmd, applyRange, applyWindow, numbers, apply.output);
        }
        // The least value is 2, because a factor of 1 would average blocks of one cell and give
        // back the grid unchanged.
        if (decimateCmd->parsed()) dec.factor = wholeNumber("--factor", factor, 2, "a whole number above 1");
        if (gridCmd->parsed()) {
            if (grid.xyz && !grid.out.save.format.empty())
                throw UsageError("--format writes a grid; --xyz writes points as text: give one of them");
            // An untyped target passes through here too, holding the default set before the parse.
            // Two nodes are the least that have a step between them.
            grid.target = wholeNumber("--target", target, 2, "a whole number of 2 or more");
            // The zone is tested here because grid takes no part in the loop over the raster
            // commands. The text itself is left in grid.zone as typed.
            if (isInvalidZone(grid.zone))
                throw UsageError("--zone: " + geo::Utm::invalidZoneMessage(grid.zone));
        }
        if (contourCmd->parsed()) {
            // The exclusion declared above rules out both, and this rules out neither, so exactly
            // one of the two is given from here on. The branches below and the prefix of the error
            // message build on it.
            if (!intervalOption->count() && !levelsOption->count())
                throw UsageError("contour needs --interval M or --levels a,b,...");
            try {
                // One of two fields is filled: the list of depths for --levels, the spacing for
                // --interval. The other keeps its initial value.
                if (levelsOption->count()) {
                    contour.levels.levels = geo::parseContourLevels(contourLevels, numbers);
                    // A list that was read without an error may still hold no depth, and would
                    // lead to a vector file without lines. This is a UsageError already complete
                    // with its option's name.
                    if (contour.levels.levels.empty()) throw UsageError("--levels: no depth given");
                } else {
                    contour.levels.interval = geo::textToFloat(contourInterval, numbers);
                }
                // Rules that concern the values and not their spelling are checked in one place
                // for both forms. The call stands inside the try so that its message also gets the
                // name of the option in use.
                geo::checkContourLevels(contour.levels);
            } catch (const UsageError&) {
                // UsageError derives from std::runtime_error, so the handler below would catch it
                // too and put the name in front again: "--levels: --levels: no depth given".
                // Passing it on unchanged first prevents that, and the order of the two handlers
                // matters.
                throw;
            } catch (const std::exception& e) {
                throw UsageError(std::string(levelsOption->count() ? "--levels: " : "--interval: ") + e.what());
            }
        }
        // The region limits the cells whose volumes are counted. It is read as in export, with the
        // flag set after success.
        if (diffCmd->parsed() && diffCmd->count("--region")) {
            try {
                diff.region = cli::parseRegion(diffRegion);
            } catch (const std::exception& e) {
                throw UsageError(e.what());
            }
            diff.hasRegion = true;
        }
        if (diffCmd->parsed()) diff.regionSource = readRegionSource(diffCmd, diffRegionTexts, numbers);
        if (profileCmd->parsed()) {
            try {
                // The parser takes the number format, since with a decimal comma the comma can no
                // longer separate x from y. The least number of vertices is left to it as well.
                profile.line = geo::parseMapLine(profileLine, numbers);
            } catch (const std::exception& e) {
                throw UsageError(std::string("--line: ") + e.what());
            }
            // The step has to be above 0; the last argument makes the bound exclusive. "--step
            // 0,5" is read as half a metre only with --regional-numbers and a locale that uses a
            // decimal comma.
            if (profileCmd->count("--step")) profile.step = metresOption("--step", profileStep, numbers, 0.0, true);
            // As with the two files of diff, the stream can supply one grid. The test covers
            // --against as well, which is a second raster although it is an option and not a
            // positional.
            if (geo::isStandardStream(profile.raster.file) && geo::isStandardStream(profile.against))
                throw UsageError("Only one of FILE and --against can be read from standard input (-)");
        }
        if (spikesCmd->parsed() && spikesCmd->count("--threshold")) {
            double k = 0;
            // The range is written as a negated "inside", so a value that is not a number is
            // refused too: its comparisons are false, and the negation makes the condition true.
            // Infinity fails at the upper bound, which is why no separate test for finite numbers
            // is needed. 1 and 1000 themselves are accepted.
            if (!geo::isNumeric(spikeThreshold, numbers) ||
                !geo::tryTextToFloat(geo::trimmed(spikeThreshold), numbers, k) || !(k >= 1 && k <= 1000))
                throw UsageError("--threshold takes a number from 1 to 1000, not '" + spikeThreshold + "'");
            spikes.threshold = k;
        }
        if (channelCmd->parsed()) {
            // Three cases: a file, neither option, or coordinates typed. The file's name is only
            // split from its feature here, so channel.centreline stays empty in that case and the
            // line is still to be read from the file.
            if (channelCmd->count("--centreline-file")) {
                std::tie(channel.centrelineFile, channel.centrelineFeature) = geo::regionFileAndFeature(centrelineFile);
            } else if (!channelCmd->count("--centreline")) {
                throw UsageError("channel needs its centreline: --centreline or --centreline-file");
            } else {
                try {
                    channel.centreline = geo::parseMapLine(centreline, numbers);
                } catch (const std::exception& e) {
                    throw UsageError(std::string("--centreline: ") + e.what());
                }
            }
            channel.design.bottomWidth = metresOption("--width", channelWidth, numbers, 0.0, true);
            // The depth has no lower bound: it is positive down, so a negative value names a level
            // above 0 m and is legitimate. Width needs to be above 0, since a channel without a
            // bottom has no cells to lower to the design depth.
            channel.design.depth = metresOption("--depth", channelDepth, numbers);
            // The slope is a ratio and not a length, so metresOption with its "number of metres"
            // would word the error wrongly; the same tests are spelled out here. 0 is accepted and
            // means vertical sides, 3 means three metres across for each metre up.
            double slope = 0;
            if (!geo::isNumeric(channelSlope, numbers) ||
                !geo::tryTextToFloat(geo::trimmed(channelSlope), numbers, slope) || !std::isfinite(slope) || slope < 0)
                throw UsageError("--slope takes N of the slope 1 : N, a number of 0 or more, not '" + channelSlope + "'");
            channel.design.slope = slope;
            // Overdepth may be 0, hence the bound without the exclusive flag. --sections below
            // must be above 0, as it is a distance to step along the centreline, and stays unset
            // when it was not typed.
            channel.design.overdepth = metresOption("--overdepth", channelOverdepth, numbers, 0.0);
            if (channelCmd->count("--sections"))
                channel.sections = metresOption("--sections", channelSections, numbers, 0.0, true);
            if (channel.output.xyz && !channel.output.out.save.format.empty())
                throw UsageError("--format writes a grid; --xyz writes points as text: give one of them");
            // The log ties itself to the source file by checksum, so that apply can tell whether
            // it has the same file in front of it. Data from standard input has no file to come
            // back to.
            if (!channel.output.logOut.empty() && geo::isStandardStream(channel.output.raster.file))
                throw UsageError("--log-out needs FILE named, not read from standard input (-): the log keeps the "
                                 "file's checksum for apply");
        }
        if (patchCmd->parsed()) {
            // The vector is split by position. For "base.tif a.tif b.tif out.tif" the base is
            // base.tif, the output is out.tif and the surveys are a.tif and b.tif in that order.
            // The minimum of three arguments guarantees that the front and back exist, differ in
            // position and leave at least one survey between them.
            patch.output.raster.file = patchFiles.front();
            patch.output.out.file = patchFiles.back();
            patch.surveys.assign(patchFiles.begin() + 1, patchFiles.end() - 1);
            if (patchCmd->count("--priority")) {
                // The list is split at commas and each piece is read as a whole number, negative
                // ones included, so a survey can be put below the others without renumbering them.
                // The bound excludes just the smallest int. Without the option the vector stays
                // empty, which stands for the rule that later surveys lie over earlier ones.
                for (const std::string& p : geo::splitFields(patchPriorities, ','))
                    patch.priorities.push_back(wholeNumber("--priority", p, std::numeric_limits<int>::min() + 1,
                                                           "whole numbers, one per survey"));
                // Priorities and surveys are matched by position, so a list of another length
                // could not be assigned without guessing. "1,2" for three surveys is refused, with
                // both counts in the message.
                if (patch.priorities.size() != patch.surveys.size())
                    throw UsageError("--priority gives " + std::to_string(patch.priorities.size()) +
                                     " priorities for " + std::to_string(patch.surveys.size()) +
                                     " surveys: give one per survey, in the order of the surveys");
            }
            // The name is looked up whether typed or not; the presets "bilinear" and "none" have
            // to be names the two look-ups know.
            const std::optional<geo::PatchResampling> resampling = geo::resamplingOfName(patchResampling);
            if (!resampling)
                throw UsageError("--resampling takes nearest, bilinear, cubic or average, not '" + patchResampling + "'");
            patch.patch.resampling = *resampling;
            const std::optional<geo::PatchBlend> blend = geo::blendOfName(patchBlend);
            if (!blend) throw UsageError("--blend takes none, feather or remove-restore, not '" + patchBlend + "'");
            patch.patch.blend = *blend;
            // The width and the kind of blend depend on each other in both directions. A blend
            // without a width has no extent to work on, and a width without a blend would be
            // ignored, so both are refused instead of guessing what was meant.
            if (*blend != geo::PatchBlend::none) {
                if (!patchCmd->count("--blend-width")) throw UsageError("--blend " + patchBlend + " needs --blend-width N");
                // wholeNumber knows a lower bound only, so the upper one is tested in the next
                // statement. The message names the full range in both places: "0" fails in this
                // call, "100001" in the one after it.
                patch.patch.blendWidth = wholeNumber("--blend-width", patchBlendWidth, 1, "a whole number of cells of 1 to 100000");
                if (patch.patch.blendWidth > 100000)
                    throw UsageError("--blend-width takes a whole number of cells of 1 to 100000, not '" + patchBlendWidth + "'");
            } else if (patchCmd->count("--blend-width")) {
                throw UsageError("--blend-width needs --blend feather or --blend remove-restore");
            }
            if (patchCmd->count("--depth-limits")) {
                // The text is cut at the first colon. "5:20" gives 5 and 20, "5:" leaves the deep
                // side empty and ":20" the shallow side. A single number without a colon is
                // refused, because it does not say which of the two limits it is.
                const std::size_t colon = patchDepths.find(':');
                if (colon == std::string::npos)
                    throw UsageError("--depth-limits takes SHALLOW:DEEP in metres, either may be left out, not '" +
                                     patchDepths + "'");
                const std::string shallow = patchDepths.substr(0, colon), deep = patchDepths.substr(colon + 1);
                // An empty side is skipped and its optional stays unset, meaning no limit on that
                // side, which differs from a limit of 0 m. A side that holds text must be a full
                // number of metres.
                if (!geo::trimmed(shallow).empty()) patch.patch.shallowest = metresOption("--depth-limits", shallow, numbers);
                if (!geo::trimmed(deep).empty()) patch.patch.deepest = metresOption("--depth-limits", deep, numbers);
                // The order can be compared only when both limits are there. Depths count positive
                // down, so the shallow limit is the smaller number: "5:20" passes and "20:5" is
                // refused. Equal limits pass, as both ends belong to the range.
                if (patch.patch.shallowest && patch.patch.deepest && *patch.patch.shallowest > *patch.patch.deepest)
                    throw UsageError("--depth-limits: the shallow limit must not be below the deep one, not '" +
                                     patchDepths + "'");
            }
            // The region goes into patch.output, next to its source, because the patch shares the
            // options of export for whatever concerns the grid and its output.
            if (patchCmd->count("--region")) {
                try {
                    patch.output.region = cli::parseRegion(patchRegion);
                } catch (const std::exception& e) {
                    throw UsageError(e.what());
                }
                patch.output.hasRegion = true;
            }
            patch.output.regionSource = readRegionSource(patchCmd, patchRegionTexts, numbers);
            if (!patch.output.logOut.empty() && geo::isStandardStream(patch.output.raster.file))
                throw UsageError("--log-out needs BASE named, not read from standard input (-): the log keeps the "
                                 "file's checksum for apply");
            readLoadOptions(patch.output.raster, numbers);
        }
    } catch (const UsageError& e) {
        // The message can hold text as typed, of whatever length and content, so it goes through
        // errorLine. Nothing has been run at this point, so there is nothing to clean up.
        std::cerr << "error: " << errorLine(e.what()) << '\n';
        return 2;
    }

    try {
        // No more than one command can have been parsed, so the order of these tests does not
        // matter. What the run function returns is the exit code of the program. A command added
        // above needs a line here too, or it would parse and then end in the message that a
        // command is required.
        if (infoCmd->parsed()) return cli::runInfo(info);
        if (exportCmd->parsed()) return cli::runExport(exp);
        if (applyCmd->parsed()) return cli::runApply(apply);
        if (decimateCmd->parsed()) return cli::runDecimate(dec);
        if (gridCmd->parsed()) return cli::runGrid(grid);
        if (renderCmd->parsed()) return cli::runRender(render);
        if (contourCmd->parsed()) return cli::runContour(contour);
        if (diffCmd->parsed()) return cli::runDiff(diff);
        if (profileCmd->parsed()) return cli::runProfile(profile);
        if (spikesCmd->parsed()) return cli::runSpikes(spikes);
        if (channelCmd->parsed()) return cli::runChannel(channel);
        if (patchCmd->parsed()) return cli::runPatch(patch);
    } catch (const geo::OutOfMemory& e) {
        // The handlers go from the particular to the general. std::bad_alloc derives from
        // std::exception, so it has to stand before the last handler to get its own message; this
        // one comes first and prints the text the exception brings along.
        std::cerr << "error: " << errorLine(e.what()) << '\n';
        return 1;
    } catch (const std::bad_alloc&) {
        // Memory ran out where the size asked for is not known: say how much was taken.
        std::cerr << "error: " << geo::outOfMemoryMessage() << '\n';
        return 1;
    } catch (const std::exception& e) {
        // Failures of a running command arrive here and end with 1, which lets a script tell them
        // from a wrong command line. The text passes through withStandardInputNamed before
        // errorLine escapes and shortens it, so the cut applies to the final wording.
        std::cerr << "error: " << errorLine(cli::withStandardInputNamed(e.what())) << '\n';
        return 1;
    }
    // Neither a command nor --help/--version: the command line is wrong.
    std::cerr << "error: A command is required: info, export, apply, decimate, grid, render, contour, diff, profile, "
                 "channel, spikes or patch (see --help)\n";
    return 2;
}
