/*
 * Turns a FILE argument into a loaded raster and keeps what the terminal shows meanwhile in order.
 * loadRaster swaps "-" for a scratch copy through readablePath, chooses between a one-pass stream,
 * GDAL and the text reader, then runs the load with progress and warnings on standard error. The
 * scratch path sits in one string shared by the copy and withStandardInputNamed, so messages can
 * hide it while the copy exists. requireOutputsApart needs no loaded data, so a command can run it
 * first.
 */
#include "cliSupport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#define getpid _getpid
#define isatty _isatty
#else
#include <unistd.h>
#endif

#include "atomicFileWriter.h"
#include "errors.h"
#include "fileChecks.h"
#include "filePaths.h"
#include "rasterProbe.h"
#include "textReader.h"

namespace cli {

void WarningPrinter::information(const std::string& text) {
    if (!quiet_) std::cerr << "warning: " << text << '\n';
    // Kept under quiet as well, so the warnings in a JSON report do not depend on --quiet.
    texts.push_back(text);
}

// Descriptor 2 is standard error: redirected to a file or a pipe it gets no carriage returns or
// escape sequences.
TerminalProgress::TerminalProgress(std::string label, bool quiet)
    : label_(std::move(label)), enabled_(!quiet && ::isatty(2) == 1) {}

// Also runs when a load throws, so the error text does not start behind a half-drawn progress
// line.
TerminalProgress::~TerminalProgress() { end(); }

void TerminalProgress::report(std::int64_t done, std::int64_t total, std::string_view) {
    if (!enabled_) return;
    char line[64];
    // The test keeps an unknown total of 0 out of the division. The cast cuts the fraction: 1 of 3
    // gives " 33%", and 100% appears only when done reaches total.
    if (total > 0)
        std::snprintf(line, sizeof line, "%3d%%", static_cast<int>(100.0 * static_cast<double>(done) / total));
    else
        std::snprintf(line, sizeof line, "%lld", static_cast<long long>(done));
    shown_ = true;
    // Frequent calls within the same percent write nothing to the terminal.
    if (line == drawn_) return;
    drawn_ = line;
    // The carriage return goes back to the line's start and the escape sequence erases what a
    // longer earlier text left behind.
    std::fprintf(stderr, "\r%s %s\033[K", label_.c_str(), line);
    std::fflush(stderr);
}

// May be called twice, as by a caller and then the destructor: the second call finds shown_ false
// and writes nothing. Clearing drawn_ lets a later report draw the same text again.
void TerminalProgress::end() {
    if (enabled_ && shown_) std::fputs("\r\033[K", stderr);
    shown_ = false;
    drawn_.clear();
}

namespace {

// The scratch copy's path, named "-" again in messages.
std::string gScratchPath;

template <class T>
std::string shortestText(T v, geo::NumberFormat format) {
    char buf[64];
    // Plain digits where the editor writes them (500000, not 5e+05); the shortest form
    // that reads back as v either way.
    const T a = std::fabs(v);
    // 0.00005 lies below the range and gives "5e-05", while 500000 gives "500000". NaN fails both
    // comparisons and takes the second form. The upper bound also keeps the fixed digits well
    // within buf.
    const auto res = (a == 0 || (a >= T(1e-4) && a < T(1e15)))
                         ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                         : std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, res.ptr);
    // std::to_chars ignores the locale and writes a point, so the user's separator is put in
    // afterwards.
    for (char& c : s)
        if (c == '.') c = format.decimalSeparator;
    return s;
}

}  // namespace

StandardInputCopy::StandardInputCopy() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Without a temporary folder this is an empty path, and the scratch file is then made in the
    // current folder.
    const fs::path folder = fs::temp_directory_path(ec);
    // The process id keeps commands running at the same time, as in a pipeline, from sharing one
    // file.
    path_ = geo::fromPath(folder / ("depthforge-stdin-" + std::to_string(::getpid())));
    gScratchPath = path_;
#ifdef _WIN32
    // Text mode on Windows would change line ends and stop at a Ctrl-Z byte, which damages binary
    // rasters.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    // Removed with the writers' new files when a signal ends the program.
    geo::registerTemporaryFile(path_);
    std::FILE* out = std::fopen(path_.c_str(), "wb");
    if (!out) {
        // Saved first, because the cleanup call may change errno.
        const int e = errno;
        geo::forgetTemporaryFile(path_);
        throw std::system_error(e, std::generic_category(), "Cannot copy standard input to " + path_);
    }
    std::vector<char> buffer(std::size_t{1} << 20);
    bool failed = false;
    for (;;) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), stdin);
        if (n > 0 && std::fwrite(buffer.data(), 1, n, out) != n) failed = true;
        // A short read means the end of the input or an error; ferror below tells which.
        if (n < buffer.size() || failed) break;
    }
    failed |= std::ferror(stdin) != 0;
    // The last buffered bytes are written here, so a full disk may show only now. With |= the file
    // is closed even after an earlier failure.
    failed |= std::fclose(out) != 0;
    // A constructor that throws gets no destructor call, so the partial file is removed here.
    if (failed) {
        const int e = errno;
        std::remove(path_.c_str());
        geo::forgetTemporaryFile(path_);
        throw std::system_error(e, std::generic_category(), "Cannot read standard input");
    }
}

