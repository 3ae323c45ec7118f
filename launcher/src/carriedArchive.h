#pragma once
// Where the application archive sits inside the launcher's own program file.
//
// The build appends the archive after the linked program, followed by a fixed trailer
// of trailerSize bytes: "DFARCHIVE:", the archive's byte count as 20 decimal digits,
// ":DFARCHIVE" (written by cmake/AttachArchive.cmake). Appending after linking keeps the
// archive out of the loaded image, so it is copied from the file and never held in memory.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace launcher {

inline constexpr std::size_t trailerSize = 40;

struct ArchiveRange {
    std::uint64_t offset = 0;  // first byte of the archive in the program file
    std::uint64_t size = 0;    // its byte count
};

// The archive's range from the program file's size and its last trailerSize bytes
// (`tail`); std::nullopt when `tail` is no trailer or names more bytes than the file has.
std::optional<ArchiveRange> locateArchive(std::uint64_t fileSize, std::string_view tail);

}  // namespace launcher
