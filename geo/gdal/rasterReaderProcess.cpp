// Rasters read by a reader process of our own: the program itself started with
// kRasterReaderArgument, which reads the file through GDAL into a scratch file that this
// process then takes the values from. A format library that crashes, aborts or runs away
// with memory on a stranger's file ends the reader, not the editor.
//
// The request and the answer are small binary records in a scratch folder of their own
// (in memory where the system has /dev/shm); the values follow the answer's record as
// float32 in our row order. The reader's standard error (HDF5's and netCDF's diagnostics)
// goes to a file beside them, handed to the format-library log, never to our terminal.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include "errors.h"
#include "gdalSupport.h"
#include "rasterFiles.h"
#include "systemMemory.h"

namespace geo {

namespace {

constexpr char kAnswerMagic[4] = {'D', 'F', 'R', 'A'};

struct ReaderSettings {
    std::mutex lock;
    std::string program;
    std::function<void(const std::string&)> diagnostics;
};
ReaderSettings& settings() {
    static ReaderSettings s;
    return s;
}

// --- Records ----------------------------------------------------------------------------

class RecordWriter {
public:
    explicit RecordWriter(std::ofstream& out) : out_(out) {}
    template <class T>
    void value(const T& v) {
        out_.write(reinterpret_cast<const char*>(&v), sizeof v);
    }
    void text(const std::string& s) {
        value<std::uint64_t>(s.size());
        out_.write(s.data(), static_cast<std::streamsize>(s.size()));
    }

private:
    std::ofstream& out_;
};

class RecordReader {
public:
    explicit RecordReader(std::ifstream& in) : in_(in) {}
    template <class T>
    T value() {
        T v{};
        in_.read(reinterpret_cast<char*>(&v), sizeof v);
        if (!in_) throw std::runtime_error("short record");
        return v;
    }
    std::string text() {
        const auto size = value<std::uint64_t>();
        if (size > (std::uint64_t{1} << 26)) throw std::runtime_error("text beyond a record's size");
        std::string s(static_cast<std::size_t>(size), '\0');
        in_.read(s.data(), static_cast<std::streamsize>(size));
        if (!in_) throw std::runtime_error("short record");
        return s;
    }

private:
    std::ifstream& in_;
};

void writeRequest(const std::string& file, const std::string& path, const RasterReadOptions& o) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    RecordWriter w(out);
    w.text(path);
    w.value<std::int32_t>(o.band);
    w.text(o.subdataset);
    w.value<std::uint8_t>(o.fileHoldsDepths ? 1 : 0);
    w.value(o.maxDepth);
    w.value(o.maxHeight);
    out.close();
    if (!out) throw RasterFileError("Cannot hand the raster file " + detail::quoted(path) + " to its reader");
}

// The answer's record without its values: what RasterFileContents holds beside them.
void writeContents(RecordWriter& w, const RasterFileContents& c) {
    const GridFileHeader& h = c.header;
    w.value<std::int32_t>(h.ncols);
    w.value<std::int32_t>(h.nrows);
    w.value(h.easting);
    w.value(h.northing);
    w.value(h.dx);
    w.value(h.dy);
    w.value<std::uint8_t>(h.georeferenced ? 1 : 0);
    w.text(h.crs.wkt);
    w.value<std::int32_t>(h.crs.epsg ? *h.crs.epsg : -1);
    w.text(c.format);
    w.text(c.formatName);
    w.text(c.dataType);
    w.value<std::int32_t>(c.band);
    w.value<std::int32_t>(c.bandCount);
    w.value<std::uint8_t>(c.noDataValue ? 1 : 0);
    w.value(c.noDataValue ? *c.noDataValue : 0.0);
    w.text(c.subdataset);
    w.value<std::uint8_t>(c.anyValue ? 1 : 0);
    w.value<std::uint64_t>(c.patchSourceCells.size());
    for (const std::int64_t n : c.patchSourceCells) w.value(n);
    w.text(c.patchSourceNames);
}

RasterFileContents readContents(RecordReader& r) {
    RasterFileContents c;
    GridFileHeader& h = c.header;
    h.ncols = r.value<std::int32_t>();
    h.nrows = r.value<std::int32_t>();
    h.easting = r.value<double>();
    h.northing = r.value<double>();
    h.dx = r.value<double>();
    h.dy = r.value<double>();
    h.georeferenced = r.value<std::uint8_t>() != 0;
    h.crs.wkt = r.text();
    if (const auto epsg = r.value<std::int32_t>(); epsg >= 0) h.crs.epsg = epsg;
    c.format = r.text();
    c.formatName = r.text();
    c.dataType = r.text();
    c.band = r.value<std::int32_t>();
    c.bandCount = r.value<std::int32_t>();
    const bool hasNoData = r.value<std::uint8_t>() != 0;
    const double noData = r.value<double>();
    if (hasNoData) c.noDataValue = noData;
    c.subdataset = r.text();
    c.anyValue = r.value<std::uint8_t>() != 0;
    const auto sources = r.value<std::uint64_t>();
    if (sources > 65536) throw std::runtime_error("too many patch sources");
    for (std::uint64_t k = 0; k < sources; ++k) c.patchSourceCells.push_back(r.value<std::int64_t>());
    c.patchSourceNames = r.text();
    if (h.ncols < 0 || h.nrows < 0) throw std::runtime_error("a grid of negative size");
    return c;
}

// --- The scratch folder -----------------------------------------------------------------

class Exchange {
public:
    Exchange() {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
#ifndef _WIN32
        // Values handed over in memory: tmpfs is shared memory by another name.
        if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) base = "/dev/shm";
#endif
        std::random_device random;
        for (int attempt = 0; attempt < 16; ++attempt) {
            const fs::path candidate = base / ("depthforge-read-" + std::to_string(random()));
            if (fs::create_directory(candidate, ec)) {
                folder_ = candidate;
                return;
            }
        }
        throw RasterFileError("Cannot make a scratch folder for reading a raster file in " +
                              detail::quoted(base.string()));
    }
    ~Exchange() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;
    std::string file(const char* name) const { return (folder_ / name).string(); }

private:
    std::filesystem::path folder_;
};

