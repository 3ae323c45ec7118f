/*
 * Finds the version of a program file by scanning its bytes for a marked block, without running or
 * parsing the program. Both public functions share the scan and differ only in how they print the
 * numbers: a file without a block gives an empty string, and one that cannot be read throws.
 */
#include "programVersion.h"

#include "errors.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <locale.h>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace geo {

namespace {

struct FileVersion {
    int major = 0, minor = 0, release = 0, build = 0;
};

// The version block is "DFVERSIONBLOCK{a.b.c.d}" inside the program file. The marker
// is assembled at run time so the reader's own code never holds a complete block.
enum class VersionRead { found, none, failed };

VersionRead readVersionBlock(const std::string& path, FileVersion& v, int& err) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // A stream need not set errno when it fails to open, so ENOENT stands in and the error is
        // never reported as 0.
        err = errno ? errno : ENOENT;
        return VersionRead::failed;
    }
    std::string marker = "DFVERSION";
    marker += "BLOCK{";
    std::vector<char> buf(1 << 20);
    std::string carry;
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0) break;
        // The last 64 characters of the previous piece go in front, so a block cut by the boundary
        // is still found. That suffices for the longest block accepted: 15 for the marker, 48 for
        // the body and 1 for the brace.
        std::string chunk = carry;
        chunk.append(buf.data(), got);
        for (std::size_t pos = chunk.find(marker); pos != std::string::npos; pos = chunk.find(marker, pos + 1)) {
            const std::size_t start = pos + marker.size();
            const std::size_t end = chunk.find('}', start);
            if (end == std::string::npos || end - start > 48) continue;
            const std::string body = chunk.substr(start, end - start);
            int a, b, c, d;
            char tail;
            if (std::sscanf(body.c_str(), "%d.%d.%d.%d%c", &a, &b, &c, &d, &tail) == 4) {
                v = {a, b, c, d};
                return VersionRead::found;
            }
        }
        carry = chunk.size() > 64 ? chunk.substr(chunk.size() - 64) : chunk;
    }
    // Reaching the end of the file also stops the loop but does not set bad(); only a real read
    // error does.
    if (in.bad()) {
        err = EIO;
        return VersionRead::failed;
    }
    return VersionRead::none;
}

[[noreturn]] void versionFailure(int err) {
    throw Error("GetFileVersionInfo failed: (" + std::to_string(err) + ") " + std::strerror(err));
}

}  // namespace

std::string fileVersionText(const std::string& path) {
    FileVersion v;
    int err = 0;
    switch (readVersionBlock(path, v, err)) {
        case VersionRead::failed:
            // Does not return, so control cannot fall into the next case.
            versionFailure(err);
        case VersionRead::none:
            return {};
        case VersionRead::found:
            break;
    }
    char buf[96];
    std::snprintf(buf, sizeof buf, "v%d.%d.%d build %d", v.major, v.minor, v.release, v.build);
    return buf;
}

std::string fileVersionShortText(const std::string& path) {
    FileVersion v;
    int err = 0;
    switch (readVersionBlock(path, v, err)) {
        case VersionRead::failed:
            versionFailure(err);
        case VersionRead::none:
            return {};
        case VersionRead::found:
            break;
    }
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d.%d", v.major, v.minor);
    return buf;
}

}  // namespace geo
