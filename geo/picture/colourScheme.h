#pragma once
// Colour ranges and palettes: which values the depth colours span and which colours they
// run through. The default (the specified range with the specified palette) is the depth
// colouring of depthImage.h exactly; every other choice stretches a palette over a span of
// values so that a survey whose depths differ by a metre still shows its shape.
//
// A span [minimum, maximum] of values (depths positive, heights negative):
//   specified     the grid's smallest and greatest value, with water from 0 to the greatest
//                 depth and land from 0 to the greatest height (depthImage.h's rule);
//   data          the grid's smallest to greatest value;
//   percentiles   the values at two percentiles of the cells with data (2,98% clips the
//                 2 % shallowest and 2 % deepest cells into the ends);
//   view          the smallest to greatest value of the cells in view (the window only);
//   fixed         two values typed by the user.
// Palettes split at 0 m (specified, topo-bathy) colour water over [max(minimum, 0),
// maximum] and land over [minimum, min(maximum, 0)]; the others (ocean, grey) run from the
// span's minimum (light) to its maximum (dark). Values beyond the span take the end colour.
// A span of one value takes the palette's deep (or high) end, as the specified rule does.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "baseTypes.h"
#include "colour.h"
#include "numberText.h"

namespace geo {

enum class ColourRangeKind { specified, data, percentiles, view, fixed };

struct ColourRange {
    ColourRangeKind kind = ColourRangeKind::specified;
    double low = 0.0;   // percentiles: the lower percentile; fixed: the smallest value
    double high = 0.0;  // percentiles: the upper percentile; fixed: the greatest value
    friend bool operator==(const ColourRange&, const ColourRange&) = default;
};

enum class Palette { specified, ocean, topoBathy, grey };

struct ColourScheme {
    ColourRange range;
    Palette palette = Palette::specified;
    bool isSpecified() const { return range.kind == ColourRangeKind::specified && palette == Palette::specified; }
    friend bool operator==(const ColourScheme&, const ColourScheme&) = default;
};

// Text forms, as the command line and the settings take them: "specified", "data", "view",
// "P1,P2%" (0 <= P1 < P2 <= 100) and "MIN,MAX" (MIN < MAX), numbers with a decimal point.
// Refusal saying what is wrong for text that is none of them.
ColourRange parseColourRange(std::string_view text);
std::string colourRangeText(const ColourRange& range);
// "specified", "ocean", "topo-bathy", "grey".
std::optional<Palette> parsePalette(std::string_view text);
std::string_view paletteName(Palette palette);

// The values the colours span.
struct ValueSpan {
    double minimum = 0.0;
    double maximum = 0.0;
    friend bool operator==(const ValueSpan&, const ValueSpan&) = default;
};

// The value below which `percent` % of the cells with data lie (nearest rank over a
// histogram of 65536 bins between the smallest and greatest value: within 1/65536 of the
// range). NaN when no cell has data.
double gridPercentile(const EditCellMatrix& m, double percent);
// Several at once in one pass.
std::vector<double> gridPercentiles(const EditCellMatrix& m, const std::vector<double>& percents);

// The span of the range for a grid whose values run from `minimum` to `maximum`: the
// specified and data ranges are that; percentiles are counted over the grid's cells; the
// view range is the values given (the caller counts the cells in view); fixed is as typed.
ValueSpan resolveSpan(const ColourRange& range, const EditCellMatrix& m, double minimum, double maximum);

// The colour of each value under a palette over a span, as a table: built once per
// picture, then a value's colour is a few multiplications and a look-up.
class ColourMap {
public:
    ColourMap(const ColourScheme& scheme, const ValueSpan& span);
    Colour colourOf(double v) const;
    // Colours n values into 0xFF-topped R, G, B pixels (depthImage.h's layout).
    void colourValues(const float* values, std::size_t n, std::uint32_t* out) const;
    void colourCells(const EditCell* cells, std::size_t n, std::uint32_t* out) const;
    const ValueSpan& span() const { return span_; }

private:
    template <class Cell>
    void colourRun(const Cell* cells, std::size_t n, std::uint32_t* out) const;

    static constexpr int kEntries = 4096;
    ValueSpan span_;
    bool split_ = true;
    // Water: t = (v - waterFrom) * waterScale into water_; land likewise; a single ramp
    // uses the water table for every value.
    float waterFrom_ = 0.0f, waterScale_ = 0.0f, landFrom_ = 0.0f, landScale_ = 0.0f;
    std::vector<std::uint32_t> water_, land_;
};

// The colour at t (0: the shallow or low end, 1: the deep or high end) of a palette's
// water ramp and, for the palettes that split at 0 m, its land ramp (0 at 0 m, 1 at the
// greatest height).
Colour paletteWaterColour(Palette palette, double t);
Colour paletteLandColour(Palette palette, double t);

// Labels for a scale from `maximum` (left) to `minimum` (right): values at a round step
// (1, 2 or 5 times a power of ten) chosen so that about `count` of them fall inside, each
// written with as many decimals as the step needs, so that no two read the same.
struct ScaleTick {
    double value = 0.0;
    std::string text;  // |value| then " m"
};
std::vector<ScaleTick> scaleTicks(double maximum, double minimum, int count, NumberFormat format);

}  // namespace geo
