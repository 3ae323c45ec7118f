# Grid benchmarks (bench/grid.sh): the 5000 x 5000 test grid generator and the in-memory
# timings of the polygon edit and the rotation against a plain copy.
add_executable(bench_grid_generate ${CMAKE_CURRENT_LIST_DIR}/gridGenerate.cpp)
df_target_defaults(bench_grid_generate)

find_package(benchmark REQUIRED)
add_executable(bench_grid_ops ${CMAKE_CURRENT_LIST_DIR}/gridOps.cpp)
target_link_libraries(bench_grid_ops PRIVATE geo benchmark::benchmark)
df_target_defaults(bench_grid_ops)
