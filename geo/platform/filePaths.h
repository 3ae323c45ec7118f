#pragma once
// File names as the program's strings hold them, UTF-8, to and from std::filesystem::path.
// On Linux they pass as they are. On Windows the program runs with UTF-8 as its code page
// (its manifest), so the system's narrow calls read them as UTF-8, but the MinGW library's
// path takes narrow text byte by byte as Latin-1: every path made from or turned into a
// string goes through these two, or a name such as "Tiefen über Gründe.asc" is a
// different file to the two halves of the program.

#include <filesystem>
#include <string>
#include <string_view>

namespace geo {

inline std::filesystem::path toPath(std::string_view utf8) {
#ifdef _WIN32
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
    return std::filesystem::path(utf8);
#endif
}

inline std::string fromPath(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.string();
#endif
}

}  // namespace geo
