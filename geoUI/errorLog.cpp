/*
 * Gives each run a log file of its own and makes it spdlog's default logger, after compressing the
 * logs of earlier runs that have grown too old. While that file is in use, Qt's messages go to it,
 * and so do exceptions handed to logRaisedException, with type, message and, where available, call
 * stack. startErrorLog puts the logger in place before it lets these sources write; stopErrorLog
 * shuts them off before it takes the logger away. The path and the swap of loggers are guarded by
 * one mutex, the switch for exception records by an atomic flag.
 */
#include "errorLog.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <fstream>
#include <mutex>
#include <typeinfo>
#include <vector>

#include <QtGlobal>
#include <QString>

#if defined(__GLIBC__) || defined(__linux__)
#define DF_STACK_TRACES 1
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace geoui {

namespace {

std::mutex gLogMutex;
std::string gLogPath;
// Atomic rather than guarded by gLogMutex, so that logRaisedException needs no lock: an exception
// raised while this thread holds the mutex would otherwise block on it.
std::atomic<bool> gFileLogging{false};

// The message is passed as an argument, not as the format, so braces in Qt's text are left as they
// are. Qt ends the program after a fatal message; the file logger flushes every record, so that
// one is still written.
void qtMessageToLog(QtMsgType type, const QMessageLogContext&, const QString& message) {
    const std::string text = message.toStdString();
    switch (type) {
    case QtDebugMsg: spdlog::debug("Qt: {}", text); break;
    case QtInfoMsg: spdlog::info("Qt: {}", text); break;
    case QtWarningMsg: spdlog::warn("Qt: {}", text); break;
    case QtCriticalMsg: spdlog::error("Qt: {}", text); break;
    case QtFatalMsg: spdlog::critical("Qt: {}", text); break;
    }
}

std::string timestampForName() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The name takes 8 + 1 + 6 = 15 characters and a terminator, well within the buffer; strftime
    // leaves the buffer's contents undefined when the text does not fit.
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d_%H%M%S", &local);
    return buf;
}

// Copies in blocks of 65,536 bytes: a file of 150,000 bytes goes over as 65,536, 65,536 and
// 18,928. The last, short read sets the stream's end and fail bits, but its bytes are still
// written before the loop ends. An archive already at the target is overwritten.
bool gzipFile(const fs::path& source, const fs::path& target) {
    std::ifstream in(source, std::ios::binary);
    if (!in) return false;
    gzFile out = gzopen(target.string().c_str(), "wb9");
    if (!out) return false;
    std::vector<char> buf(1 << 16);
    bool ok = true;
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        const auto got = static_cast<unsigned>(in.gcount());
        if (got > 0 && gzwrite(out, buf.data(), got) != static_cast<int>(got)) {
            ok = false;
            break;
        }
    }
    if (in.bad()) ok = false;
    // Closing writes out what zlib still holds, so its result counts as much as that of the
    // writes; it is also due after a failed write, to release the file.
    if (gzclose(out) != Z_OK) ok = false;
    // A partial archive must not stay behind looking like a complete one.
    if (!ok) {
        std::error_code ec;
        fs::remove(target, ec);
    }
    return ok;
}

}  // namespace

int archiveOldLogs(const std::string& folder, int maxAgeDays) {
    std::error_code ec;
    const auto cutoff = fs::file_time_type::clock::now() - std::chrono::hours(24) * maxAgeDays;
    // The files are collected first and changed afterwards, since it is unspecified whether a
    // directory iterator sees entries added or removed while it runs.
    std::vector<fs::path> old;
    // A folder that cannot be read gives no entries and a result of 0. An error on a single entry
    // only skips it, as increment sets ec anew. Archives end in ".gz" and so are not picked up
    // again.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".log") continue;
        const auto written = it->last_write_time(ec);
        if (!ec && written < cutoff) old.push_back(it->path());
    }
    int archived = 0;
    for (const fs::path& p : old) {
        fs::path target = p;
        target += ".gz";
        // The log goes only once its archive is complete. If the removal fails, both files stay,
        // the log is not counted, and a later call tries again.
        if (gzipFile(p, target) && fs::remove(p, ec)) {
            ++archived;
            spdlog::info("Archived log file {}", target.string());
        } else {
            spdlog::warn("Could not archive log file {}", p.string());
        }
    }
    return archived;
}

