// Stands in for the Java runtime in the launcher benchmark: writes the moment it runs
// (microseconds since the epoch) to the file named by DF_BENCH_STAMP, then exits.

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const char* path = std::getenv("DF_BENCH_STAMP");
    if (!path) return 0;
    std::FILE* f = std::fopen(path, "w");
    if (!f) return 1;
    std::fprintf(f, "%lld\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
    return std::fclose(f) == 0 ? 0 : 1;
}
