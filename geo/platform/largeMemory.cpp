/*
 * Hands out large blocks mapped straight from the system and aligned to 2 MB, with advice to back
 * them by huge pages; on Windows the heap serves instead and the advice does nothing.
 * allocateLarge and freeLarge derive the mapped length from the same rounding, so the caller must
 * pass the same byte count to both.
 */
#include "largeMemory.h"

#include <cstdint>
#include <new>

#include "systemMemory.h"

#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace geo {

#ifndef _WIN32
namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Rounds up to whole huge pages: 3 MB becomes 4 MB, and 4 MB stays.
std::size_t mappedSize(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }
}  // namespace

void* allocateLarge(std::size_t bytes) {
    // Map one huge page more than needed and trim it, so that the block starts on a
    // huge-page boundary.
    const std::size_t size = mappedSize(bytes);
    void* m = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw outOfMemory(static_cast<double>(bytes), "the work");
    const auto raw = reinterpret_cast<std::uintptr_t>(m);
    const std::uintptr_t aligned = (raw + kHugePage - 1) / kHugePage * kHugePage;
    // For a 4 MB block mapped at 5 MB the mapping runs to 11 MB: the block starts at 6 MB, and the
    // spare 5 to 6 and 10 to 11 are given back.
    if (aligned > raw) ::munmap(m, aligned - raw);
    const std::uintptr_t tail = aligned + size;
    if (raw + size + kHugePage > tail) ::munmap(reinterpret_cast<void*>(tail), raw + size + kHugePage - tail);
    void* p = reinterpret_cast<void*>(aligned);
    adviseHugePages(p, size);
    return p;
}

void freeLarge(void* p, std::size_t bytes) noexcept { ::munmap(p, mappedSize(bytes)); }

void adviseHugePages(const void* p, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    // Rounds inwards, so memory outside the range is never advised: 4 MB starting at 5 MB leaves
    // only 6 to 8 MB.
    const std::uintptr_t from = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t to = (begin + bytes) & ~(kHugePage - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}
#else
void* allocateLarge(std::size_t bytes) {
    try {
        return ::operator new(bytes);
    } catch (const std::bad_alloc&) {
        throw outOfMemory(static_cast<double>(bytes), "the work");
    }
}
void freeLarge(void* p, std::size_t) noexcept { ::operator delete(p); }
void adviseHugePages(const void*, std::size_t) noexcept {}
#endif

}  // namespace geo