StandardInputCopy::~StandardInputCopy() {
    geo::forgetTemporaryFile(path_);
    std::remove(path_.c_str());
    gScratchPath.clear();
}

std::string readablePath(const std::string& file) {
    if (!geo::isStandardStream(file)) return file;
    // Standard input can be read only once, so later calls with "-" share this copy. Being static,
    // it lasts until the program's normal exit, and paths handed out stay valid until then.
    static std::optional<StandardInputCopy> copy;
    if (!copy) copy.emplace();
    return copy->path();
}

std::string withStandardInputNamed(std::string text) {
    const std::string& scratch = gScratchPath;
    // An empty search text matches everywhere, and the loop below would insert "-" without end.
    if (scratch.empty()) return text;
    for (std::size_t at = text.find(scratch); at != std::string::npos; at = text.find(scratch, at + 1))
        text.replace(at, scratch.size(), "-");
    return text;
}

void requireOutputsApart(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs) {
    auto named = [](const NamedFile& f) { return !f.path.empty() && !geo::isStandardStream(f.path); };
    auto shown = [](const NamedFile& f) { return f.role + " \"" + geo::shownText(f.path, 200) + "\""; };
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        if (!named(outputs[k])) continue;
        for (const NamedFile& in : inputs)
            if (named(in) && geo::isSameFile(outputs[k].path, in.path))
                throw CommandError(shown(outputs[k]) + " is the same file as " + shown(in) +
                                   ": no output may be an input; nothing was written");
        // Only earlier outputs are compared, so each pair is tested once: the third output against
        // the first and the second.
        for (std::size_t j = 0; j < k; ++j)
            if (named(outputs[j]) && geo::isSameFile(outputs[k].path, outputs[j].path))
                throw CommandError(shown(outputs[k]) + " is the same file as " + shown(outputs[j]) +
                                   ": each output needs a file of its own; nothing was written");
    }
}

std::string degreesRefusal(const std::string& file, const std::string& note) {
    return "--degrees does not apply to " + geo::shownText(file) + ": " + note;
}

std::string positionText(double v, geo::NumberFormat format) { return shortestText(v, format); }

std::string floatText(float v, geo::NumberFormat format) { return shortestText(v, format); }

void loadRaster(const RasterOptions& options, LoadedRaster& raster, WarningPrinter& warnings) {
    // Connection strings, documents and devices are not files: refused before any reader
    // opens them.
    if (!geo::isStandardStream(options.file)) geo::requireReadableFile(options.file);
    const std::string path = readablePath(options.file);
    // A pipe or a FIFO named as FILE gives its bytes only to the first reader: it is read
    // once, as text, and never probed for GDAL's formats (standard input, "-", is copied
    // to a file that every reader can open).
    std::error_code ec;
    std::optional<geo::TextReader> stream;
    const std::filesystem::path file = geo::toPath(path);
    if (!std::filesystem::is_regular_file(file, ec) && std::filesystem::exists(file, ec) &&
        !std::filesystem::is_directory(file, ec))
        stream.emplace(path);
    // The test of stream comes first so that a pipe never reaches the GDAL probe, which could use
    // up its bytes.
    const bool gdal = !stream && geo::readsThroughGdal(path);
    if (stream) {
        if (!geo::isPlainText(*stream) && !options.force)
            throw CommandError("File is probably not ascii (use --force to load it anyway)");
    } else if (!gdal) {
        geo::refuseMissingFormat(path);
        if (!geo::isPlainTextFile(path) && !options.force)
            throw CommandError("File is probably not ascii (use --force to load it anyway)");
    }
    geo::RasterLoadOptions load;
    load.location = options.location;
    load.limits = options.limits;
    load.numbers = options.common.numbers;
    TerminalProgress counting("Counting lines", options.common.quiet);
    TerminalProgress filling(gdal ? "Reading" : "Loading", options.common.quiet);
    raster.load = stream ? geo::loadRasterText(*stream, load, raster.data, counting, filling, warnings)
                         : geo::loadDataSetFile(path, load, options.choice, raster.data, counting, filling, warnings);
    // Only --degrees can be overridden by a file's own system (a zone has nothing to
    // re-grid there): what the user asked for cannot be done, so nothing is written.
    if (!raster.load.locationNote.empty()) throw CommandError(degreesRefusal(options.file, raster.load.locationNote));
}

}  // namespace cli
