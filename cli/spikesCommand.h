#pragma once
// depthforge-cli spikes: the suspect cells of a grid, for a reviewer to step through
// before removing them with export's despike:K.

#include "gridCommands.h"

namespace cli {

struct SpikesOptions {
    RasterOptions raster;
    double threshold = 5;  // times the local spread
    bool json = false;
};

int runSpikes(const SpikesOptions& options);

}  // namespace cli
