#pragma once
// The error log: every level into files of the logs folder, files older than 7 days
// archived (gzip) in the same folder, and every exception the program raises recorded
// with its stack trace (up to 255 frames) where the platform can tell it.

#include <string>
#include <typeinfo>

namespace geoui {

// Starts logging into a new file of logsFolder (which must exist) after archiving the
// folder's log files last written more than maxAgeDays ago. Returns the new file's path;
// throws when the file cannot be created. Until then (and when it fails) records go to
// standard error.
std::string startErrorLog(const std::string& logsFolder, int maxAgeDays = 7);

// Compresses each "*.log" file of folder last written more than maxAgeDays ago into
// "<name>.gz" beside it and removes the original. Returns how many were archived; files
// that cannot be archived are left as they are.
int archiveOldLogs(const std::string& folder, int maxAgeDays);

// Stops writing the file (flushes it); records go to standard error again.
void stopErrorLog();

// The file being written, empty when none.
std::string errorLogPath();

// Records the entry of a routine now and its exit when the scope ends.
class LogScope {
public:
    explicit LogScope(const char* name);
    ~LogScope();
    LogScope(const LogScope&) = delete;
    LogScope& operator=(const LogScope&) = delete;

private:
    const char* name_;
};

}  // namespace geoui

namespace geoui::detail {
// Records an exception being raised, with the stack, while the log file is being written.
void logRaisedException(void* object, const std::type_info* type);
// Links the hook that sees every throw of the program (a no-op where there is none).
void installThrowHook();
}  // namespace geoui::detail
