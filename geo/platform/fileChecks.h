#pragma once
// Checks of files the user names, and the user's application-data folder.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace geo {

// True when the existing file cannot be opened for reading and writing, or another
// process holds a lock on it.
bool isFileInUse(const std::string& path);
// True when the existing file is read-only: marked so (no write permission for anyone;
// Windows: the read-only attribute), or not writable by this user. False for a file that
// does not exist.
bool isReadOnlyFile(const std::string& path);
// True when files can be made and removed in the folder.
bool isWritableFolder(const std::string& path);
// False for an empty name or one holding any of  " * / : < > ? \ |
bool isValidFileName(std::string_view name);
// Refusal, saying why, where a name the user gave as a FILE is not a path to a file as
// the format libraries would take it: a connection string of a format library or a URL
// (DRIVER:..., MEM:::..., http://...), one of GDAL's virtual file systems (/vsi...), or a
// document given in place of a file (<VRTDataset>...). A Windows drive ("C:\...") is a
// path. Names only: whether the file exists is not asked.
void requireFileName(std::string_view name);
// A FILE about to be read: Refusal for a name that is not a file's (notAFileName), and
// for a folder or a device (which may never end: /dev/zero). A missing file, a pipe and
// a FIFO pass, for the reader to open or report.
void requireReadableFile(const std::string& path);

// The largest file read whole into memory as a document (an edit log): far beyond any
// real one, far below the memory a file that never ends would take.
inline constexpr std::uint64_t kLargestDocumentBytes = std::uint64_t{256} << 20;
// Refusal where path cannot be read as a document of at most `most` bytes: a device (one
// that never ends, /dev/zero), a folder, or a file larger than that; `what` follows the
// reason (": it is not an edit log"). Pipes and FIFOs are read as streams and bounded
// while they are read; a missing file is the reader's to report.
void requireBoundedFile(const std::string& path, std::uint64_t most, std::string_view what = {});

// True when a and b name the same file: through symbolic and hard links and different
// spellings of the path. A name with no file yet is compared by the file a write would
// make (its links followed, its folder's path resolved).
bool isSameFile(const std::string& a, const std::string& b);

// The user's local application-data folder, without a trailing separator.
std::string localAppDataFolder();

}  // namespace geo
