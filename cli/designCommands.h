#pragma once
// depthforge-cli profile and channel: the depth along a line, and a dredged channel by
// design with its volumes. Each takes its options as typed and returns the exit code;
// failures throw to the one catch in main.

#include <string>
#include <vector>

#include "baseTypes.h"
#include "channelEdit.h"
#include "cliSupport.h"
#include "gridCommands.h"

namespace cli {

struct ProfileOptions {
    RasterOptions raster;
    std::vector<geo::Point2> line;  // map coordinates
    double step = 0;                // 0: the smaller cell side
    std::string against;            // a second grid on the same cells; empty for none
    bool json = false;
};

struct ChannelOptions {
    ExportOptions output;  // FILE, OUT, --log-out and the writing choices
    std::vector<geo::Point2> centreline;  // map coordinates; empty: from centrelineFile
    std::string centrelineFile;           // a line of a vector file or a CSV of x,y
    std::string centrelineFeature;        // which line, where the file holds several
    geo::ChannelDesign design;
    double sections = 0;  // metres between cross-sections; 0 for none
    bool json = false;
};

int runProfile(const ProfileOptions& options);
int runChannel(const ChannelOptions& options);

}  // namespace cli
