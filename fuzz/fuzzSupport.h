#pragma once
// What the fuzz targets share: a scratch folder of the process's own for the files a
// target must write (kept in memory where the system offers /dev/shm), and the end of a
// run that broke a promise of the code under test.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

namespace fuzzing {

inline const std::filesystem::path& scratchFolder() {
    static const std::filesystem::path dir = [] {
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path d = base / ("df-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(d);
        // Gone with the process, whichever way it ends normally.
        static struct Remove {
            fs::path p;
            ~Remove() {
                std::error_code e;
                fs::remove_all(p, e);
            }
        } remove{d};
        return d;
    }();
    return dir;
}

inline std::string scratchFile(const std::string& name) { return (scratchFolder() / name).string(); }

inline void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A promise of the code under test is broken: say which, and end as a crash does, so that
// the fuzzer keeps the input.
[[noreturn]] inline void broken(const std::string& what) {
    std::fprintf(stderr, "broken promise: %s\n", what.c_str());
    std::abort();
}

}  // namespace fuzzing
