#pragma once
// What this computer's memory holds for the program now, for work that checks its size
// before it starts.

#include <cstdint>

namespace geo {

// Bytes of physical memory that new work can take now without swapping: the kernel's
// estimate of available memory (free memory and caches it can drop); 0 when unknown.
std::uint64_t availableMemory();

}  // namespace geo
