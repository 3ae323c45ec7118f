# Vector import benchmark (bench/vector.sh): test data and the triangulation timing.
add_executable(bench_vector ${CMAKE_CURRENT_LIST_DIR}/vector.cpp)
target_link_libraries(bench_vector PRIVATE geo)
df_target_defaults(bench_vector)
