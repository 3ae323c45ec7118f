#pragma once
// Checks of files the user names, and the user's application-data folder.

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
// The user's local application-data folder, without a trailing separator.
std::string localAppDataFolder();

}  // namespace geo
