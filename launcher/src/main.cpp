// The launcher: starts the product's main application, which it carries, on the Java
// runtime installed beside it, and ends with the application's exit code.

#include "launcher.h"

int main(int argc, char** argv) {
    const launcher::Outcome outcome = launcher::run(launcher::platform::arguments(argc, argv));
    // Only after run() has returned is the temporary archive gone.
    if (outcome.signal != 0) launcher::platform::endBySignal(outcome.signal);
    return outcome.exitCode;
}
