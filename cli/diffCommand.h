#pragma once
// depthforge-cli diff: cut, fill and net volumes between two grids on the same cells, and
// their difference grid. Takes its options as typed and returns the exit code; failures
// throw to the one catch in main.

#include <optional>
#include <string>

#include "baseTypes.h"
#include "cliSupport.h"

namespace cli {

struct DiffOptions {
    RasterOptions raster;  // the first grid (A) and the load options of both
    std::string second;    // the second grid (B)
    OutputOptions out;     // the difference grid B - A; no file: none written
    bool hasRegion = false;
    geo::CellPolygon region;  // cells; default: the whole grid
    std::optional<RegionSource> regionSource;  // in map coordinates or from a file instead
    bool json = false;
};

int runDiff(const DiffOptions& options);

}  // namespace cli
