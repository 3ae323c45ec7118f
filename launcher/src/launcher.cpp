/*
 * Carries out one launch: it reads the runtime arguments, copies the carried archive to a
 * temporary file, runs Java on it and returns the outcome. Each step wraps a Failure in its own
 * text and passes it outwards, and run turns it into a printed message and exit code 1.
 */
#include "launcher.h"

#include <algorithm>
#include <optional>

#include "commandLine.h"
#include "failure.h"

namespace launcher {

namespace {

std::vector<OsString> loadRuntimeArgs(const OsString& base) {
    std::string text;
    try {
        text = platform::readFile(platform::runtimeArgsFile(base));
    } catch (const Failure& f) {
        throw wrapped("cannot read runtime args file: ", f);
    }
    std::vector<OsString> args;
    for (const std::string& a : parseRuntimeArgs(text)) args.push_back(fromUtf8(a));
    return args;
}

Outcome launchApplication(const OsString& program, const OsString& base,
                          const std::vector<OsString>& runtimeArgs,
                          const std::vector<OsString>& args, bool console) {
    const OsString java = platform::runtimeProgram(base);
    // Only a definite "does not exist" stops here; other problems with the path surface when the
    // program is started.
    if (platform::reportedMissing(java))
        throw Failure("Java runtime not found at " + toUtf8(java));

    // Caught from here on: a signal must not end the launcher while the archive is on disk.
    platform::catchSignals();

    // The optional lets creation have its own try block while the object lives on to the end of
    // the function, where its destructor deletes the file on return or throw.
    std::optional<platform::TemporaryArchive> archive;
    try {
        archive.emplace();
    } catch (const Failure& f) {
        throw wrapped("failed to create temporary file: ", f);
    }
    try {
        archive->writeFrom(program);
    } catch (const Failure& f) {
        throw wrapped("failed to write jar data to temporary file: ", f);
    }
    try {
        // Closed before Java opens the file, and explicitly, so that an error on closing is
        // reported rather than lost in the destructor.
        archive->close();
    } catch (const Failure& f) {
        throw wrapped("failed to close temporary file: ", f);
    }

    // Interrupted before the application exists: nothing to forward to, so stop here,
    // as the signal asked, once the archive is gone.
    if (const int signal = platform::caughtSignal()) return {0, signal};

    std::vector<OsString> commandLine{java};
    // Java takes options before -jar as its own and everything after the archive path as the
    // application's, so this order matters.
    commandLine.insert(commandLine.end(), runtimeArgs.begin(), runtimeArgs.end());
    commandLine.push_back(fromUtf8("-jar"));
    commandLine.push_back(archive->path());
    commandLine.insert(commandLine.end(), args.begin(), args.end());
    try {
        // Blocks until the application ends, which keeps the archive on disk for as long as it is
        // in use.
        return {platform::runApplication(commandLine, console), 0};
    } catch (const Failure& f) {
        throw wrapped("failed to execute Java application: ", f);
    }
}

}  // namespace

Outcome run(const std::vector<OsString>& args) {
    const bool console = std::any_of(args.begin(), args.end(), [](const OsString& a) {
        return isConsoleOption(toUtf8(a));
    });
    // Done before the first step that can fail, so that an error message has a console to appear
    // on.
    if (console) platform::attachConsole();
    try {
        OsString program;
        try {
            program = platform::executablePath();
        } catch (const Failure& f) {
            throw wrapped("failed to get executable path: ", f);
        }
        const OsString base = platform::parentFolder(program);
        std::vector<OsString> runtimeArgs;
        try {
            runtimeArgs = loadRuntimeArgs(base);
        } catch (const Failure& f) {
            // The prefixes add up to "failed to load runtime args: cannot read runtime args file:
            // " followed by the system's text.
            throw wrapped("failed to load runtime args: ", f);
        }
        try {
            return launchApplication(program, base, runtimeArgs, args, console);
        } catch (const Failure& f) {
            throw wrapped("failed to launch application: ", f);
        }
    } catch (const Failure& f) {
        platform::printError(f.what());
        return {1, 0};
    }
}

}  // namespace launcher
