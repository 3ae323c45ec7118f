# Cut and fill benchmarks (bench/diff.sh): the volumes of a 5000 x 5000 pair against a
# plain sum of both grids, and the volumes of an edit region as the window asks for them.
find_package(benchmark REQUIRED)
add_executable(bench_diff ${CMAKE_CURRENT_LIST_DIR}/diffBench.cpp)
target_link_libraries(bench_diff PRIVATE geo benchmark::benchmark)
df_target_defaults(bench_diff)
