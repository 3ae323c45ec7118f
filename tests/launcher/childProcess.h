#pragma once
// Starting and watching programs from the launcher tests, on POSIX and Windows.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace launchertest {

struct ExitStatus {
    int code = 0;    // exit code when the program exited
    int signal = 0;  // POSIX: the signal that ended it, else 0
};

// A started program whose standard output and error go to files. The destructor ends it
// if it is still running, so a failed test leaves nothing behind.
class ChildProcess {
public:
    struct Options {
        std::filesystem::path stdoutFile;
        std::filesystem::path stderrFile;
        int pendingSignal = 0;  // POSIX: a signal already pending (and blocked) at start
        bool ignoreChildEnds = false;  // POSIX: SIGCHLD ignored at start, as some parents leave it
    };
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const Options& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The exit status, or std::nullopt when it has not ended within `timeout`.
    std::optional<ExitStatus> wait(std::chrono::milliseconds timeout);
    // POSIX: sends `signal` to the program (not to its process group).
    void sendSignal(int signal);

private:
    long id_ = 0;
    void* handle_ = nullptr;
    std::optional<ExitStatus> status_;
};

void setEnv(const std::string& name, const std::string& value);
void unsetEnv(const std::string& name);

// The folder that holds the running test program.
std::filesystem::path programFolder();

}  // namespace launchertest