// --- Starting the reader ----------------------------------------------------------------

struct ReaderEnd {
    bool exited = false;  // ended by returning (code), not by a signal or a crash
    int code = 0;
    int signal = 0;
};

#ifdef _WIN32
std::wstring wide(const std::string& s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// One argument of a command line as the C runtime splits it again.
std::wstring quotedArgument(const std::wstring& a) {
    std::wstring out = L"\"";
    std::size_t slashes = 0;
    for (const wchar_t c : a) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, L'\\');
    return out + L"\"";
}

ReaderEnd runReader(const std::string& program, const std::string& request, const std::string& diagnostics) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE err = CreateFileW(wide(diagnostics).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = err;
    startup.hStdError = err;
    std::wstring line = quotedArgument(wide(program)) + L" " + quotedArgument(wide(kRasterReaderArgument)) + L" " +
                        quotedArgument(wide(request));
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(wide(program).c_str(), line.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
    if (!started) throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                          "Cannot start the raster reader " + program);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ReaderEnd end;
    // An exception code (0xC0000005, an abort's 3) is a crash, not an answer.
    end.exited = code == 0 || code == 1;
    end.code = static_cast<int>(code);
    return end;
}
#else
ReaderEnd runReader(const std::string& program, const std::string& request, const std::string& diagnostics) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, diagnostics.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string argument = kRasterReaderArgument;
    std::string requestArgument = request;
    std::string programArgument = program;
    char* const argv[] = {programArgument.data(), argument.data(), requestArgument.data(), nullptr};
    pid_t pid = 0;
    const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        throw std::system_error(started, std::generic_category(), "Cannot start the raster reader " + program);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "Cannot wait for the raster reader");
    ReaderEnd end;
    end.exited = WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
    end.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
}
#endif

void passOnDiagnostics(const std::string& file) {
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard<std::mutex> hold(settings().lock);
        sink = settings().diagnostics;
    }
    if (!sink) return;
    std::ifstream in(file, std::ios::binary);
    std::string text;
    std::vector<char> chunk(std::size_t{1} << 16);
    // The first 64 KB say what went wrong; a library that prints without end says no more.
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    text.assign(chunk.data(), static_cast<std::size_t>(in.gcount()));
    if (!text.empty()) sink(text);
}

// The exit code of a reader that ran into its memory cap.
constexpr int kReaderOutOfMemory = 3;

#if defined(__SANITIZE_ADDRESS__)
#define DF_READER_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DF_READER_SANITIZED 1
#endif
#endif

// What the reader may take while it opens a file, before the grid's size is known: far
// beyond what opening any sound file takes, far below a library running away.
constexpr std::uint64_t kOpeningMemory = std::uint64_t{2} << 30;

// The reader's address space capped at bytes (no higher than its hard limit). Windows:
// not capped yet (a job object's limit would do it); the crash isolation holds there too.
// A sanitizer's shadow memory takes terabytes of address space: no cap under one.
void capMemory(std::uint64_t bytes) {
#if !defined(_WIN32) && !defined(DF_READER_SANITIZED)
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0) return;
    rlim_t wanted = static_cast<rlim_t>(bytes);
    if (limit.rlim_max != RLIM_INFINITY && wanted > limit.rlim_max) wanted = limit.rlim_max;
    limit.rlim_cur = wanted;
    ::setrlimit(RLIMIT_AS, &limit);
#else
    (void)bytes;
#endif
}

std::string libraryFailed(const std::string& path, const std::string& why) {
    return "The format library failed reading " + detail::quoted(path) + " (" + why +
           "); the file may be damaged, and nothing was loaded";
}

