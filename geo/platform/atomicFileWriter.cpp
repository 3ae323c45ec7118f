#include "atomicFileWriter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "errors.h"
#include "fileChecks.h"
#include "filePaths.h"
#include "userMessages.h"

namespace geo {

namespace fs = std::filesystem;

namespace {

std::atomic<unsigned> gSerial{0};

// The new files being written, for removeTemporaryFiles: fixed slots, so that a signal
// handler can read them without locks or allocation.
constexpr int kSlots = 8;
constexpr std::size_t kPathRoom = 4096;
char gPaths[kSlots][kPathRoom];
std::atomic<int> gState[kSlots];  // 0 free, 1 taken, 2 holds a path
static_assert(std::atomic<int>::is_always_lock_free);

void registerTemporary(const std::string& path) {
    if (path.size() >= kPathRoom) return;
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (!gState[i].compare_exchange_strong(expected, 1)) continue;
        std::copy(path.begin(), path.end(), gPaths[i]);
        gPaths[i][path.size()] = '\0';
        gState[i].store(2);
        return;
    }
}

void unregisterTemporary(const std::string& path) {
    for (int i = 0; i < kSlots; ++i)
        if (gState[i].load() == 2 && path == gPaths[i]) {
            gState[i].store(0);
            return;
        }
}

[[noreturn]] void failFor(const std::string& target, int error) {
    throw std::system_error(error, std::generic_category(), "Cannot write file \"" + target + "\"");
}

#ifdef _WIN32
// Opened sharing its deletion: Windows removes no file that is open otherwise, and the
// interrupt handler must be able to remove the new file while its writer holds it.
int openFile(const std::string& path, int flags, int) {
    const DWORD disposition = (flags & O_CREAT) ? ((flags & O_EXCL) ? CREATE_NEW : OPEN_ALWAYS) : OPEN_EXISTING;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        switch (GetLastError()) {
            case ERROR_FILE_EXISTS:
            case ERROR_ALREADY_EXISTS: errno = EEXIST; break;
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
            case ERROR_DISK_FULL: errno = ENOSPC; break;
            case ERROR_FILENAME_EXCED_RANGE: errno = ENAMETOOLONG; break;
            default: errno = EACCES;
        }
        return -1;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) CloseHandle(h);
    return fd;
}
int closeFile(int fd) { return ::_close(fd); }
long writeFile(int fd, const char* p, std::size_t n) {
    return ::_write(fd, p, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30)));
}
int syncFile(int fd) { return ::_commit(fd); }
int processId() { return ::_getpid(); }
int removeFile(const char* path) { return ::_unlink(path); }
// Another program that holds the old file open without sharing its deletion keeps the
// new one from taking its place. Virus scanners and indexers hold a new file for a
// moment: a short wait lets them go; a program that keeps it open is named in the error.
constexpr int kHeldOpen = -1;
int replaceFile(const std::string& from, const std::string& to) {
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
        const DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_LOCK_VIOLATION)
            return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? ENOSPC : EACCES;
        if (attempt == 20) return GetFileAttributesA(to.c_str()) == INVALID_FILE_ATTRIBUTES ? EACCES : kHeldOpen;
        Sleep(50);
    }
}
#else
int openFile(const std::string& path, int flags, int mode) { return ::open(path.c_str(), flags | O_CLOEXEC, mode); }
int closeFile(int fd) { return ::close(fd); }
long writeFile(int fd, const char* p, std::size_t n) { return ::write(fd, p, n); }
int syncFile(int fd) { return ::fsync(fd); }
int processId() { return ::getpid(); }
// unlink: safe in a signal handler.
int removeFile(const char* path) { return ::unlink(path); }
int replaceFile(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno; }

