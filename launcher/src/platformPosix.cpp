// POSIX platform layer (Linux first; macOS for the executable path).

#include "platform.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#ifdef __linux__
#include <sys/sendfile.h>
#endif
#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

#include "failure.h"

extern char** environ;

namespace launcher {

std::string toUtf8(const OsString& s) { return s; }
OsString fromUtf8(std::string_view s) { return OsString(s); }

namespace platform {

namespace {

Failure systemFailure(int error) { return Failure(std::strerror(error)); }

// A descriptor closed on every way out of the scope that opened it.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

int openForReading(const OsString& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw systemFailure(errno);
    return fd;
}

void preadExactly(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw systemFailure(errno);
        if (n == 0) throw Failure("the program file ended early");
        buffer += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
}

void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw systemFailure(errno);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Copies `size` bytes from `in` at `offset` to the current position of `out`. The
// kernel's copy calls move the data without passing it through the launcher's memory;
// each falls back to the next where the file systems do not support it. A caught signal
// stops the copy between chunks: the archive is then removed, not finished.
void copyRange(int in, std::uint64_t offset, std::uint64_t size, int out) {
    constexpr std::uint64_t maxChunk = std::uint64_t{64} << 20;
#ifdef __linux__
    off_t inOffset = static_cast<off_t>(offset);
    while (size > 0 && caughtSignal() == 0) {
        const ssize_t n = ::copy_file_range(in, &inOffset, out, nullptr,
                                            static_cast<std::size_t>(std::min(size, maxChunk)), 0);
        if (n > 0) {
            size -= static_cast<std::uint64_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Some file systems answer 0 where they cannot copy: the next way tells a real end.
        if (n == 0) break;
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
            errno == EBADF)
            break;
        throw systemFailure(errno);
    }
    while (size > 0 && caughtSignal() == 0) {
        const ssize_t n = ::sendfile(out, in, &inOffset,
                                     static_cast<std::size_t>(std::min(size, maxChunk)));
        if (n > 0) {
            size -= static_cast<std::uint64_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) break;
        if (errno == EINVAL || errno == ENOSYS) break;
        throw systemFailure(errno);
    }
    offset = static_cast<std::uint64_t>(inOffset);
#endif
    constexpr std::size_t blockSize = std::size_t{1} << 20;
    std::unique_ptr<char[]> block;
    if (size > 0) block = std::make_unique<char[]>(blockSize);
    while (size > 0 && caughtSignal() == 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, blockSize));
        preadExactly(in, block.get(), n, offset);
        writeAll(out, block.get(), n);
        offset += n;
        size -= n;
    }
}

// Shared with the signal handler; lock-free atomics are safe to use there.
std::atomic<pid_t> childPid{0};
std::atomic<int> firstSignal{0};
std::atomic<bool> forwarded{false};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

void forwardOnce() {
    const pid_t pid = childPid.load();
    if (pid > 0 && !forwarded.exchange(true)) ::kill(pid, SIGINT);  // outcome ignored
}

extern "C" void onSignal(int signal) {
    const int savedErrno = errno;
    int none = 0;
    if (firstSignal.compare_exchange_strong(none, signal)) forwardOnce();
    errno = savedErrno;
}

}  // namespace

std::vector<OsString> arguments(int argc, char** argv) {
    return std::vector<OsString>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void attachConsole() {}

OsString executablePath() {
#if defined(__linux__)
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) throw systemFailure(errno);
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
#elif defined(__APPLE__)
    std::uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::string path(size, '\0');
    if (_NSGetExecutablePath(path.data(), &size) != 0) throw systemFailure(ENAMETOOLONG);
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) throw systemFailure(errno);
    return real.get();
#else
    throw systemFailure(ENOSYS);
#endif
}

OsString parentFolder(const OsString& path) {
    const auto slash = path.find_last_of('/');
    if (slash == OsString::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

OsString runtimeProgram(const OsString& base) { return base + "/runtime/bin/java"; }
OsString runtimeArgsFile(const OsString& base) { return base + "/static/runtime-args.txt"; }

std::string readFile(const OsString& path) {
    const Descriptor fd(openForReading(path));
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw systemFailure(errno);
        if (n == 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

bool reportedMissing(const OsString& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

void catchSignals() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // An ignored SIGCHLD, inherited from a parent that ignores it, would let the system
    // reap the application itself and take its exit code with it.
    struct sigaction childEnds {};
    childEnds.sa_handler = SIG_DFL;
    sigemptyset(&childEnds.sa_mask);
    sigaction(SIGCHLD, &childEnds, nullptr);
    // A mask inherited from our parent would otherwise hold the signals back from us and
    // from the application.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

int caughtSignal() { return firstSignal.load(); }

void endBySignal(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

TemporaryArchive::TemporaryArchive() {
    const char* dir = std::getenv("TMPDIR");
    std::string folder = (dir && *dir) ? dir : "/tmp";
    // The application is given this path, so it must not depend on our working folder.
    if (folder.front() != '/') {
        std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
        if (!cwd) throw systemFailure(errno);
        folder = std::string(cwd.get()) + "/" + folder;
    }
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::string name = folder + "/vantor-XXXXXX.jar";
    // mkostemps creates the file with O_EXCL and mode 0600: never an existing file,
    // readable by the user only.
    const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd < 0) throw systemFailure(errno);
    fd_ = fd;
    path_ = std::move(name);
}

TemporaryArchive::~TemporaryArchive() {
    if (fd_ >= 0) ::close(fd_);
    ::unlink(path_.c_str());
}

void TemporaryArchive::writeFrom(const OsString& program) {
    const Descriptor in(openForReading(program));
    struct stat st;
    if (::fstat(in.get(), &st) != 0) throw systemFailure(errno);
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);
    char tail[trailerSize] = {};
    std::optional<ArchiveRange> range;
    if (fileSize >= trailerSize) {
        preadExactly(in.get(), tail, trailerSize, fileSize - trailerSize);
        range = locateArchive(fileSize, std::string_view(tail, trailerSize));
    }
    if (!range) throw Failure("no application archive is attached to " + program);
    copyRange(in.get(), range->offset, range->size, fd_);
}

void TemporaryArchive::close() {
    const int fd = fd_;
    fd_ = -1;
    // POSIX leaves the descriptor unspecified after EINTR; on Linux it is closed, so no retry.
    if (::close(fd) != 0 && errno != EINTR) throw systemFailure(errno);
}

int runApplication(const std::vector<OsString>& commandLine, bool /*showWindow*/) {
    std::vector<char*> argv;
    for (const OsString& a : commandLine) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group: a terminal's Ctrl+C reaches the launcher only, which
    // forwards a single interrupt.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    // posix_spawn, not posix_spawnp: the program is the path given, never a search.
    const int error = ::posix_spawn(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) throw systemFailure(error);

    childPid.store(pid);
    // A signal caught while the application was being started had no one to go to.
    if (firstSignal.load() != 0) forwardOnce();

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    childPid.store(0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void printError(std::string_view text) {
    std::string line = "Error: ";
    line += text;
    line += '\n';
    try {
        writeAll(STDERR_FILENO, line.data(), line.size());
    } catch (const Failure&) {
        // No standard error to report to: the exit code still says it.
    }
}

}  // namespace platform
}  // namespace launcher
