# Undo section of `make bench`: the history's steps, undo and journal on a 5000 x 5000 grid.
if(TARGET geoUI)
  find_package(benchmark REQUIRED)
  add_executable(bench_undo ${CMAKE_CURRENT_LIST_DIR}/undoBench.cpp)
  target_link_libraries(bench_undo PRIVATE geoUI benchmark::benchmark)
  df_target_defaults(bench_undo)
endif()