// The descriptor of this process a path names: /dev/stdout, /dev/stderr, /dev/stdin,
// /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N and /proc/PID/fd/N of this process.
// Opening such a path again would start a new write at the start of the file behind it
// (or truncate it), losing what the descriptor's owner wrote before and after.
std::optional<int> ownDescriptor(const fs::path& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    const std::string p = (ec ? path : absolute).lexically_normal().generic_string();
    if (p == "/dev/stdin") return 0;
    if (p == "/dev/stdout") return 1;
    if (p == "/dev/stderr") return 2;
    for (const std::string& folder : {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
                                      std::string("/proc/thread-self/fd/"),
                                      "/proc/" + std::to_string(processId()) + "/fd/"}) {
        if (p.size() <= folder.size() || p.compare(0, folder.size(), folder) != 0) continue;
        const std::string number = p.substr(folder.size());
        if (number.size() > 9 || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        return std::stoi(number);
    }
    return std::nullopt;
}
#endif

}  // namespace

OutputTarget resolveOutputTarget(const std::string& target) {
    OutputTarget out;
    if (isStandardStream(target)) {
        out.kind = OutputTarget::Kind::descriptor;
        out.path = "standard output";
        out.descriptor = 1;
        return out;
    }
    fs::path path = toPath(target);
    std::error_code ec;
    // The chain of links, each relative to the folder of the link that names it.
    for (int hops = 0;; ++hops) {
#ifndef _WIN32
        if (const std::optional<int> fd = ownDescriptor(path)) {
            out.kind = OutputTarget::Kind::descriptor;
            out.path = fromPath(path);
            out.descriptor = *fd;
            return out;
        }
#endif
        if (!fs::is_symlink(path, ec)) break;
        if (hops == 40) failFor(target, ELOOP);
        const fs::path next = fs::read_symlink(path, ec);
        if (ec) failFor(target, ec.value());
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    out.path = fromPath(path);
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) {
        out.kind = OutputTarget::Kind::newFile;
    } else if (status.type() == fs::file_type::directory) {
        failFor(target, EISDIR);
    } else if (status.type() == fs::file_type::regular) {
        out.kind = OutputTarget::Kind::replaceFile;
    } else if (ec) {
        failFor(target, ec.value());
    } else {
        out.kind = OutputTarget::Kind::inPlace;
    }
    return out;
}

void registerTemporaryFile(const std::string& path) { registerTemporary(path); }
void forgetTemporaryFile(const std::string& path) { unregisterTemporary(path); }

void removeTemporaryFiles() noexcept {
    for (int i = 0; i < kSlots; ++i)
        if (gState[i].load() == 2) removeFile(gPaths[i]);
}

AtomicFileWriter::AtomicFileWriter(const std::string& target, std::size_t bufferSize)
    : target_(target), buf_(bufferSize > 0 ? bufferSize : 1) {
    where_ = resolveOutputTarget(target);
    // Messages name standard output, not "-".
    if (isStandardStream(target)) target_ = where_.path;
    using Kind = OutputTarget::Kind;
    switch (where_.kind) {
        case Kind::descriptor:
#ifndef _WIN32
            // A copy of the descriptor: its owner's position goes on from where this write ends.
            fd_ = ::fcntl(where_.descriptor, F_DUPFD_CLOEXEC, 3);
#else
            fd_ = ::_dup(where_.descriptor);
            if (fd_ >= 0) ::_setmode(fd_, _O_BINARY);
#endif
            if (fd_ < 0) fail(errno);
            return;
        case Kind::inPlace:
            // A device or a pipe (/dev/null, a FIFO) is written to, never replaced by a file.
            fd_ = openFile(where_.path, O_WRONLY, 0);
            if (fd_ < 0) fail(errno);
            return;
        case Kind::replaceFile:
            if (isReadOnlyFile(where_.path)) throw Refusal(kMsgFileReadOnly);
            break;
        case Kind::newFile:
            break;
    }
    const fs::path path = toPath(where_.path);
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // Room for the marks around the name within the system's 255-byte limit, cut where a
    // character begins.
    std::string name = fromPath(path.filename());
    if (name.size() > 200) {
        std::size_t cut = 200;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    // A replacement is private until it takes the old file's place with its permissions; a
    // new file gets the usual ones (the umask applies).
    const int mode = where_.kind == Kind::replaceFile ? 0600 : 0666;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temp_ = fromPath(dir / toPath("." + name + "." + std::to_string(processId()) + "." +
                                      std::to_string(gSerial++) + ".tmp"));
        // Known to the signal handler before it exists: a signal that comes as the file is
        // made must find it.
        registerTemporary(temp_);
        fd_ = openFile(temp_, O_WRONLY | O_CREAT | O_EXCL, mode);
        if (fd_ < 0) {
            const int e = errno;
            unregisterTemporary(temp_);
            errno = e;
            if (e != EEXIST) break;
        }
    }
    if (fd_ < 0) {
        const int e = errno;
        temp_.clear();
        fail(e);
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0) closeFile(fd_);
    if (!temp_.empty()) {
        unregisterTemporary(temp_);
        if (!committed_) removeFile(temp_.c_str());
    }
}

