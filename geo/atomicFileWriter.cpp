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

}  // namespace

TAtomicFileWriter::TAtomicFileWriter(const std::string& target, std::size_t bufferSize)
    : target_(target), buf_(bufferSize > 0 ? bufferSize : 1) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path path(target);
    // Write through a link to its file, as an in-place write would.
    if (fs::is_symlink(path, ec)) {
        const fs::path resolved = fs::weakly_canonical(path, ec);
        if (!ec) path = resolved;
    }
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string name = path.filename().string();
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
    target_ = path.string();
}

TAtomicFileWriter::~TAtomicFileWriter() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void TAtomicFileWriter::fail(int error) const {
    throw std::system_error(error, std::generic_category(), "Cannot write file \"" + target_ + "\"");
}

void TAtomicFileWriter::flush() {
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

void TAtomicFileWriter::write(std::string_view bytes) {
    while (!bytes.empty()) {
        if (used_ == buf_.size()) flush();
        const std::size_t n = std::min(bytes.size(), buf_.size() - used_);
        std::copy(bytes.data(), bytes.data() + n, buf_.data() + used_);
        used_ += n;
        bytes.remove_prefix(n);
    }
}

void TAtomicFileWriter::commit() {
    flush();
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
