#pragma once
// What every depthforge-cli command shares: the raster load with its common options,
// warnings on standard error, progress on a terminal, numbers as text.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dataSet.h"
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

// The options of every command that loads a raster FILE, as typed.
struct RasterOptions {
    std::string file;
    // The editor's edit texts: a non-number means the default.
    std::string maxDepth = geo::intToText(geo::kDefaultImportLimit);
    std::string maxHeight = geo::intToText(geo::kDefaultImportLimit);
    std::string zone;                 // as typed in the Options dialog; invalid: no zone
    bool degrees = false;             // header positions and steps are degrees
    bool force = false;               // load a file that does not look like plain text
    geo::NumberFormat numbers;        // how numbers are read and written
};

// Prints each message as "warning: TEXT" when it arises and keeps it.
class WarningPrinter : public geo::Messages {
public:
    void information(const std::string& text) override;
    std::vector<std::string> texts;
};

// Progress as one line on standard error, only when that is a terminal: the label and
// the share done, or the count done while the total is not known.
class TerminalProgress : public geo::Progress {
public:
    explicit TerminalProgress(std::string label);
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

// The editor's "Import raster file" on the options: the plain-text test (an error
// unless forced), the zone and degrees choice, then the load. Warnings are printed as
// they arise and collected in `warnings`.
void loadRaster(const RasterOptions& options, LoadedRaster& raster, WarningPrinter& warnings);

// The shortest text that reads back as the same float, in the given number format.
std::string floatText(float v, geo::NumberFormat format);

}  // namespace cli
