#pragma once
// depthforge-cli render: the depth image of a raster file as a PNG, one pixel per cell in
// the editor's colours (or a colour range and palette of colourScheme.h), optionally with
// the editor's depth scale and labels below it.
//
// Layout of the PNG: the picture at the top left (pixel (c, r) is cell (r, c)). With the
// scale, a panel follows below the picture as the editor's scale panel is laid out: the
// 501 x 40 scale at (6, 10) in the panel, whose bottom row stays background, and each
// label ("N m") with its top left at the scale's left + its column and the scale's
// bottom + 10, in the built-in font (labelFont.h). The panel is 84 pixels high and wide
// enough for the last label plus 6. The image is as wide as the wider of picture and
// panel; what neither covers is background.
//
// Beside a PNG of a grid with positions goes its world file (OUT with ".pgw" for its
// ending): the pixel size, no rotation, and the centre of the top left pixel, so that
// GIS programs place the picture (the scale panel below it lies south of the grid).

#include <cstdint>
#include <string>

#include "cliSupport.h"
#include "colourScheme.h"

namespace cli {

inline constexpr std::uint32_t kRenderBackground = 0xFFFFFFu;  // white, as RGB with red lowest
inline constexpr std::uint32_t kRenderText = 0x000000u;        // black labels

struct RenderOptions {
    RasterOptions raster;
    std::string out;     // the PNG file; "-": standard output, without a world file
    bool scale = false;  // add the depth scale and its labels below the picture
    geo::ColourScheme colours;  // --colour-range and --palette; the editor's colours by default
};

// Returns the exit code; failures throw to the one catch in main. A grid without any
// value is an error and writes nothing.
int runRender(const RenderOptions& options);

// The world file's six lines for a picture of a grid with the header's positions, rows
// of the grid, numbers with a decimal point (the format every reader of world files takes).
std::string worldFileText(const geo::RasterHeader& header, int rows);

}  // namespace cli