template <class Cell>
void takeValues(std::ifstream& in, Matrix<Cell>& cells) {
    std::vector<float> buffer(std::size_t{1} << 20);
    std::size_t done = 0;
    const std::size_t total = cells.size();
    while (done < total) {
        const std::size_t n = std::min(buffer.size(), total - done);
        in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(n * sizeof(float)));
        if (!in) throw std::runtime_error("short values");
        Cell* out = cells.data() + done;
        for (std::size_t i = 0; i < n; ++i) {
            if constexpr (std::is_same_v<Cell, float>)
                out[i] = buffer[i];
            else
                out[i].base = buffer[i];
        }
        done += n;
    }
}

}  // namespace

void useRasterReaderProcess(std::string program) {
    std::lock_guard<std::mutex> hold(settings().lock);
    settings().program = std::move(program);
}

void setFormatLibraryLog(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> hold(settings().lock);
    settings().diagnostics = std::move(sink);
}

namespace detail {

bool readsInReaderProcess() {
    std::lock_guard<std::mutex> hold(settings().lock);
    return !settings().program.empty();
}

RasterFileContents readInReaderProcess(const std::string& path, const RasterReadOptions& options,
                                       EditCellMatrix& cells) {
    std::string program;
    {
        std::lock_guard<std::mutex> hold(settings().lock);
        program = settings().program;
    }
    const Exchange exchange;
    const std::string request = exchange.file("request");
    const std::string diagnostics = exchange.file("diagnostics");
    writeRequest(request, path, options);
    const ReaderEnd end = runReader(program, request, diagnostics);
    passOnDiagnostics(diagnostics);
    if (!end.exited)
        throw RasterFileError(libraryFailed(
            path, end.signal                          ? "it ended the reader by signal " + std::to_string(end.signal)
                  : end.code == kReaderOutOfMemory ? "it needed more memory than the reader may take"
                                                    : "it ended the reader with code " + std::to_string(end.code)));
    std::ifstream in(exchange.file("answer"), std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    if (!in || std::memcmp(magic, kAnswerMagic, 4) != 0)
        throw RasterFileError(libraryFailed(path, "the reader gave no answer"));
    RecordReader r(in);
    try {
        if (r.value<std::uint8_t>() != 0) throw RasterFileError(r.text());
        RasterFileContents contents = readContents(r);
        EditCellMatrix read(contents.header.nrows, contents.header.ncols);
        takeValues(in, read);
        cells = std::move(read);
        return contents;
    } catch (const std::runtime_error& e) {
        if (dynamic_cast<const Error*>(&e)) throw;
        throw RasterFileError(libraryFailed(path, "the reader's answer was cut short"));
    }
}

}  // namespace detail

int runRasterReader(const std::string& requestPath) {
    const std::filesystem::path folder = std::filesystem::path(requestPath).parent_path();
    const std::string answerPath = (folder / "answer").string();
    std::ofstream out(answerPath, std::ios::binary | std::ios::trunc);
    RecordWriter w(out);
    out.write(kAnswerMagic, 4);
    try {
        std::ifstream in(requestPath, std::ios::binary);
        RecordReader r(in);
        const std::string path = r.text();
        RasterReadOptions options;
        options.band = r.value<std::int32_t>();
        options.subdataset = r.text();
        options.fileHoldsDepths = r.value<std::uint8_t>() != 0;
        options.maxDepth = r.value<double>();
        options.maxHeight = r.value<double>();
        // Taken before the cap, which would count as memory not available.
        const std::uint64_t available = availableMemory();
        capMemory(kOpeningMemory);
        const RasterFileContents contents =
            detail::readRasterFileHere(path, options, [available](int rows, int columns) {
                // In double: a declared size of billions squared must not wrap around.
                const double values = sizeof(float) * static_cast<double>(rows) * static_cast<double>(columns);
                // A size the system cannot give is refused at once, as a read in one
                // process refuses it, and not found by the cap after minutes of paging.
                // (Said with the memory available before the cap, which the reader's own
                // count would take for all there is.)
                if (available > 0 && values > static_cast<double>(available))
                    throw OutOfMemory("Not enough memory: a grid of " + std::to_string(rows) + " rows and " +
                                      std::to_string(columns) + " columns needed " + memoryText(values, {}) +
                                      " more, and " + memoryText(static_cast<double>(available), {}) +
                                      " is available");
                const double wanted = static_cast<double>(kOpeningMemory) + 2.0 * values;
                capMemory(wanted >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(wanted));
            });
        w.value<std::uint8_t>(0);
        writeContents(w, contents);
        out.write(reinterpret_cast<const char*>(contents.depths.data()),
                  static_cast<std::streamsize>(contents.depths.size() * sizeof(float)));
    } catch (const OutOfMemory& e) {
        // Our own check of a grid's size: its message, as a read in this process gives it.
        out.seekp(4);
        w.value<std::uint8_t>(1);
        w.text(e.what());
    } catch (const std::bad_alloc&) {
        out.close();
        std::filesystem::remove(answerPath);
        return kReaderOutOfMemory;
    } catch (const std::exception& e) {
        out.seekp(4);
        w.value<std::uint8_t>(1);
        w.text(e.what());
    }
    out.close();
    return out ? 0 : kReaderOutOfMemory;
}

}  // namespace geo
