#include "cliSupport.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#else
#include <unistd.h>
#endif

#include "rasterProbe.h"
#include "textReader.h"

namespace cli {

void WarningPrinter::information(const std::string& text) {
    std::cerr << "warning: " << text << '\n';
    texts.push_back(text);
}

TerminalProgress::TerminalProgress(std::string label) : label_(std::move(label)), enabled_(::isatty(2) == 1) {}

TerminalProgress::~TerminalProgress() { end(); }

void TerminalProgress::report(std::int64_t done, std::int64_t total, std::string_view) {
    if (!enabled_) return;
    char line[64];
    if (total > 0)
        std::snprintf(line, sizeof line, "%3d%%", static_cast<int>(100.0 * static_cast<double>(done) / total));
    else
        std::snprintf(line, sizeof line, "%lld", static_cast<long long>(done));
    shown_ = true;
    if (line == drawn_) return;
    drawn_ = line;
    std::fprintf(stderr, "\r%s %s\033[K", label_.c_str(), line);
    std::fflush(stderr);
}

void TerminalProgress::end() {
    if (enabled_ && shown_) std::fputs("\r\033[K", stderr);
    shown_ = false;
    drawn_.clear();
}

std::string floatText(float v, geo::NumberFormat format) {
    char buf[64];
    // Plain digits where the editor writes them (500000, not 5e+05); the shortest form
    // that reads back as v either way.
    const float a = std::fabs(v);
    const auto res = (a == 0 || (a >= 1e-4f && a < 1e15f))
                         ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                         : std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, res.ptr);
    for (char& c : s)
        if (c == '.') c = format.decimalSeparator;
    return s;
}

void loadRaster(const RasterOptions& options, LoadedRaster& raster, WarningPrinter& warnings) {
    // Opened once: a pipe or a FIFO gives its text only to the first reader.
    geo::TextReader text(options.file);
    if (!geo::isPlainText(text) && !options.force)
        throw CommandError("File is probably not ascii (use --force to load it anyway)");
    geo::ImportLocation& location = raster.data.location;
    location.setZoneFromText(options.zone);
    location.positionsInDegrees = options.degrees;

    geo::RasterLoadOptions load;
    load.limits = geo::importLimitsFromText(options.maxDepth, options.maxHeight, options.numbers);
    load.numbers = options.numbers;
    TerminalProgress counting("Counting lines");
    TerminalProgress filling("Loading");
    raster.load = geo::loadRasterText(text, load, raster.data, counting, filling, warnings);
}

}  // namespace cli
