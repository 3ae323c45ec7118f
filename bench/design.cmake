# Design section of `make bench`: profiles, the profile panel's redraw and the channel.
if(TARGET geoUI)
  find_package(benchmark REQUIRED)
  add_executable(bench_design ${CMAKE_CURRENT_LIST_DIR}/designBench.cpp)
  target_link_libraries(bench_design PRIVATE geoUI benchmark::benchmark)
  df_target_defaults(bench_design)
endif()
