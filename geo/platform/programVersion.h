#pragma once
// The version block embedded in each program file, and reading it back.

#include <string>

namespace geo {

// "v1.2.3 build 4" from the version block embedded in the program file at path; empty
// when it holds no version block. Throws Error "GetFileVersionInfo failed: (errno) text"
// when the file cannot be read.
std::string fileVersionText(const std::string& path);
std::string fileVersionShortText(const std::string& path);
// The version of the running program, from its own embedded block.
std::string programVersion();

}  // namespace geo
