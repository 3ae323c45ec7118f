# The editor's side of `make bench`: opening a big grid in the real main window.
if(TARGET geoUI)
  add_executable(bench_image ${CMAKE_CURRENT_LIST_DIR}/imageBench.cpp)
  target_link_libraries(bench_image PRIVATE geoUI)
  df_target_defaults(bench_image)
endif()
