# Undo section of `make bench`: the history's steps, undo and journal on a 5000 x 5000 grid.
if(TARGET geoUI)
  find_package(benchmark REQUIRED)
  add_executable(bench_undo ${CMAKE_CURRENT_LIST_DIR}/undoBench.cpp)
  target_link_libraries(bench_undo PRIVATE geoUI benchmark::benchmark)
  df_target_defaults(bench_undo)
endif()
# The load's file fingerprint as a program, timed beside sha256sum.
add_executable(bench_sha256 ${CMAKE_CURRENT_LIST_DIR}/sha256File.cpp)
target_link_libraries(bench_sha256 PRIVATE geo)
df_target_defaults(bench_sha256)
