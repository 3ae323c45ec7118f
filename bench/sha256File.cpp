// The fingerprint a load takes of its file for the edit log, as a program of its own, so
// that it is timed as sha256sum is: bench_sha256 FILE prints the SHA-256 of FILE.
#include <cstdio>
#include <exception>

#include "sha256.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    try {
        const geo::FileFingerprint fingerprint = geo::fingerprintFile(argv[1]);
        std::printf("%s  %s\n", fingerprint.sha256.c_str(), argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_sha256: %s\n", e.what());
        return 1;
    }
    return 0;
}
