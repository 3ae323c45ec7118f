#include "depthImage.h"

#include <cmath>
#include <limits>

#include "tolkLib.h"

namespace geo {

namespace {

// base + diff in float equals TBaseDiff::val(): a sum of two floats rounded once to float
// is the same whether it is formed in float or in double, and a NaN base stays NaN.
inline float cellValue(float v) { return v; }
inline float cellValue(const TBaseDiff& c) { return c.base + c.diff; }

// Max and min in independent lanes, so that the compiler can keep them in vector
// registers; NaN fails both comparisons and is skipped.
template <class Cell>
void valueRange(const Cell* cells, std::size_t n, float& maximum, float& minimum) {
    constexpr std::size_t lanes = 16;
    float mx[lanes], mn[lanes];
    for (std::size_t k = 0; k < lanes; ++k) {
        mx[k] = -std::numeric_limits<float>::infinity();
        mn[k] = std::numeric_limits<float>::infinity();
    }
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        for (std::size_t k = 0; k < lanes; ++k) {
            const float v = cellValue(cells[i + k]);
            mx[k] = v > mx[k] ? v : mx[k];
            mn[k] = v < mn[k] ? v : mn[k];
        }
    }
    for (; i < n; ++i) {
        const float v = cellValue(cells[i]);
        mx[0] = v > mx[0] ? v : mx[0];
        mn[0] = v < mn[0] ? v : mn[0];
    }
    float a = mx[0], b = mn[0];
    for (std::size_t k = 1; k < lanes; ++k) {
        a = mx[k] > a ? mx[k] : a;
        b = mn[k] < b ? mn[k] : b;
    }
    // Any value v gives a >= v >= b; without one the lanes keep -inf > +inf.
    if (a >= b) {
        maximum = a;
        minimum = b;
    } else {
        maximum = minimum = std::numeric_limits<float>::quiet_NaN();
    }
}

template <class Cell>
float rangeMaximum(const Matrix<Cell>& m) {
    float mx, mn;
    valueRange(m.data(), m.size(), mx, mn);
    return mx;
}
template <class Cell>
float rangeMinimum(const Matrix<Cell>& m) {
    float mx, mn;
    valueRange(m.data(), m.size(), mx, mn);
    return mn;
}

// Everything the colour of one value needs, prepared once per picture.
struct Ramp {
    double maximum;
    double landDivisor;  // min when there is land below 0, else +inf: v / inf is 0, landStart
    double waterFrom[3], waterDelta[3];
    double landFrom[3], landDelta[3];

    Ramp(double max, double min, const TDepthColours& c) : maximum(max) {
        landDivisor = min < 0.0 ? min : std::numeric_limits<double>::infinity();
        const std::uint8_t ws[3] = {redOf(c.waterStart), greenOf(c.waterStart), blueOf(c.waterStart)};
        const std::uint8_t we[3] = {redOf(c.waterEnd), greenOf(c.waterEnd), blueOf(c.waterEnd)};
        const std::uint8_t ls[3] = {redOf(c.landStart), greenOf(c.landStart), blueOf(c.landStart)};
        const std::uint8_t le[3] = {redOf(c.landEnd), greenOf(c.landEnd), blueOf(c.landEnd)};
        for (int k = 0; k < 3; ++k) {
            waterFrom[k] = ws[k];
            waterDelta[k] = static_cast<double>(we[k]) - ws[k];
            landFrom[k] = ls[k];
            landDelta[k] = static_cast<double>(le[k]) - ls[k];
        }
    }
};

// The clamped fraction of rampColour; NaN passes through as in the scalar rule.
inline double clampFraction(double f) {
    f = f < 0.0 ? 0.0 : f;
    return f > 1.0 ? 1.0 : f;
}

// safeTrunc of a channel that is 0..255 or NaN (NaN gives the fallback 0).
inline std::uint32_t truncChannel(double x) {
    x = x >= 0.0 ? x : 0.0;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(x));
}

