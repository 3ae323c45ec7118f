#pragma once
// depthforge-cli patch: surveys resampled onto a base grid's cells through GDAL's warper
// and laid over it by priority, their edges blended, the report of what each did printed
// and the patched grid written as export writes it.

#include <string>
#include <vector>

#include "cliSupport.h"
#include "gridCommands.h"
#include "surveyPatch.h"

namespace cli {

// --source-map band: the map as OUT's second band (a raster GDAL writes).
inline constexpr const char* kSourceMapBand = "band";

struct PatchCommandOptions {
    ExportOptions output;  // BASE (output.raster.file), OUT, the region, --log-out, writing choices
    std::vector<std::string> surveys;
    std::vector<int> priorities;  // one per survey; empty: later over earlier
    geo::PatchOptions patch;      // resampling, depth limits, blend (the survey load's choices filled in here)
    std::string sourceMap;        // where the source map goes: a file, kSourceMapBand, or empty for nowhere
    bool json = false;
};

int runPatch(const PatchCommandOptions& options);

}  // namespace cli