std::string startErrorLog(const std::string& logsFolder, int maxAgeDays) {
    // Runs before the new logger exists, so its messages go to the previous one; the count is
    // therefore logged again below. The process id in the file name keeps apart two runs started
    // in the same second.
    const int archived = archiveOldLogs(logsFolder, maxAgeDays);
    const fs::path file = fs::path(logsFolder) / ("depthforge_" + timestampForName() + "_" +
                                                  std::to_string(static_cast<long>(::getpid())) + ".log");
    // Opening the file throws when it fails; at this point the previous logger and gLogPath are
    // still untouched.
    auto logger = std::make_shared<spdlog::logger>(
        "depthforge", std::make_shared<spdlog::sinks::basic_file_sink_mt>(file.string(), false));
    // spdlog's default level, info, would drop LogScope's records and Qt's debug messages.
    logger->set_level(spdlog::level::trace);
    logger->flush_on(spdlog::level::trace);  // a crash must not lose the records before it
    logger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
    {
        std::lock_guard lock(gLogMutex);
        spdlog::set_default_logger(logger);
        gLogPath = file.string();
    }
    gFileLogging = true;
    detail::installThrowHook();
    qInstallMessageHandler(qtMessageToLog);
    spdlog::info("Error log started");
    if (archived > 0) spdlog::info("{} old log file(s) archived", archived);
    return file.string();
}

void stopErrorLog() {
    gFileLogging = false;
    qInstallMessageHandler(nullptr);
    std::lock_guard lock(gLogMutex);
    spdlog::default_logger()->flush();
    // Later records go to the error stream, so spdlog keeps a usable default logger after the file
    // is let go.
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("depthforge", std::make_shared<spdlog::sinks::stderr_sink_mt>()));
    gLogPath.clear();
}

std::string errorLogPath() {
    std::lock_guard lock(gLogMutex);
    return gLogPath;
}

LogScope::LogScope(const char* name) : name_(name) { spdlog::trace("Enter {}", name_); }
// Runs during stack unwinding too, so a scope left by an exception still gets its "Leave" record.
LogScope::~LogScope() { spdlog::trace("Leave {}", name_); }

namespace detail {

void logRaisedException(void* object, const std::type_info* type) {
    if (!gFileLogging) return;
    // PROJ (namespace osgeo::proj) throws and catches its own exceptions while it tries
    // one way after another (every GeoTIFF save tried a PROJ string first and logged
    // "Unsupported conversion method: unnamed"); a failure that reaches us is ours to log.
    if (type && std::string_view(type->name()).find("5osgeo") != std::string_view::npos) return;
    // Building or writing the record may itself raise an exception, which would lead back here
    // without end. The flag is per thread, so exceptions raised meanwhile on other threads are
    // still logged.
    static thread_local bool inside = false;
    if (inside) return;
    inside = true;
    std::string typeName = type ? type->name() : "unknown";
#ifdef DF_STACK_TRACES
    int status = 0;
    // Turns a name such as "St13runtime_error" into "std::runtime_error". A name that cannot be
    // demangled gives null and is logged as it is; a result is allocated with malloc and must be
    // freed.
    if (char* d = abi::__cxa_demangle(typeName.c_str(), nullptr, nullptr, &status)) {
        typeName = d;
        std::free(d);
    }
#endif
    std::string what;
    void* adjusted = object;
    // Asks the runtime whether a handler for std::exception would catch this type, and moves the
    // pointer to that base, which need not lie at the object's start. Anything else, such as a
    // thrown int, is logged with an empty message.
    if (type && typeid(std::exception).__do_catch(type, &adjusted, 1))
        what = static_cast<const std::exception*>(adjusted)->what();
    std::string trace;
#ifdef DF_STACK_TRACES
    void* frames[255];
    const int n = ::backtrace(frames, 255);
    // Null when memory runs out: the record is then written without a stack. The strings share one
    // block with the array, hence the single free.
    if (char** symbols = ::backtrace_symbols(frames, n)) {
        for (int i = 1; i < n; ++i) {  // frame 0 is the hook itself
            std::string line = symbols[i];
            // "module(mangled+0x12) [0x...]": demangle the function's name.
            const auto open = line.find('(');
            const auto plus = line.find('+', open == std::string::npos ? 0 : open);
            // For "prog(_Z3foov+0x12)", open is 4 and plus is 12, so the 7 characters between them
            // are demangled and the line becomes "prog(foo()+0x12)". A frame without a symbol,
            // "prog(+0x12)", has nothing between the two and stays unchanged.
            if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
                const std::string mangled = line.substr(open + 1, plus - open - 1);
                if (char* d = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status)) {
                    line = line.substr(0, open + 1) + d + line.substr(plus);
                    std::free(d);
                }
            }
            trace += "\n    #" + std::to_string(i) + " " + line;
        }
        std::free(symbols);
    }
#endif
    spdlog::error("Exception raised: {}: {}{}", typeName, what, trace);
    inside = false;
}

}  // namespace detail

}  // namespace geoui

