#pragma once
// The picture a view shows: the grid's picture (one pixel per cell) sampled through a
// picture mapping, and the edit region's cells painted over it. Each view pixel takes the
// cell the mapping puts under it, so cells stay crisp squares at any zoom, a zoomed-out
// view reads only the cells it shows, and the region is drawn along exactly the cell
// edges the picture shows.
//
// Pixel buffers are 32-bit pixels in rows `stride` pixels apart. The grid's picture holds
// bytes R, G, B, X (depthImage.h); the view's pixels are 0xFFRRGGBB values
// (QImage::Format_RGB32).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "editableGrid.h"
#include "pictureMapping.h"

namespace geo {

struct PixelRows {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;  // pixels from one row to the next
    std::uint32_t* row(int y) const { return pixels + y * stride; }
};

// Fills `view` with the part of the grid's picture `cells` (mapping.columns() x
// mapping.rows() pixels, rows cellStride pixels apart) that the mapping shows; view pixel
// (0, 0) is the mapping's view pixel (originX, originY). Pixels beyond the grid get
// `background` (a 0xFFRRGGBB value). An empty mapping fills everything with it.
void drawGridPicture(const std::uint32_t* cells, std::ptrdiff_t cellStride, const PictureMapping& mapping,
                     const PixelRows& view, int originX, int originY, std::uint32_t background);

// How the edit region's cells are painted.
struct RegionPaint {
    std::uint32_t colour = 0xFFFFA500u;  // 0xFFRRGGBB
    bool hatch = true;                   // every eighth diagonal of the cells' pixels
    int borderWidth = 2;                 // pixels, inside the cells' outer edges; 0 for none
};

// Paints the cells of `runs` (rows ascending, as EditableGrid::insideRuns gives them) over
// `view` as the mapping shows them: view pixels showing one of the cells take the colour
// where they lie on a hatch line or within borderWidth pixels of a shown pixel that is
// not one of the cells (the view's own edges do not count as such). Other pixels keep
// their colour.
void paintRegionCells(const std::vector<CellRun>& runs, const PictureMapping& mapping, const PixelRows& view,
                      int originX, int originY, const RegionPaint& paint);

}  // namespace geo
