# Repair benchmarks (bench/repair.sh): holes punched into real grids, filled by ours and by
# gdal_fillnodata, scored on the punched cells; the fill's speed on a 5000 x 5000 grid.
if(TARGET GDAL::GDAL)
  add_executable(bench_repair ${CMAKE_CURRENT_LIST_DIR}/repairBench.cpp)
  target_link_libraries(bench_repair PRIVATE geo GDAL::GDAL)
  df_target_defaults(bench_repair)
endif()
