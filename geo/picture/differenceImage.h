#pragma once
// The difference picture: how far the current values of a grid lie from a reference on
// the same cells (the grid as loaded, or another grid), one pixel per cell as the depth
// picture has them (depthImage.h: bytes R, G, B, X), and its scale.
//
// A cell's difference is its current value less the reference's, in double: positive
// where the grid is now deeper (material removed: cut), negative where it is shallower
// (material added: fill), as gridDifference.h counts them. Colours diverge from white,
// symmetric about zero, up to the picture's limit (the greatest difference either way):
//   no data in either grid   grey (128, 128, 128)
//   difference 0             white
//   deeper by d (cut)        rampColour(white, kCutColour, d / limit): towards blue, the
//                            colour of deep water in the depth picture
//   shallower by d (fill)    rampColour(white, kFillColour, d / limit): towards red

#include <cstdint>

#include "baseTypes.h"
#include "colour.h"
#include "depthImage.h"
#include "numberText.h"

namespace geo {

inline constexpr Colour kNoChangeColour = rgb(255, 255, 255);
inline constexpr Colour kCutColour = rgb(33, 102, 172);   // deeper: material removed
inline constexpr Colour kFillColour = rgb(178, 24, 43);   // shallower: material added

// The colour of one difference by the rules above (limit > 0).
Colour differenceColour(double difference, double limit);

struct DifferenceRenderResult {
    RenderOutcome outcome = RenderOutcome::empty;  // empty (no rows, nothing drawn) or drawn
    // The greatest difference either way, or 1 m where no cell differs (the picture is
    // white and the scale still reads).
    double limit = 1.0;
    bool changed = false;  // some cell differs
};

// Colours the current values of `grid` (base + diff) less those of `reference` into the
// pixels `allocate` provides, pixel (c, r) for cell (r, c). A grid without rows gets no
// picture. Grids of different sizes throw GridMismatch (gridDifference.h). A big grid is
// coloured by `threads` threads (0: one per processor, up to 4) with the same pixels;
// `allocate` runs on the calling thread, `finish` on the thread that coloured its rows
// (renderDepthImage's RowFinisher: the shaded relief).
DifferenceRenderResult renderDifferenceImage(const EditCellMatrix& reference, const EditCellMatrix& grid,
                                             const PixelAllocator& allocate, unsigned threads = 0,
                                             const RowFinisher& finish = {});
// The edits of one grid: its current values less its loaded ones (each cell's diff), the
// same way.
DifferenceRenderResult renderEditDifferenceImage(const EditCellMatrix& grid, const PixelAllocator& allocate,
                                                 unsigned threads = 0, const RowFinisher& finish = {});

// The difference scale, laid out as the depth scale is: pixel column i shows
// limit - 2 limit i / (width - 1), from the greatest deepening (cut, blue) at the left
// through no change (white) in the middle to the greatest shallowing (fill, red) at the
// right, drawn from the top row down to, but not including, the bottom row. Labels at an
// even number of places about 100 columns apart, so that the middle one reads 0: the
// difference without sign, to two significant digits of the limit (at most 3 decimals),
// then " m".
DepthScale renderDifferenceScale(double limit, int width, int height, NumberFormat format);

}  // namespace geo
