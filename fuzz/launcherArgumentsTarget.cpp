// Fuzz target: the launcher's runtime arguments file and its console options, built from
// the launcher's own sources (it shares no code with the rest), with the promises of its
// header: no argument keeps a double quote at either end, and no console option is
// anything but -g, -h, -s or -u.
#include <cstdint>
#include <string>
#include <string_view>

#include "carriedArchive.h"
#include "commandLine.h"
#include "fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string& argument : launcher::parseRuntimeArgs(text)) {
        if (!argument.empty() && (argument.front() == '"' || argument.back() == '"'))
            fuzzing::broken("an argument keeps a quote at its start or end: " + argument);
        if (launcher::isConsoleOption(argument) && argument.size() != 2)
            fuzzing::broken("a console option that is none: " + argument);
    }
    // The same bytes as the end of a program file that may carry an archive.
    if (size >= launcher::trailerSize) {
        const auto range = launcher::locateArchive(size, text.substr(size - launcher::trailerSize));
        if (range && range->offset + range->size + launcher::trailerSize != size)
            fuzzing::broken("an archive range that does not end at the trailer");
    }
    return 0;
}
