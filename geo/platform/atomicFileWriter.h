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

// Where a write to a target path goes.
struct OutputTarget {
    enum class Kind {
        newFile,      // no file there yet: made beside and put in place
        replaceFile,  // a regular file: replaced by a complete new one, its owner and mode kept
        inPlace,      // a pipe, a FIFO, a device, a terminal: written to, never replaced
        descriptor,   // one of this process's own open descriptors ("-", /dev/stdout,
                      // /dev/fd/N, /proc/self/fd/N): written from where it stands, nothing truncated
    };
    Kind kind = Kind::newFile;
    std::string path;    // the file written: the target with its symbolic links resolved
    int descriptor = -1;  // Kind::descriptor: which one
};

// "-" is standard output (path "standard output", descriptor 1). Otherwise the target
// with its chain of symbolic links followed to the file they name (which may
// not exist yet: a dangling link's file is made), so that a write replaces that file and
// never a link. Throws std::system_error naming the target for a folder or a loop of links.
OutputTarget resolveOutputTarget(const std::string& target);

class AtomicFileWriter {
public:
    // Prepares the write to target as resolveOutputTarget finds it: a new hidden file in
    // the folder of the file it replaces or makes, or the pipe, device or descriptor
    // itself. An existing regular file that is read-only (to everyone, or to this user)
    // is refused with Refusal kMsgFileReadOnly; other failures throw std::system_error
    // naming the target.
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

    // Writes out what is buffered: a target that cannot take the bytes (a full disk or
    // device) fails here, so that a caller writing two files learns it before committing
    // the other. Throws std::system_error on failure.
    void writeOut() { flush(); }

    // Writes what is buffered, makes it durable and renames the new file over the target,
    // with the owner (where this process may set it) and permissions of the file it
    // replaces. Throws std::system_error on failure.
    void commit();

    // The target as given.
    const std::string& target() const { return target_; }

private:
    void flush();
    [[noreturn]] void fail(int error) const;

    std::string target_;
    OutputTarget where_;
    std::string temp_;
    int fd_ = -1;
    std::vector<char> buf_;
    std::size_t used_ = 0;
    bool committed_ = false;
};

// A scratch file of the program's own (a copy of standard input) that removeTemporaryFiles
// removes as well, until it is forgotten again. Only a few are kept: one more is ignored.
void registerTemporaryFile(const std::string& path);
void forgetTemporaryFile(const std::string& path);

// Removes the new files of the writers not yet committed. Async-signal-safe: for a
// program's handler of an interrupt, so that a cancelled write leaves nothing behind.
void removeTemporaryFiles() noexcept;

// Installs, for every signal that would end the program and that it may catch (interrupt,
// quit, hang-up, termination, the user signals, alarms, a broken pipe, CPU time, ...), a
// handler that removes the temporary files and then ends the program by the same signal.
// A signal the program was started ignoring stays ignored, and one that already has a
// handler (a sanitizer's) keeps it.
void removeTemporaryFilesOnSignals();

}  // namespace geo
