# Patch benchmarks (bench/patch.sh): three 2000 x 2000 surveys, one in another coordinate
# system, patched into the 5000 x 5000 grid, against gdalwarp of the same surveys onto it.
if(TARGET GDAL::GDAL AND TARGET geo_gdal)
  add_executable(bench_patch ${CMAKE_CURRENT_LIST_DIR}/patchBench.cpp)
  target_link_libraries(bench_patch PRIVATE geo geo_files)
  df_target_defaults(bench_patch)
endif()
