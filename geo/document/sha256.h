#pragma once
// SHA-256 (FIPS 180-4), for the edit log's check that a file is the one the edits were
// made on. Our own code rather than a crypto library: the core and the CLI must build for
// Windows with MinGW-w64, where no such library comes with the toolchain, and a hash of a
// file is all we need. Where the processor has the SHA extensions (x86-64) the blocks are
// compressed with them, several times faster than the portable code, which is used
// everywhere else; both give the same digest.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "progress.h"

namespace geo {

class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256();
    void update(const void* bytes, std::size_t size);
    void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
    // The digest of everything given; the object is spent afterwards.
    Digest finish();

    // For tests and measurements: whether the SHA extensions are used, and a way to turn
    // them off so that the portable code can be compared with them.
    static bool usesProcessorExtensions();
    static void setProcessorExtensionsAllowed(bool allowed);

private:
    void compress(const std::uint8_t* blocks, std::size_t count);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pendingSize_ = 0;
    std::uint64_t totalBytes_ = 0;
};

// 64 lower-case hexadecimal digits.
std::string toHex(const Sha256::Digest& digest);
std::string sha256Hex(std::string_view bytes);

// A file as the edit log names it: its size in bytes and the SHA-256 of its bytes.
struct FileFingerprint {
    std::uint64_t size = 0;
    std::string sha256;  // hexadecimal
    friend bool operator==(const FileFingerprint&, const FileFingerprint&) = default;
};

// Reads the file in large blocks, reporting (bytes read, file size); std::system_error
// naming the file when it cannot be read. A cancelled read returns an empty digest.
FileFingerprint fingerprintFile(const std::string& path, Progress& progress = noProgress());

}  // namespace geo
