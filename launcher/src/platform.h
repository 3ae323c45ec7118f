#pragma once
// The launcher's platform layer: one implementation for POSIX systems
// (platformPosix.cpp) and one for Windows (platformWin32.cpp). Paths and arguments are
// kept in the system's own string form (OsString) so that nothing is lost on the way
// from the command line to the application; messages are UTF-8.
//
// Functions that can fail throw Failure carrying only the system's text for the error;
// the caller adds the text of its step.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "carriedArchive.h"

namespace launcher {

#ifdef _WIN32
using OsString = std::wstring;
#else
using OsString = std::string;
#endif

std::string toUtf8(const OsString& s);
OsString fromUtf8(std::string_view s);

namespace platform {

// The arguments after the program name, unchanged and in order.
std::vector<OsString> arguments(int argc, char** argv);

// Windows: attaches to the parent's console or else creates one, then re-opens standard
// output and error on "CONOUT$" and standard input on "CONIN$" (each only when its device
// opens); gives up silently. POSIX: the launcher already has its terminal; nothing to do.
void attachConsole();

// Absolute path of the running program file.
OsString executablePath();
// The folder that holds `path` (its text up to the last separator).
OsString parentFolder(const OsString& path);
// Installation paths below the base folder.
OsString runtimeProgram(const OsString& base);    // runtime/bin/java, runtime\bin\java.exe
OsString runtimeArgsFile(const OsString& base);   // static/runtime-args.txt

// The whole content of the file at `path`.
std::string readFile(const OsString& path);

// True only when the file system reports that `path` does not exist; any other outcome
// of the look-up (it exists, access denied, ...) is false.
bool reportedMissing(const OsString& path);

// Catches the interrupt and termination signals (Windows: console control events) from
// now on. The first one caught is forwarded once to the application as an interrupt if it
// has been started (Windows: a Ctrl+C event, which the system keeps from an application
// started as a group of its own, so it acts there only through its own console); later ones are
// dropped. Call before the temporary archive exists, so that no signal can end the
// launcher while the file is on disk.
void catchSignals();
// The first signal caught so far, or 0.
int caughtSignal();
// Ends the launcher as the signal `signal` would have ended it had it not been caught.
[[noreturn]] void endBySignal(int signal);

// The temporary copy of the archive: a new file (created exclusively, readable and
// writable by the user only) named "vantor-<random>.jar" in the system's temporary folder
// (POSIX: $TMPDIR where set, else /tmp). The destructor closes it if still open and
// deletes it, so every way out of the launcher removes it.
class TemporaryArchive {
public:
    TemporaryArchive();  // creates the file
    ~TemporaryArchive();
    TemporaryArchive(const TemporaryArchive&) = delete;
    TemporaryArchive& operator=(const TemporaryArchive&) = delete;

    const OsString& path() const { return path_; }
    // Copies the archive carried at the end of `program` into the file, in large blocks
    // or by the system's own copy, never holding the whole archive in memory.
    void writeFrom(const OsString& program);
    void close();

private:
    OsString path_;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// Starts the program commandLine[0] with the argument vector `commandLine` (never through
// a shell), the launcher's standard streams, in a new process group and, on Windows, with
// its window hidden unless `showWindow`. Waits for it and returns its exit code (the full
// value the system reports; -1 when there is none, e.g. it ended by a signal).
// Throws Failure when it cannot be started.
int runApplication(const std::vector<OsString>& commandLine, bool showWindow);

// Writes "Error: <text>" and a line break to standard error.
void printError(std::string_view text);

}  // namespace platform
}  // namespace launcher
