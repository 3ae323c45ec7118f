/*
 * Starts a program with its standard output and error sent to files, then waits for its end,
 * signals it or kills it. Two implementations of the same class stand here, one on Win32 calls and
 * one on fork and exec. The constructor leaves what the later calls need in handle_ or id_. A
 * successful wait stores the result in status_, which later waits return and which tells the
 * destructor that nothing is left to end. The environment helpers change this process's own
 * environment, which a child inherits, so they must be called before the start.
 */
#include "childProcess.h"

#include <stdexcept>
#include <thread>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif

namespace launchertest {

#ifdef _WIN32

namespace {

std::wstring wide(const std::string& s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// Quotes one argument so that the program's own command-line split gives it back.
std::wstring quoted(const std::wstring& a) {
    // Backslashes need no care here: the split takes them literally unless a quote follows. An
    // empty argument must be quoted or it would vanish from the line.
    if (!a.empty() && a.find_first_of(L" \t\"") == std::wstring::npos) return a;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : a) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Two backslashes before a quote become 2 * 2 + 1 = 5, which the split reads as two
        // backslashes and a literal quote. Before other characters they stay as they are.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // These stand before the closing quote, so they are doubled; otherwise the last one would
    // escape it.
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

HANDLE openOutput(const std::filesystem::path& path) {
    // TRUE makes the handle inheritable; without it the child could not write to the file.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE h = CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path.string());
    return h;
}

}  // namespace

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& args, const Options& options) {
    std::wstring line = L"\"" + program.wstring() + L"\"";
    for (const std::string& a : args) line += L" " + quoted(wide(a));
    const HANDLE out = openOutput(options.stdoutFile);
    const HANDLE err = openOutput(options.stderrFile);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const BOOL ok = CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr, TRUE,
                                   0, nullptr, nullptr, &startup, &process);
    // The child has its own inherited copies by now. Closing comes before the check of ok so that
    // a failed start closes them too.
    CloseHandle(out);
    CloseHandle(err);
    if (!ok) throw std::runtime_error("cannot start " + program.string());
    CloseHandle(process.hThread);
    handle_ = process.hProcess;
    id_ = static_cast<long>(process.dwProcessId);
}

ChildProcess::~ChildProcess() {
    if (!status_) {
        TerminateProcess(handle_, 99);
        // TerminateProcess only asks for the end, so this waits up to ten seconds for it to
        // happen.
        WaitForSingleObject(handle_, 10000);
    }
    CloseHandle(handle_);
}

std::optional<ExitStatus> ChildProcess::wait(std::chrono::milliseconds timeout) {
    if (status_) return status_;
    if (WaitForSingleObject(handle_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(handle_, &code);
    status_ = ExitStatus{static_cast<int>(code), 0};
    return status_;
}

void ChildProcess::sendSignal(int) { throw std::logic_error("no signals on Windows"); }

void setEnv(const std::string& name, const std::string& value) {
    SetEnvironmentVariableW(wide(name).c_str(), wide(value).c_str());
}

void unsetEnv(const std::string& name) { SetEnvironmentVariableW(wide(name).c_str(), nullptr); }

std::filesystem::path programFolder() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return std::filesystem::path(path).parent_path();
}

#else

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& args, const Options& options) {
    // These strings own the bytes argv points to, so none may be added or changed after the
    // pointers are taken. All of it is built before the fork because allocating in the child is
    // not async-signal-safe.
    std::vector<std::string> strings{program.string()};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    const std::string out = options.stdoutFile.string(), err = options.stderrFile.string();

    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Failures in the child show up as exit codes, 120 here and 121 for a failed exec, not as
        // an exception. _exit skips the exit handlers and stream buffers copied from the parent.
        if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(120);
        if (options.pendingSignal != 0) {
            // Blocked and pending: it survives exec and reaches the program as soon as
            // the program unblocks it.
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, options.pendingSignal);
            // Blocking must come before the kill, or the signal would end the child before exec.
            sigprocmask(SIG_BLOCK, &set, nullptr);
            ::kill(::getpid(), options.pendingSignal);
        }
        if (options.ignoreChildEnds) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            sigaction(SIGCHLD, &ignore, nullptr);
        }
        ::execv(argv[0], argv.data());
        ::_exit(121);
    }
    id_ = pid;
}

ChildProcess::~ChildProcess() {
    // Once wait has reaped the child its number may belong to another process, so it must not be
    // killed then.
    if (!status_) {
        ::kill(static_cast<pid_t>(id_), SIGKILL);
        int status = 0;
        ::waitpid(static_cast<pid_t>(id_), &status, 0);
    }
}

std::optional<ExitStatus> ChildProcess::wait(std::chrono::milliseconds timeout) {
    // The child can be reaped only once; a second waitpid would fail, hence the stored result.
    if (status_) return status_;
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(static_cast<pid_t>(id_), &status, WNOHANG);
        if (r == static_cast<pid_t>(id_)) {
            status_ = WIFEXITED(status) ? ExitStatus{WEXITSTATUS(status), 0}
                                        : ExitStatus{-1, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
            return status_;
        }
        if (r < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
        // Checked after waitpid, so a timeout of 0 still looks once.
        if (std::chrono::steady_clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void ChildProcess::sendSignal(int signal) { ::kill(static_cast<pid_t>(id_), signal); }

void setEnv(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), 1);
}

void unsetEnv(const std::string& name) { ::unsetenv(name.c_str()); }

std::filesystem::path programFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

#endif

}  // namespace launchertest
