#pragma once
// The launcher's reading of its own arguments and of the runtime arguments file.

#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// True for exactly "-g", "-h", "-s" and "-u" (no prefixes, no longer forms such as
// "-hx" or "--h"). A console option is still passed on to the application.
bool isConsoleOption(std::string_view argument);

// Parses the text of the runtime arguments file (UTF-8) into arguments, in file order.
// Words are split at runs of white space (ASCII and Unicode white space); there are no
// comments and no escapes. A word that starts with a double quote and does not end with
// one opens a group: it and the following words are joined with one space each until a
// word that ends with a double quote. Every resulting argument loses all double quotes
// at its start and end ("\"" alone becomes an empty argument); a quote inside a word
// stays. A group still open at the end of the text is dropped.
std::vector<std::string> parseRuntimeArgs(std::string_view text);

}  // namespace launcher
