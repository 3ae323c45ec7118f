# GDAL raster benchmark (bench/gdal.sh): the 5000 x 5000 GeoTIFF written and read
# through the GDAL component. Only where the component is built.
if(TARGET geo_gdal)
  add_executable(bench_gdal_raster ${CMAKE_CURRENT_LIST_DIR}/gdalRaster.cpp)
  target_link_libraries(bench_gdal_raster PRIVATE geo_files geo_gdal)
  df_target_defaults(bench_gdal_raster)
endif()
