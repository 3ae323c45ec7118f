#pragma once
// depthforge-cli contour: the isobaths of a raster file written as lines with a depth
// attribute to GeoPackage, shapefile, GeoJSON or DXF, through GDAL's contour generator
// and OGR (contours.h).

#include <string>

#include "cliSupport.h"
#include "isobaths.h"

namespace cli {

struct ContourOptions {
    RasterOptions raster;
    std::string out;
    geo::ContourLevels levels;  // main has checked them
    std::string format;         // --format as typed; empty: by OUT's ending
};

// Returns the exit code; failures throw to the one catch in main. Prints nothing on
// standard output; a grid without lines still writes its (empty) file, with a warning.
int runContour(const ContourOptions& options);

}  // namespace cli
