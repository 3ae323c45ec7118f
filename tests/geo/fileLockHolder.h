#pragma once
// Another process holding an exclusive lock on a file, for as long as this object lives:
// how a file in use by another program looks to the in-use check.

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <windows.h>

// Windows decides sharing by open handle, not by process: a handle that shares nothing,
// held here, is what another program's exclusive open looks like. `share` lets a test
// hold it as readers that let others write or delete do.
class FileLockHolder {
public:
    explicit FileLockHolder(const std::string& path, DWORD share = 0) {
        handle_ = CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) ADD_FAILURE() << "cannot hold " << path << " open: " << GetLastError();
    }
    ~FileLockHolder() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    FileLockHolder(const FileLockHolder&) = delete;
    FileLockHolder& operator=(const FileLockHolder&) = delete;

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

class FileLockHolder {
public:
    explicit FileLockHolder(const std::string& path) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(done_) != 0) ADD_FAILURE() << "pipe";
        child_ = fork();
        if (child_ == 0) {
            const int fd = ::open(path.c_str(), O_RDWR);
            flock(fd, LOCK_EX);
            char c = 1;
            (void)!write(ready[1], &c, 1);
            (void)!read(done_[0], &c, 1);  // until the holder is released
            _exit(0);
        }
        char c;
        if (read(ready[0], &c, 1) != 1) ADD_FAILURE() << "the locking process did not start";
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~FileLockHolder() {
        char c = 1;
        (void)!write(done_[1], &c, 1);
        waitpid(child_, nullptr, 0);
        ::close(done_[0]);
        ::close(done_[1]);
    }
    FileLockHolder(const FileLockHolder&) = delete;
    FileLockHolder& operator=(const FileLockHolder&) = delete;

private:
    int done_[2] = {-1, -1};
    pid_t child_ = -1;
};

#endif