// One row of pixels. Branch-free so that the compiler vectorises it: both ramps are
// selected per cell instead of branching on water or land.
template <class Cell>
void colourRow(const Cell* cells, std::size_t n, std::uint32_t* out, const Ramp& ramp) {
    // Locals, not loads through the reference, so that every select is if-converted.
    const double maximum = ramp.maximum, landDivisor = ramp.landDivisor;
    const double wr = ramp.waterFrom[0], wg = ramp.waterFrom[1], wb = ramp.waterFrom[2];
    const double wdr = ramp.waterDelta[0], wdg = ramp.waterDelta[1], wdb = ramp.waterDelta[2];
    const double lr = ramp.landFrom[0], lg = ramp.landFrom[1], lb = ramp.landFrom[2];
    const double ldr = ramp.landDelta[0], ldg = ramp.landDelta[1], ldb = ramp.landDelta[2];
    const std::uint32_t grey = clNoData | opaquePixel;
    for (std::size_t i = 0; i < n; ++i) {
        const float vf = cellValue(cells[i]);
        const double v = vf;
        const bool water = v > 0.0;
        const double f = clampFraction(v / (water ? maximum : landDivisor));
        const double r = (water ? wr : lr) + (water ? wdr : ldr) * f;
        const double g = (water ? wg : lg) + (water ? wdg : ldg) * f;
        const double b = (water ? wb : lb) + (water ? wdb : ldb) * f;
        const std::uint32_t pixel = truncChannel(r) | (truncChannel(g) << 8) | (truncChannel(b) << 16) | opaquePixel;
        out[i] = vf != vf ? grey : pixel;
    }
}

template <class Cell>
TRenderResult renderCells(const Matrix<Cell>& m, const TDepthColours& colours, const TPixelAllocator& allocate,
                          Progress* progress) {
    TRenderResult result;
    if (m.rows() == 0) return result;
    float mx, mn;
    valueRange(m.data(), m.size(), mx, mn);
    if (std::isnan(mx) || std::isnan(mn)) {
        result.outcome = TRenderOutcome::noData;
        return result;
    }
    result.outcome = TRenderOutcome::drawn;
    result.maximum = mx;
    result.minimum = mn;

    const int rows = m.rows();
    const int cols = m.cols();
    std::uint32_t* pixels = allocate(cols, rows);
    const Ramp ramp(mx, mn, colours);
    if (progress) {
        progress->setMaximum(rows);
        progress->setPosition(0);
    }
    for (int r = 0; r < rows; ++r) {
        colourRow(m.data() + static_cast<std::size_t>(r) * cols, static_cast<std::size_t>(cols),
                  pixels + static_cast<std::size_t>(r) * cols, ramp);
        if (progress && r % 20 == 0) {
            progress->setPosition(r);
            progress->yield();
        }
    }
    return result;
}

}  // namespace

float gridMaximum(const TSingleMatrix& m) { return rangeMaximum(m); }
float gridMinimum(const TSingleMatrix& m) { return rangeMinimum(m); }
float gridMaximum(const TBaseDiffMatrix& m) { return rangeMaximum(m); }
float gridMinimum(const TBaseDiffMatrix& m) { return rangeMinimum(m); }

TColor rampColour(TColor fromColour, TColor toColour, double fraction) {
    fraction = clampFraction(fraction);
    auto channel = [fraction](std::uint8_t from, std::uint8_t to) {
        return static_cast<TColor>(safeTrunc(from + (static_cast<double>(to) - from) * fraction, 0)) & 0xFF;
    };
    return channel(redOf(fromColour), redOf(toColour)) | (channel(greenOf(fromColour), greenOf(toColour)) << 8) |
           (channel(blueOf(fromColour), blueOf(toColour)) << 16);
}

TColor depthColour(double v, double max, double min, const TDepthColours& colours) {
    if (std::isnan(v)) return clNoData;
    if (v > 0.0) return rampColour(colours.waterStart, colours.waterEnd, v / max);
    if (min < 0.0) return rampColour(colours.landStart, colours.landEnd, v / min);
    return colours.landStart;
}

TRenderResult renderDepthImage(const TBaseDiffMatrix& m, const TDepthColours& colours,
                               const TPixelAllocator& allocate, Progress* progress) {
    return renderCells(m, colours, allocate, progress);
}

TRenderResult renderDepthImage(const TSingleMatrix& m, const TDepthColours& colours,
                               const TPixelAllocator& allocate, Progress* progress) {
    return renderCells(m, colours, allocate, progress);
}

TPixelAllocator allocateInto(TPixelImage& image) {
    return [&image](int width, int height) {
        image.width = width;
        image.height = height;
        image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        return image.pixels.data();
    };
}

TDepthScale renderDepthScale(double max, double min, int width, int height, const TDepthColours& colours) {
    TDepthScale scale;
    if (width <= 0 || height <= 0) return scale;
    scale.width = width;
    scale.height = height;
    scale.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    for (int i = 0; i < width; ++i) {
        const double val = width > 1 ? max + (min - max) * i / (width - 1) : max;
        const std::uint32_t pixel = depthColour(val, max, min, colours) | opaquePixel;
        for (int y = 0; y + 1 < height; ++y) scale.pixels[static_cast<std::size_t>(y) * width + i] = pixel;
        if (i % 100 == 0) scale.labels.push_back({i, intToText(safeRound(std::fabs(val), 0)) + " m"});
    }
    return scale;
}

}  // namespace geo
