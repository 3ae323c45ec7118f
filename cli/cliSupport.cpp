#include "cliSupport.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>

#include <unistd.h>

#include "rasterProbe.h"
#include "numberText.h"

namespace cli {

void WarningPrinter::information(const std::string& text) {
    std::cerr << "warning: " << text << '\n';
    texts.push_back(text);
}

TerminalProgress::TerminalProgress(std::string label) : label_(std::move(label)), enabled_(::isatty(2) == 1) {}

TerminalProgress::~TerminalProgress() { hide(); }

void TerminalProgress::stepIt() { stepBy(step_); }

void TerminalProgress::stepBy(int n) {
    pos_ += n;
    if (pos_ > max_) pos_ = 0;  // a bar past its end starts again: it shows activity
}

void TerminalProgress::show() {
    shown_ = true;
    drawn_ = -1;
    draw();
}

void TerminalProgress::hide() {
    if (enabled_ && shown_) std::fputs("\r\033[K", stderr);
    shown_ = false;
}

void TerminalProgress::yield() { draw(); }

void TerminalProgress::draw() {
    if (!enabled_ || !shown_) return;
    const int percent = max_ > 0 ? static_cast<int>(100.0 * pos_ / max_) : 0;
    if (percent == drawn_) return;
    drawn_ = percent;
    std::fprintf(stderr, "\r%s %3d%%", label_.c_str(), percent);
    std::fflush(stderr);
}

double limitValue(const std::string& text, double fallback) {
    return geo::isNumeric(text) ? geo::textToFloat(text) : fallback;
}

std::string floatText(float v) {
    char buf[64];
    // Plain digits where the editor writes them (500000, not 5e+05); the shortest form
    // that reads back as v either way.
    const float a = std::fabs(v);
    const auto res = (a == 0 || (a >= 1e-4f && a < 1e15f))
                         ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                         : std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, res.ptr);
    for (char& c : s)
        if (c == '.') c = geo::userDecimalSeparator();
    return s;
}

void loadRaster(const RasterOptions& options, DataSet& data, WarningPrinter& warnings) {
    if (!geo::isPlainTextFile(options.file) && !options.force)
        throw CommandError("File is probably not ascii (use --force to load it anyway)");
    data.location.setZoneFromText(options.zone);
    data.location.positionsInDegrees = options.degrees;

    geo::RasterLoadOptions load;
    load.maxDepth = limitValue(options.maxDepth, 12000.0);
    load.maxHeight = limitValue(options.maxHeight, 12000.0);
    TerminalProgress counting("Counting lines");
    TerminalProgress filling("Loading");
    data.load = geo::loadRasterFile(options.file, load, data.grid, data.header, data.location, counting, filling,
                                    warnings);
}

}  // namespace cli