void AtomicFileWriter::fail(int error) const { failFor(target_, error); }

void AtomicFileWriter::flush() {
    const char* p = buf_.data();
    std::size_t left = used_;
    while (left > 0) {
        const long n = writeFile(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    used_ = 0;
}

void AtomicFileWriter::write(std::string_view bytes) {
    while (!bytes.empty()) {
        if (used_ == buf_.size()) flush();
        const std::size_t n = std::min(bytes.size(), buf_.size() - used_);
        std::copy(bytes.data(), bytes.data() + n, buf_.data() + used_);
        used_ += n;
        bytes.remove_prefix(n);
    }
}

void AtomicFileWriter::commit() {
    flush();
    if (temp_.empty()) {
        const int fd = fd_;
        fd_ = -1;
        if (closeFile(fd) != 0) fail(errno);
        committed_ = true;
        return;
    }
#ifndef _WIN32
    struct stat st {};
    if (where_.kind == OutputTarget::Kind::replaceFile && ::stat(where_.path.c_str(), &st) == 0) {
        // The owner first (a change of owner clears set-id bits), where this process may
        // give it: a user other than the owner may not, and the file then becomes theirs.
        const bool kept = ::fchown(fd_, st.st_uid, st.st_gid) == 0 || ::fchown(fd_, static_cast<uid_t>(-1), st.st_gid) == 0;
        (void)kept;
        if (::fchmod(fd_, st.st_mode & 07777) != 0) fail(errno);
    }
#endif
    // Durable before it takes the old file's place: a crash must not leave an empty file.
    if (syncFile(fd_) != 0) fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (closeFile(fd) != 0) fail(errno);
#ifdef _WIN32
    // The read-only attribute of the file replaced is refused before; keep its others.
    if (where_.kind == OutputTarget::Kind::replaceFile) {
        const DWORD attributes = GetFileAttributesA(where_.path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(temp_.c_str(), attributes);
    }
#endif
    if (const int e = replaceFile(temp_, where_.path); e != 0) {
#ifdef _WIN32
        if (e == kHeldOpen)
            throw std::system_error(EBUSY, std::generic_category(),
                                    "Cannot write file \"" + target_ + "\": another program holds it open, so it was "
                                    "kept as it was");
#endif
        fail(e);
    }
    committed_ = true;
}

namespace {

void removeTemporaryFilesAndEnd(int sig) {
    removeTemporaryFiles();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

void removeTemporaryFilesOnSignals() {
    // Signals of a fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS) are left to
    // whoever reports them; an abort (an escaped exception) and the signals from outside
    // are caught.
    static constexpr int kSignals[] = {
        SIGINT, SIGTERM, SIGABRT,
#ifdef _WIN32
        SIGBREAK,
#else
        SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL,
#ifdef SIGPWR
        SIGPWR,
#endif
#ifdef SIGSTKFLT
        SIGSTKFLT,
#endif
#endif
    };
    for (const int sig : kSignals) {
        const auto previous = std::signal(sig, removeTemporaryFilesAndEnd);
        if (previous != SIG_DFL && previous != SIG_ERR) std::signal(sig, previous);
    }
#if !defined(_WIN32) && defined(SIGRTMIN)
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
        const auto previous = std::signal(sig, removeTemporaryFilesAndEnd);
        if (previous != SIG_DFL && previous != SIG_ERR) std::signal(sig, previous);
    }
#endif
}

}  // namespace geo
