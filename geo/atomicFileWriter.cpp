#include "atomicFileWriter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace geo {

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

}  // namespace

void removeTemporaryFiles() noexcept {
    for (int i = 0; i < kSlots; ++i)
        if (gState[i].load() == 2) ::unlink(gPaths[i]);
}

AtomicFileWriter::AtomicFileWriter(const std::string& target, std::size_t bufferSize)
    : target_(target), buf_(bufferSize > 0 ? bufferSize : 1) {
    if (isStandardStream(target)) {
        target_ = "standard output";
        // A copy of the descriptor, so that closing it at commit leaves stdout open.
        fd_ = ::dup(STDOUT_FILENO);
        if (fd_ < 0) fail(errno);
        inPlace_ = true;
        return;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path path(target);
    // Write through a link to its file, as an in-place write would.
    if (fs::is_symlink(path, ec)) {
        const fs::path resolved = fs::weakly_canonical(path, ec);
        if (!ec) path = resolved;
    }
    target_ = path.string();
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) fail(EISDIR);
        // A device or a pipe (/dev/null, a FIFO) is written to, never replaced by a file.
        fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ < 0) fail(errno);
        inPlace_ = true;
        return;
    }
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // Room for the marks around the name within the system's 255-byte limit.
    const std::string name = path.filename().string().substr(0, 200);
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temp_ = (dir / ("." + name + "." + std::to_string(::getpid()) + "." + std::to_string(gSerial++) + ".tmp"))
                    .string();
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        const int e = errno;
        temp_.clear();
        fail(e);
    }
    registerTemporary(temp_);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) {
        unregisterTemporary(temp_);
        if (!committed_) ::unlink(temp_.c_str());
    }
}

void AtomicFileWriter::fail(int error) const {
    throw std::system_error(error, std::generic_category(), "Cannot write file \"" + target_ + "\"");
}

void AtomicFileWriter::flush() {
    const char* p = buf_.data();
    std::size_t left = used_;
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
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
    if (inPlace_) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) fail(errno);
        committed_ = true;
        return;
    }
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && ::fchmod(fd_, st.st_mode & 07777) != 0) fail(errno);
    // Durable before it takes the old file's place: a crash must not leave an empty file.
    if (::fsync(fd_) != 0) fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail(errno);
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) fail(errno);
    committed_ = true;
}

}  // namespace geo
