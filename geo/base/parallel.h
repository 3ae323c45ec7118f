#pragma once
// Sharing work between threads: how many to use, and running the parts. The results of
// the routines that share their work never depend on the number of threads.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace geo {

// Threads for work of `units` that is worth sharing only in stretches of at least
// minPerThread units (0: any stretch): at most `limit` (0: one per processor, at most 4),
// at least 1.
inline unsigned threadsFor(std::size_t units, std::size_t minPerThread, unsigned limit = 0) {
    const unsigned most = limit > 0 ? limit : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    if (minPerThread == 0) return units > 0 ? most : 1;
    return static_cast<unsigned>(std::clamp<std::size_t>(units / minPerThread, 1, most));
}

// Threads joined on every way out of the scope that holds them; `stop` asks them to end
// early (each reads it at its own checkpoints).
struct ThreadGroup {
    std::vector<std::thread> threads;
    std::atomic<bool> stop{false};

    ThreadGroup() = default;
    ThreadGroup(const ThreadGroup&) = delete;
    ThreadGroup& operator=(const ThreadGroup&) = delete;
    ~ThreadGroup() {
        stop = true;
        joinAll();
    }
    void joinAll() {
        for (std::thread& t : threads)
            if (t.joinable()) t.join();
    }
};

// Runs part(k) for k = 0 .. parts - 1, part 0 on the calling thread and the others on
// threads of their own (or on the calling thread too, when the system gives no more
// threads), and returns when all are done.
template <class Part>
void forEachPart(unsigned parts, Part&& part) {
    ThreadGroup helpers;
    helpers.threads.reserve(parts > 0 ? parts - 1 : 0);
    unsigned k = 1;
    try {
        for (; k < parts; ++k) helpers.threads.emplace_back([&part, k] { part(k); });
    } catch (const std::system_error&) {
        for (; k < parts; ++k) part(k);
    }
    part(0);
    helpers.joinAll();
}

}  // namespace geo
