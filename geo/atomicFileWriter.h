#pragma once
// A file written beside its target and put in its place only when complete, so that a
// write that fails part-way (disk full, device gone) leaves the previous file untouched.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace geo {

// The name that stands for standard output where a file is written (and standard input
// where one is read), as command-line tools of the field take it. A file of that name
// is "./-".
inline bool isStandardStream(std::string_view path) { return path == "-"; }

class AtomicFileWriter {
public:
    // Creates a new hidden file in the target's folder (a symbolic link is followed to
    // the file it names). A target that exists and is not a regular file (a device, a
    // pipe) is written in place instead, and "-" is standard output; a folder is
    // refused. Throws std::system_error naming the target when it cannot.
    explicit AtomicFileWriter(const std::string& target, std::size_t bufferSize = std::size_t{1} << 20);
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    // Removes the new file unless commit succeeded.
    ~AtomicFileWriter();

    void write(std::string_view bytes);
    // At least n writable bytes (n at most the buffer size); advance(k) takes k of them.
    char* room(std::size_t n) {
        if (buf_.size() - used_ < n) flush();
        return buf_.data() + used_;
    }
    void advance(std::size_t n) { used_ += n; }

    // Writes what is buffered, makes it durable and renames the new file over the target,
    // with the permissions of the file it replaces. Throws std::system_error on failure.
    void commit();

    const std::string& target() const { return target_; }

private:
    void flush();
    [[noreturn]] void fail(int error) const;

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    std::vector<char> buf_;
    std::size_t used_ = 0;
    bool committed_ = false;
    bool inPlace_ = false;
};

// Removes the new files of the writers not yet committed. Async-signal-safe: for a
// program's handler of an interrupt, so that a cancelled write leaves nothing behind.
void removeTemporaryFiles() noexcept;

}  // namespace geo
