#pragma once
// For a format this build of Depthforge was made without: which build reads it. The one
// place of these words, so that they follow the builds as they change.
//   Linux (the Debian package): GDAL's raster formats and PROJ's coordinate systems where
//     GDAL and PROJ were found when it was built, contour shapefiles through shapelib.
//   Windows (depthforge-cli.exe): ESRI ASCII grids, delimited matrices, xyz files and
//     contour shapefiles (shapelib built from its sources); GDAL and PROJ have no Windows
//     build within our reach.

#include <string>

namespace geo {

// `what` needs GDAL's raster formats: "Reading F, a TIFF file," or "Writing the raster
// format GTiff".
inline std::string msgNeedsGdal(const std::string& what) {
#ifdef _WIN32
    return what + " needs GDAL's raster formats, which the Windows build of Depthforge does not have; the Linux "
                  "build reads and writes them. ESRI ASCII grids, delimited matrices, xyz files and contour shapefiles work "
                  "in the Windows build";
#else
    return what + " needs the GDAL component, which this build of Depthforge does not have (GDAL and PROJ were "
                  "not found when it was built); ESRI ASCII grids, delimited matrices and xyz files work without it";
#endif
}

// `what` needs the shapefile reader: "Reading the shapefile F.shp".
inline std::string msgNeedsShapelib(const std::string& what) {
    return what + " needs shapelib, which this build of Depthforge was made without; xyz soundings import "
                  "without it";
}

}  // namespace geo
