#pragma once
// The launcher's run: console, base folder, runtime arguments, the runtime program, the
// temporary archive, the application and its exit code.

#include <vector>

#include "platform.h"

namespace launcher {

struct Outcome {
    int exitCode = 0;  // the application's exit code, or 1 when the launcher failed
    int signal = 0;    // a signal caught before the application started, else 0
};

// Runs the launcher with the arguments after its program name. Failures are printed
// ("Error: ..." on standard error) and give exit code 1. The temporary archive is
// removed before this returns, on every path.
Outcome run(const std::vector<OsString>& args);

}  // namespace launcher
