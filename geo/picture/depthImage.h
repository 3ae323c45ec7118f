#pragma once
// The depth colouring: the picture of a grid (one pixel per cell), the depth scale and its
// labels, as plain pixel buffers and texts that any drawing toolkit can put on screen.
//
// Colours of a value v, given the grid's greatest value max and smallest value min:
//   NaN                   grey (128, 128, 128)
//   v > 0 (water)         rampColour(waterStart, waterEnd, v / max)
//   v <= 0 and min < 0    rampColour(landStart, landEnd, v / min)
//   v <= 0 and min >= 0   landStart
//
// Pixels are 32-bit values with red in the lowest byte, then green, then blue, and 0xFF in
// the top byte: in memory the bytes are R, G, B, X (QImage::Format_RGBX8888 on a
// little-endian machine, which is every machine this program is built for).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "baseTypes.h"
#include "colour.h"
#include "colourScheme.h"
#include "progress.h"

namespace geo {

inline constexpr Colour kLandStartColour = rgb(0, 200, 0);      // land at height 0
inline constexpr Colour kLandEndColour = rgb(0, 80, 0);         // land at the greatest height
inline constexpr Colour kWaterStartColour = rgb(50, 100, 255);  // water at depth 0
inline constexpr Colour kWaterEndColour = rgb(0, 0, 50);        // water at the greatest depth
inline constexpr Colour kNoDataColour = rgb(128, 128, 128);

inline constexpr std::uint32_t opaquePixel = 0xFF000000u;

struct DepthColours {
    Colour landStart = kLandStartColour;
    Colour landEnd = kLandEndColour;
    Colour waterStart = kWaterStartColour;
    Colour waterEnd = kWaterEndColour;
};

// The largest and smallest value, NaN cells ignored; NaN when there is no value at all
// (an empty matrix too). The base-and-edit forms use each cell's base + diff.
float gridMaximum(const FloatMatrix& m);
float gridMinimum(const FloatMatrix& m);
float gridMaximum(const EditCellMatrix& m);
float gridMinimum(const EditCellMatrix& m);

// Each channel: trunc(from + (to - from) * fraction) in double, fraction clamped to 0..1.
Colour rampColour(Colour fromColour, Colour toColour, double fraction);

// The colour of one value by the rules above.
Colour depthColour(double v, double max, double min, const DepthColours& colours);

enum class RenderOutcome {
    empty,   // the grid has no rows: nothing was drawn
    noData,  // no cell holds a value: nothing was drawn
    drawn,
};

struct RenderResult {
    RenderOutcome outcome = RenderOutcome::empty;
    float maximum = 0.0f;  // the grid's max and min (valid when drawn)
    float minimum = 0.0f;
};

// Where the picture goes: called once with the picture's size (columns x rows) before any
// pixel is written; returns the first pixel of rows stored one after the other without gaps.
using PixelAllocator = std::function<std::uint32_t*(int width, int height)>;

// Colours the grid (each cell's base + diff) into the pixels that `allocate` provides:
// pixel (c, r) is cell (r, c), so north is up and west is left. After each row that is a
// multiple of 20 (0 included) a checkpoint reports (row, rows). Nothing is allocated or
// drawn, and nothing reported, for an empty grid or one without data.
// A big grid is coloured by `threads` threads (0: one per processor, up to 4; small grids
// one); `allocate` and every progress call run on the calling thread, at the same
// checkpoints and in the same order as with one thread, and the pixels are the same.
RenderResult renderDepthImage(const EditCellMatrix& m, const DepthColours& colours, const PixelAllocator& allocate,
                              Progress& progress = noProgress(), unsigned threads = 0);
RenderResult renderDepthImage(const FloatMatrix& m, const DepthColours& colours, const PixelAllocator& allocate,
                              Progress& progress = noProgress(), unsigned threads = 0);

// A pass over rows [fromRow, toRow) of the picture (whose first pixel is `pixels`) just
// after they were coloured, on the thread that coloured them, while they are still in its
// cache: the shaded relief (reliefShading.h) blends in without a pass of its own.
using RowFinisher = std::function<void(int fromRow, int toRow, std::uint32_t* pixels)>;
RenderResult renderDepthImage(const EditCellMatrix& m, const DepthColours& colours, const PixelAllocator& allocate,
                              Progress& progress, unsigned threads, const RowFinisher& finish);

// A picture that owns its pixels.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels.at(static_cast<std::size_t>(y) * width + x); }
};
PixelAllocator allocateInto(PixelImage& image);

// One label under the depth scale: its left edge relative to the scale's left edge.
struct ScaleLabel {
    int x = 0;
    std::string text;
    friend bool operator==(const ScaleLabel&, const ScaleLabel&) = default;
};

// The depth scale: pixel column i shows max + (min - max) * i / (width - 1), from the
// greatest depth at the left to the greatest height at the right, drawn from the top row
// down to, but not including, the bottom row (whose pixels are 0: transparent).
// Labels about every 100 columns, at round values (scaleTicks: distinct texts whatever the
// range), each at the column that shows its value.
struct DepthScale {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::vector<ScaleLabel> labels;
    std::uint32_t at(int x, int y) const { return pixels.at(static_cast<std::size_t>(y) * width + x); }
};
DepthScale renderDepthScale(double max, double min, int width, int height, const DepthColours& colours,
                            NumberFormat format = {});
// The scale of a colour scheme over its span: the greatest value of the span at the left.
DepthScale renderDepthScale(const ColourScheme& scheme, const ValueSpan& span, int width, int height,
                            NumberFormat format = {});

// The grid coloured by a colour scheme, as the depth colouring above (the specified scheme
// gives the same pixels). The span is resolved from the grid's values (colourScheme.h); a
// view range spans `viewSpan` where given, else the grid's values. *span (where given)
// receives the span used.
RenderResult renderDepthImage(const EditCellMatrix& m, const ColourScheme& scheme, const PixelAllocator& allocate,
                              Progress& progress, unsigned threads, const RowFinisher& finish,
                              ValueSpan* span = nullptr, const ValueSpan* viewSpan = nullptr);

// The smallest and greatest value of the cells in `range` (clamped to the grid); NaN for
// both when none of them holds data.
ValueSpan cellRangeSpan(const EditCellMatrix& m, const CellRange& range);
// Colours rows [fromRow, toRow) of the grid's picture (whose first pixel is `pixels`) by
// `map` anew, then runs `finish` over them (the relief), on up to `threads` threads.
void colourPictureRows(const EditCellMatrix& m, const ColourMap& map, std::uint32_t* pixels, int fromRow, int toRow,
                       unsigned threads, const RowFinisher& finish);

}  // namespace geo
