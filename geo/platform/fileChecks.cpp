#include "fileChecks.h"

#include "filePaths.h"

#include <cstdlib>

#ifdef _WIN32
#include <filesystem>
#include <system_error>

#include <io.h>
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace geo {

bool isValidFileName(std::string_view name) {
    if (name.empty()) return false;
    return name.find_first_of("\"*/:<>?\\|") == std::string_view::npos;
}

bool isFileInUse(const std::string& path) {
#ifdef _WIN32
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return true;
    CloseHandle(h);
    return false;
#else
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return true;
    bool inUse = false;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) inUse = true;
    if (!inUse) {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            inUse = true;
        else
            ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return inUse;
#endif
}

bool isReadOnlyFile(const std::string& path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0 || ::_access(path.c_str(), 2) != 0;
#else
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    // The superuser may write anything; a file without write permission is read-only to
    // them too, as the user who marked it meant.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
#endif
}

bool isWritableFolder(const std::string& path) {
#ifdef _WIN32
    return ::_access(path.c_str(), 2) == 0;
#else
    return ::access(path.c_str(), W_OK | X_OK) == 0;
#endif
}

std::string localAppDataFolder() {
#ifdef _WIN32
    std::string folder;
    if (const char* v = std::getenv("LOCALAPPDATA"); v && *v) {
        folder = v;
    } else {
        // A service or a scrubbed environment has no variable; the system still knows the
        // folder. The working folder is no place for the user's data.
        PWSTR known = nullptr;
        if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known))) {
            const int n = WideCharToMultiByte(CP_ACP, 0, known, -1, nullptr, 0, nullptr, nullptr);
            if (n > 1) {
                folder.resize(static_cast<std::size_t>(n));
                WideCharToMultiByte(CP_ACP, 0, known, -1, folder.data(), n, nullptr, nullptr);
                folder.resize(static_cast<std::size_t>(n - 1));
            }
        }
        CoTaskMemFree(known);
        std::error_code ec;
        if (folder.empty()) folder = fromPath(std::filesystem::temp_directory_path(ec));
    }
    while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    return folder;
#else
    std::string folder;
    if (const char* v = std::getenv("XDG_DATA_HOME"); v && *v) {
        folder = v;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        folder = std::string(home) + "/.local/share";
    } else {
        folder = "/tmp";
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
#endif
}

}  // namespace geo
