/*
 * Checks paths the user gives before they are opened or written: by the name alone, by type and
 * size, by identity, and by locks and permissions; it also finds the folder for the user's data.
 * The require functions throw Refusal with the reason as its text, while the others return their
 * answer. requireReadableFile runs the name check first, then the check of what lies on disk.
 * Nothing is kept between calls, so an answer about a file holds only for the moment it was asked.
 */
#include "fileChecks.h"

#include <cctype>
#include "filePaths.h"

#include <cstdlib>
#include <filesystem>

#include "errors.h"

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

namespace {

// Returns the reason for refusing the name, or nullopt when it may be a path; nothing on disk is
// consulted. The first test that matches decides the wording.
std::optional<std::string> notAFileName(std::string_view name) {
    const std::string shown = "\"" + shownText(name, 60) + "\"";
    std::size_t first = 0;
    while (first < name.size() && (name[first] == ' ' || name[first] == '\t' || name[first] == '\r' || name[first] == '\n'))
        ++first;
    // Leading blanks are skipped for the document test alone; the tests below look at the name as
    // given. A name of blanks only leaves an empty view here, hence the check before front().
    const std::string_view trimmedName = name.substr(first);
    if (!trimmedName.empty() && trimmedName.front() == '<')
        return shown + " is a document, not the name of a file: give the file that holds it";
    // GDAL's virtual file systems, whichever separator Windows users type.
    if (name.size() >= 4 && (name[0] == '/' || name[0] == '\\') && (name[1] | 0x20) == 'v' && (name[2] | 0x20) == 's' &&
        (name[3] | 0x20) == 'i')
        return shown + " names a file inside a format library's virtual file system, not a file: give the file itself";
    // DRIVER:... and scheme://...: a word of two characters or more before a colon. One
    // letter is a Windows drive.
    std::size_t word = 0;
    // The cast matters because isalnum is undefined for negative char values, which UTF-8 bytes
    // can be.
    while (word < name.size() && (std::isalnum(static_cast<unsigned char>(name[word])) || name[word] == '_' ||
                                  name[word] == '-' || name[word] == '+' || name[word] == '.'))
        ++word;
    // "MEM:::x" gives word 3 and is refused, "C:\x" gives word 1 and passes. In "./a:b" the scan
    // stops at the slash with word 1, so the colon is never reached.
    if (word >= 2 && word < name.size() && name[word] == ':')
        return shown + " is a connection string or address, not the name of a file; a file whose name holds a "
                       "colon is read as ./NAME";
    for (const char c : name)
        if (c == '\0' || c == '\n' || c == '\r')
            return shown + " holds a line break or a zero byte, which no file name here has";
    return std::nullopt;
}

}  // namespace

void requireFileName(std::string_view name) {
    if (auto why = notAFileName(name)) throw Refusal(*why);
}

void requireReadableFile(const std::string& path) {
    requireFileName(path);
    // With the largest possible limit the size test can never refuse a regular file, so only the
    // type of the path counts.
    requireBoundedFile(path, UINT64_MAX);
}

void requireBoundedFile(const std::string& path, std::uint64_t most, std::string_view what) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // status follows symbolic links, so a link to a folder is refused as a folder.
    const fs::file_status status = fs::status(path, ec);
    if (ec) return;
    const std::string shown = "\"" + shownText(path, 200) + "\"";
    std::string why;
    switch (status.type()) {
        case fs::file_type::regular: {
            const std::uintmax_t size = fs::file_size(path, ec);
            // A size that cannot be read is left for the reader to report, like a status that
            // cannot be read above.
            if (ec || size <= most) return;
            // The shift turns bytes into whole units of 1048576: a limit of 268435456 is shown as
            // 256 MB.
            why = shown + " is larger than " + std::to_string(most >> 20) + " MB, more than a file of this kind holds";
            break;
        }
        case fs::file_type::fifo:
            return;
        case fs::file_type::directory:
            why = shown + " is a folder, not a file";
            break;
        default:
            why = shown + " is a device, not a file";
            break;
    }
    throw Refusal(why + std::string(what));
}

namespace {

// Where a write to path lands: its chain of symbolic links followed (a dangling link's
// file is made where it points), then its folders resolved.
std::filesystem::path whereWritten(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p(path);
    // is_symlink looks at the link itself, so a dangling link is followed too. The limit of 40
    // hops ends the walk on links that point at each other.
    for (int hop = 0; hop < 40 && fs::is_symlink(p, ec); ++hop) {
        const fs::path next = fs::read_symlink(p, ec);
        if (ec) break;
        // A relative link counts from the folder that holds the link, not from the working folder:
        // /a/b/link pointing to ../c becomes /a/b/../c.
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    // weakly_canonical resolves the part of the path that exists and only normalizes the rest, so
    // the file itself need not exist. If even that fails, the absolute path tidied as text stands
    // in.
    const fs::path resolved = fs::weakly_canonical(p, ec);
    return ec ? fs::absolute(p, ec).lexically_normal() : resolved;
}

}  // namespace

bool isSameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code ea, eb;
    // Two existing files are compared by the identity the system gives them, which is how hard
    // links with unrelated names match. As soon as one is missing, only the resolved paths can be
    // compared.
    if (fs::exists(a, ea) && fs::exists(b, eb)) {
        std::error_code ec;
        return fs::equivalent(a, b, ec) && !ec;
    }
    return whereWritten(a) == whereWritten(b);
}

bool isFileInUse(const std::string& path) {
#ifdef _WIN32
    // Share mode 0 asks for sole use, so the open fails while another handle to the file is open.
    // OPEN_EXISTING keeps the check from creating the file; a missing one therefore counts as in
    // use.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return true;
    CloseHandle(h);
    return false;
#else
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return true;
    bool inUse = false;
    // The zeroed start and length with SEEK_SET cover the file from its first byte to its end,
    // however long it grows.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // F_GETLK takes no lock: it sets l_type to F_UNLCK when a write lock could be had, and
    // otherwise describes the lock in the way.
    if (::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) inUse = true;
    if (!inUse) {
        // On Linux, flock locks on a local file are separate from fcntl locks, so both kinds must
        // be asked. LOCK_NB returns at once instead of waiting for the holder, and a lock gained
        // here is released straight away.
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
    // A missing file is not read-only. Otherwise mode 0444 is enough for a yes, whoever asks,
    // while for 0644 access decides whether this user may write.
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
    // Making or removing an entry in a folder takes search permission (X_OK) as well as write
    // permission.
    return ::access(path.c_str(), W_OK | X_OK) == 0;
#endif
}

// Takes the first source that gives a folder; a variable that is set but empty counts as unset.
// The loops that strip trailing separators stop at a length of 3 on Windows and 1 elsewhere, so
// that the roots "C:\" and "/" survive.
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
            // The first call only measures, and its count includes the terminating zero: a path of
            // 20 single-byte characters gives 21. The string is sized for that, filled, then cut
            // back to 20.
            const int n = WideCharToMultiByte(CP_ACP, 0, known, -1, nullptr, 0, nullptr, nullptr);
            if (n > 1) {
                folder.resize(static_cast<std::size_t>(n));
                WideCharToMultiByte(CP_ACP, 0, known, -1, folder.data(), n, nullptr, nullptr);
                folder.resize(static_cast<std::size_t>(n - 1));
            }
        }
        // The buffer has to be freed whether or not the lookup succeeded; a null pointer is
        // accepted.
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
