#pragma once
// Large blocks of memory on huge pages. A block of hundreds of megabytes touched for the
// first time costs one page fault per 4 KB page; asking for 2 MB pages where the system
// has them makes a 25M-cell grid cost a few hundred faults instead of fifty thousand.
// Where there are none (Windows) the blocks come from the ordinary heap.

#include <cstddef>
#include <vector>

namespace geo {

// Blocks of at least this size are worth a mapping of their own.
inline constexpr std::size_t kLargeBlock = std::size_t{1} << 20;

// A block straight from the system, starting on a huge-page boundary and asking for huge
// pages; throws OutOfMemory (a std::bad_alloc) saying its size. Freed with freeLarge and
// the same size.
void* allocateLarge(std::size_t bytes);
void freeLarge(void* p, std::size_t bytes) noexcept;

// Asks for huge pages behind the whole huge pages of [p, p + bytes) that are not yet
// touched (the storage a vector has reserved, for example); nothing where the system has
// no such advice.
void adviseHugePages(const void* p, std::size_t bytes) noexcept;
// The storage the vector has reserved.
template <class T, class Allocator>
void adviseHugePages(const std::vector<T, Allocator>& v) noexcept {
    adviseHugePages(v.data(), v.capacity() * sizeof(T));
}

}  // namespace geo
