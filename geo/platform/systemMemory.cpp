/*
 * Estimates how much memory the process can still get and words the messages for when it runs out.
 * The figures come from the system on each call, and 0 stands for unknown, in which case the
 * messages leave that clause out. Failures while reading them are swallowed, since these functions
 * run when an allocation has already failed.
 */
#include "systemMemory.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace geo {

namespace {

#ifndef _WIN32
// A value of /proc/meminfo or /proc/self/status in bytes ("Key:  1234 kB"), or 0.
std::uint64_t procValue(const char* file, const std::string& key) {
    // A file that cannot be opened yields no lines and so 0. stoull skips the blanks and stops
    // before "kB", so 1234 kB gives 1263616; it throws where no number follows the key, which the
    // callers catch.
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, key.size(), key) == 0) return std::stoull(line.substr(key.size())) * 1024;
    return 0;
}
#endif

}  // namespace

std::uint64_t availableMemory() {
#ifdef _WIN32
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return 0;
    // Address space can run out before physical memory does, so the smaller figure counts.
    return std::min<std::uint64_t>(status.ullAvailPhys, status.ullAvailVirtual);
#else
    std::uint64_t available = 0;
    try {
        available = procValue("/proc/meminfo", "MemAvailable:");
    } catch (...) {
        available = 0;
    }
#if defined(_SC_AVPHYS_PAGES)
    // Free pages alone understate what a busy machine can give (MemAvailable counts the
    // caches the kernel would drop), so they only stand in where that is not known.
    if (available == 0) {
        const long pages = ::sysconf(_SC_AVPHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
        if (pages > 0 && size > 0) available = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size);
    }
#endif
    struct rlimit limit {};
    // A limit on address space, as set by ulimit -v, may bite long before the machine is short of
    // memory. It is compared with VmSize, which counts address space too: a limit of 8 GB with 3
    // GB mapped leaves 5 GB.
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        std::uint64_t used = 0;
        try {
            used = procValue("/proc/self/status", "VmSize:");
        } catch (...) {
            used = 0;
        }
        // The values are unsigned, so a plain subtraction would wrap to a huge number once use
        // exceeds the limit.
        const std::uint64_t left = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
        available = available == 0 ? left : std::min(available, left);
    }
    return available;
#endif
}

std::string memoryText(double bytes, NumberFormat format) {
    // Units are decimal, and the floor of 1 keeps a small request from reading "0 MB". Above that,
    // 3260000000 gives 3.3 GB and 12600000000 gives 13 GB.
    if (bytes < 1e9) return floatToText(std::max(1.0, std::round(bytes / 1e6)), format) + " MB";
    const double gb = bytes / 1e9;
    return floatToText(gb < 10 ? std::round(gb * 10) / 10 : std::round(gb), format) + " GB";
}

// Builds the exception without throwing it; the caller throws, as allocateLarge does.
OutOfMemory outOfMemory(double bytes, const std::string& work) {
    const std::uint64_t available = availableMemory();
    return OutOfMemory("Not enough memory: " + work + " needed " + memoryText(bytes, {}) + " more" +
                       (available > 0 ? ", and " + memoryText(static_cast<double>(available), {}) + " is available"
                                      : std::string()));
}

std::string outOfMemoryMessage() {
    std::uint64_t taken = 0;
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    if (K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) taken = counters.PeakWorkingSetSize;
#else
    try {
        // The peak is used rather than current use, because memory may already have been released
        // by the time the message is made.
        taken = procValue("/proc/self/status", "VmHWM:");
    } catch (...) {
        taken = 0;
    }
#endif
    const std::uint64_t available = availableMemory();
    std::string text = "Not enough memory for this work";
    if (taken > 0) text += ": it needed more than the " + memoryText(static_cast<double>(taken), {}) + " it had taken";
    if (available > 0) text += " (" + memoryText(static_cast<double>(available), {}) + " is available)";
    return text;
}

}  // namespace geo
