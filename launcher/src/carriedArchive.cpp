/*
 * Finds the archive at the end of the program file by checking the fixed trailer and counting back
 * from it.
 */
#include "carriedArchive.h"

namespace launcher {

std::optional<ArchiveRange> locateArchive(std::uint64_t fileSize, std::string_view tail) {
    constexpr std::string_view head = "DFARCHIVE:";
    constexpr std::string_view foot = ":DFARCHIVE";
    constexpr std::size_t digits = trailerSize - head.size() - foot.size();
    static_assert(digits == 20);
    if (fileSize < trailerSize || tail.size() != trailerSize) return std::nullopt;
    if (tail.substr(0, head.size()) != head || tail.substr(trailerSize - foot.size()) != foot)
        return std::nullopt;
    std::uint64_t size = 0;
    for (char c : tail.substr(head.size(), digits)) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, because 20 digits can exceed 64 bits.
        if (size > (UINT64_MAX - digit) / 10) return std::nullopt;
        size = size * 10 + digit;
    }
    if (size > fileSize - trailerSize) return std::nullopt;
    // A 1000-byte file naming 600 archive bytes gives offset 1000 - 40 - 600 = 360.
    return ArchiveRange{fileSize - trailerSize - size, size};
}

}  // namespace launcher
