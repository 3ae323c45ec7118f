#pragma once
// What every depthforge-cli command shares: the raster load with its common options,
// warnings on standard error, progress on a terminal, numbers as text.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dataSet.h"
#include "dataSetFiles.h"
#include "messages.h"
#include "numberText.h"
#include "progress.h"
#include "rasterLoader.h"

namespace cli {

// A failure of the command that only the CLI knows (the core's failures are its own
// exceptions): printed as "error: TEXT", exit code 1.
struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What every command shares: how numbers are read and written (a decimal point, or the
// user's regional format with --regional-numbers), and --quiet.
struct CommonOptions {
    geo::NumberFormat numbers;
    bool quiet = false;  // no warnings and no progress on standard error
};

// The options of every command that loads a raster FILE, as typed; main has checked the
// numbers and the zone.
struct RasterOptions {
    std::string file;  // "-": standard input, copied to a scratch file first
    std::string maxDepth = geo::intToText(geo::kDefaultImportLimit);
    std::string maxHeight = geo::intToText(geo::kDefaultImportLimit);
    std::string zone;        // as typed in the Options dialog
    bool degrees = false;    // header positions and steps are degrees
    // The typed limits, zone and degrees as values (main reads them once, checking them).
    geo::ImportLimits limits;
    geo::LocationChoice location;
    bool force = false;      // load a file that does not look like plain text
    geo::RasterChoice choice;  // band, grid and sign of a raster GDAL reads
    CommonOptions common;
};

// The options of every command that writes a grid file.
struct OutputOptions {
    std::string file;  // "-": standard output
    geo::GridSaveOptions save;
};

// Prints each message as "warning: TEXT" when it arises (unless quiet) and keeps it.
class WarningPrinter : public geo::Messages {
public:
    explicit WarningPrinter(bool quiet = false) : quiet_(quiet) {}
    void information(const std::string& text) override;
    std::vector<std::string> texts;

private:
    bool quiet_;
};

// Progress as one line on standard error, only when that is a terminal and not quiet:
// the label and the share done, or the count done while the total is not known.
class TerminalProgress : public geo::Progress {
public:
    explicit TerminalProgress(std::string label, bool quiet = false);
    ~TerminalProgress() override;
    void report(std::int64_t done, std::int64_t total, std::string_view text = {}) override;
    void end() override;

private:
    std::string label_;
    bool enabled_ = false;
    bool shown_ = false;
    std::string drawn_;
};

// A raster loaded by a command: the data set and what the load found.
struct LoadedRaster {
    geo::DataSet data;
    geo::RasterLoadResult load;
};

// The editor's "Import raster file" on the options, in every format this build reads:
// for a text file the plain-text test (an error unless forced), the zone and degrees
// choice, then the load. Warnings are printed as they arise and collected in `warnings`.
// A FILE of "-" is read from standard input.
void loadRaster(const RasterOptions& options, LoadedRaster& raster, WarningPrinter& warnings);

// Standard input copied to a scratch file, which readers that map or seek can open; the
// file goes when this does (and on a signal that ends the program, with the writers'
// new files: geo::removeTemporaryFiles).
class StandardInputCopy {
public:
    StandardInputCopy();
    ~StandardInputCopy();
    StandardInputCopy(const StandardInputCopy&) = delete;
    StandardInputCopy& operator=(const StandardInputCopy&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
// The path a command reads for FILE: the scratch copy of standard input for "-" (made
// on first use, once per run), FILE itself otherwise.
std::string readablePath(const std::string& file);
// The scratch copy's path in a message, put back as "-" (standard input).
std::string withStandardInputNamed(std::string text);

// A file a command reads or writes, by the name of its argument ("FILE", "--log-out").
struct NamedFile {
    std::string role;
    std::string path;
};
// No output may be an input, nor two outputs one file: CommandError naming both, before
// any work. Standard streams ("-") and empty names are left out.
void requireOutputsApart(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs);

// The shortest text that reads back as the same float, in the given number format.
std::string floatText(float v, geo::NumberFormat format);
// The refusal of --degrees for a file whose own coordinate system is projected.
std::string degreesRefusal(const std::string& file, const std::string& note);
// A header position or step: the shortest text of its double.
std::string positionText(double v, geo::NumberFormat format);

}  // namespace cli
