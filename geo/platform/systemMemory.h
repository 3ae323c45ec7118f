#pragma once
// How much memory the system can still give this process.

#include <cstdint>
#include <string>

#include "errors.h"
#include "numberText.h"

namespace geo {

// Bytes this process can take without making the system page or refuse: the memory the
// system reports available (Linux MemAvailable, Windows available physical memory),
// less where an address-space limit (ulimit -v) leaves less. 0 when not known.
std::uint64_t availableMemory();

// An amount of memory as messages give it: "850 MB", "3.2 GB", "24 GB".
std::string memoryText(double bytes, NumberFormat format);

// The failure of work (as "a grid of 3 rows", "the picture of ...") that needed `bytes`
// more at once than it could have: "Not enough memory: WORK needed 3.2 GB more, and
// 1.1 GB is available".
OutOfMemory outOfMemory(double bytes, const std::string& work);
// The same where the size of the request is not known: how much the program had taken.
std::string outOfMemoryMessage();

}  // namespace geo
