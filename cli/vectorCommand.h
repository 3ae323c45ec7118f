#pragma once
// depthforge-cli grid: a grid built from vector data as the "Import vector file" dialog
// builds it, taken over as the main window takes it after OK, and written whole.

#include <string>

#include "cliSupport.h"
#include "numberText.h"
#include "vectorImport.h"

namespace cli {

struct GridVectorOptions {
    std::string vector;  // a .shp file (with .shx and .dbf) or an xyz text file; "-": xyz on standard input
    OutputOptions out;
    int target = geo::kDefaultTargetLength;  // "Target x or y length", checked by main
    std::string field;          // shapefile: the numeric field of the heights; "" the first one
    bool zFromPoints = false;   // shapefile: heights from the points' z
    int skipRows = 0;           // xyz: leading lines to ignore
    bool zxy = false;           // xyz: depth, easting, northing columns
    bool flip = false;          // reverse heights and depths before the take-over
    std::string zone;           // UTM zone as typed in the Options dialog
    bool degrees = false;       // positions are longitude/latitude degrees: re-grid onto metres with a zone
    bool xyz = false;           // write xyz points instead of a grid
    CommonOptions common;
};

// Returns the exit code; failures throw to the one catch in main.
int runGrid(const GridVectorOptions& options);

}  // namespace cli
