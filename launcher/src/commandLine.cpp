#include "commandLine.h"

#include <cstddef>

namespace launcher {

namespace {

// Length in bytes of the white-space character starting at `i`, or 0. Covers the
// Unicode White_Space set so that a file saved with non-breaking or ideographic spaces
// splits where its reader sees a gap.
std::size_t whiteSpaceAt(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) {
        return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u;
    };
    const unsigned b0 = byte(i);
    switch (b0) {
    case ' ': case '\t': case '\n': case '\v': case '\f': case '\r':
        return 1;
    case 0xC2:  // U+0085 next line, U+00A0 no-break space
        return (byte(i + 1) == 0x85 || byte(i + 1) == 0xA0) ? 2 : 0;
    case 0xE1:  // U+1680 ogham space mark
        return (byte(i + 1) == 0x9A && byte(i + 2) == 0x80) ? 3 : 0;
    case 0xE2: {
        const unsigned b1 = byte(i + 1), b2 = byte(i + 2);
        if (b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF))
            return 3;  // U+2000..U+200A, U+2028, U+2029, U+202F
        if (b1 == 0x81 && b2 == 0x9F) return 3;  // U+205F
        return 0;
    }
    case 0xE3:  // U+3000 ideographic space
        return (byte(i + 1) == 0x80 && byte(i + 2) == 0x80) ? 3 : 0;
    default:
        return 0;
    }
}

std::vector<std::string_view> splitWords(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size()) {
            const std::size_t n = whiteSpaceAt(text, i);
            if (n == 0) break;
            i += n;
        }
        const std::size_t start = i;
        while (i < text.size() && whiteSpaceAt(text, i) == 0) ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::string trimQuotes(std::string_view s) {
    while (!s.empty() && s.front() == '"') s.remove_prefix(1);
    while (!s.empty() && s.back() == '"') s.remove_suffix(1);
    return std::string(s);
}

}  // namespace

bool isConsoleOption(std::string_view argument) {
    return argument == "-g" || argument == "-h" || argument == "-s" || argument == "-u";
}

std::vector<std::string> parseRuntimeArgs(std::string_view text) {
    std::vector<std::string> args;
    std::string group;
    bool inGroup = false;
    for (std::string_view word : splitWords(text)) {
        if (inGroup) {
            group += ' ';
            group += word;
            if (word.back() == '"') {
                args.push_back(trimQuotes(group));
                inGroup = false;
            }
        } else if (word.front() == '"' && word.back() != '"') {
            group.assign(word);
            inGroup = true;
        } else {
            args.push_back(trimQuotes(word));
        }
    }
    return args;
}

}  // namespace launcher
