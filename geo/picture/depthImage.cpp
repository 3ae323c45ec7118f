#include "depthImage.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

#include "numberText.h"
#include "parallel.h"
#include "systemMemory.h"

// Eight-lane vectors pass only between always-inlined helpers of the AVX2 path, so the
// note that their calling convention depends on AVX does not concern this file.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace geo {

namespace {

// base + diff in float equals EditCell::val(): a sum of two floats rounded once to float
// is the same whether it is formed in float or in double, and a NaN base stays NaN.
inline float cellValue(float v) { return v; }
inline float cellValue(const EditCell& c) { return c.base + c.diff; }

// Vectors written with the compiler's vector extensions: every target has them, and the
// loops below need no auto-vectoriser. The colour loop runs four lanes on the baseline
// instruction set and eight where the processor has AVX2 (chosen at run time).
using f4 = float __attribute__((vector_size(16)));
using i4 = std::int32_t __attribute__((vector_size(16)));
using f8 = float __attribute__((vector_size(32)));
using i8 = std::int32_t __attribute__((vector_size(32)));

template <int L, class F, class I>
struct LanesOf {
    using f = F;
    using i = I;
    // Every helper is inlined: an eight-lane vector passed between a function built for
    // AVX2 and one built without it would not agree on how it travels.
    __attribute__((always_inline)) static f splat(float x) {
        f v;
        for (int k = 0; k < L; ++k) v[k] = x;
        return v;
    }
    __attribute__((always_inline)) static i splat(std::int32_t x) {
        i v;
        for (int k = 0; k < L; ++k) v[k] = x;
        return v;
    }
    __attribute__((always_inline)) static f load(const float* p) {
        f v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    // The current values of L cells: base + diff of each.
    __attribute__((always_inline)) static f load(const EditCell* p) {
        const f a = load(&p[0].base);
        const f b = load(&p[L / 2].base);
        if constexpr (L == 4)
            return __builtin_shufflevector(a, b, 0, 2, 4, 6) + __builtin_shufflevector(a, b, 1, 3, 5, 7);
        else
            return __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14) +
                   __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
    }
    __attribute__((always_inline)) static bool any(i m) {
        if constexpr (L == 8) {
            m |= __builtin_shufflevector(m, m, 4, 5, 6, 7, 0, 1, 2, 3);
            m |= __builtin_shufflevector(m, m, 2, 3, 0, 1, 6, 7, 4, 5);
            m |= __builtin_shufflevector(m, m, 1, 0, 3, 2, 5, 4, 7, 6);
        } else {
            m |= __builtin_shufflevector(m, m, 2, 3, 0, 1);
            m |= __builtin_shufflevector(m, m, 1, 0, 3, 2);
        }
        return m[0] != 0;
    }
};
template <int L>
struct Lanes;
template <>
struct Lanes<4> : LanesOf<4, f4, i4> {};
template <>
struct Lanes<8> : LanesOf<8, f8, i8> {};
using V4 = Lanes<4>;

// Max and min with NaN skipped: a NaN fails both comparisons.
template <class Cell>
void valueRange(const Cell* cells, std::size_t n, float& maximum, float& minimum) {
    const float inf = std::numeric_limits<float>::infinity();
    f4 mx0 = V4::splat(-inf), mx1 = mx0, mn0 = V4::splat(inf), mn1 = mn0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const f4 a = V4::load(cells + i);
        const f4 b = V4::load(cells + i + 4);
        mx0 = a > mx0 ? a : mx0;
        mn0 = a < mn0 ? a : mn0;
        mx1 = b > mx1 ? b : mx1;
        mn1 = b < mn1 ? b : mn1;
    }
    float hi = -inf, lo = inf;
    for (int k = 0; k < 4; ++k) {
        hi = mx0[k] > hi ? mx0[k] : hi;
        hi = mx1[k] > hi ? mx1[k] : hi;
        lo = mn0[k] < lo ? mn0[k] : lo;
        lo = mn1[k] < lo ? mn1[k] : lo;
    }
    for (; i < n; ++i) {
        const float v = cellValue(cells[i]);
        hi = v > hi ? v : hi;
        lo = v < lo ? v : lo;
    }
    // Any value v gives hi >= v >= lo; without one they stay -inf and +inf.
    if (hi >= lo) {
        maximum = hi;
        minimum = lo;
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

// The clamped fraction of rampColour; NaN passes through as in the scalar rule.
inline double clampFraction(double f) {
    f = f < 0.0 ? 0.0 : f;
    return f > 1.0 ? 1.0 : f;
}

// The colours of one picture. Cells are coloured in float, eight at a time, as
// from + (delta / divisor) * v per channel. That float channel is within 5e-5 of the exact
// double rule's, so it truncates the same way unless it lies that near a whole number;
// such cells get the exact rule instead, except where both rules give the channel's start
// exactly (the product is 0: a value of 0, or a channel the ramp does not change).
struct Ramp {
    double maximum, minimum;
    DepthColours colours;
    bool fast = true;         // false when the range does not suit float arithmetic: all exact
    float from[3], slope[3];  // water
    float landFrom[3], landSlope[3];

    Ramp(double max, double min, const DepthColours& c) : maximum(max), minimum(min), colours(c) {
        const std::uint8_t ws[3] = {redOf(c.waterStart), greenOf(c.waterStart), blueOf(c.waterStart)};
        const std::uint8_t we[3] = {redOf(c.waterEnd), greenOf(c.waterEnd), blueOf(c.waterEnd)};
        const std::uint8_t ls[3] = {redOf(c.landStart), greenOf(c.landStart), blueOf(c.landStart)};
        const std::uint8_t le[3] = {redOf(c.landEnd), greenOf(c.landEnd), blueOf(c.landEnd)};
        // min >= 0: the only land value is 0, which takes landStart.
        const double landDivisor = min < 0.0 ? min : std::numeric_limits<double>::infinity();
        for (int k = 0; k < 3; ++k) {
            const double wd = static_cast<double>(we[k]) - ws[k];
            const double ld = static_cast<double>(le[k]) - ls[k];
            from[k] = ws[k];
            slope[k] = static_cast<float>(wd / max);
            landFrom[k] = ls[k];
            landSlope[k] = static_cast<float>(ld / landDivisor);
            // A slope that overflows or underflows a float would break the error bound.
            if (!std::isfinite(slope[k]) || !std::isfinite(landSlope[k]) || (wd != 0.0 && slope[k] == 0.0f) ||
                (ld != 0.0 && min < 0.0 && landSlope[k] == 0.0f))
                fast = false;
        }
        if (!std::isfinite(max) || !std::isfinite(min)) fast = false;
    }

    std::uint32_t exact(float v) const { return depthColour(v, maximum, minimum, colours) | opaquePixel; }
};

// Colours cells [0, n) into out, L at a time, the doubtful ones by the exact rule;
// returns how many were done (a multiple of L).
template <int L, class Cell>
__attribute__((always_inline)) inline std::size_t colourLanes(const Cell* cells, std::size_t n, std::uint32_t* out,
                                                              const Ramp& ramp) {
    using V = Lanes<L>;
    using f = typename V::f;
    using i = typename V::i;
    const f zero = V::splat(0.0f);
    const f nearLow = V::splat(1.0f / 4096), nearHigh = V::splat(1.0f - 1.0f / 4096);
    const i grey = V::splat(static_cast<std::int32_t>(kNoDataColour | opaquePixel));
    const i opaque = V::splat(static_cast<std::int32_t>(opaquePixel));
    f from[3], slope[3], landFrom[3], landSlope[3];
    for (int k = 0; k < 3; ++k) {
        from[k] = V::splat(ramp.from[k]);
        slope[k] = V::splat(ramp.slope[k]);
        landFrom[k] = V::splat(ramp.landFrom[k]);
        landSlope[k] = V::splat(ramp.landSlope[k]);
    }
    std::size_t j = 0;
    for (; j + L <= n; j += L) {
        const f v = V::load(cells + j);
        const i water = v > zero;
        i doubtful = V::splat(0);
        i pixel = opaque;
        for (int k = 0; k < 3; ++k) {
            const f product = (water ? slope[k] : landSlope[k]) * v;
            const f x = (water ? from[k] : landFrom[k]) + product;
            const i whole = __builtin_convertvector(x, i);
            const f frac = x - __builtin_convertvector(whole, f);
            doubtful |= ((frac < nearLow) | (frac > nearHigh)) & ~(product == zero);
            pixel |= whole << (8 * k);
        }
        const i noData = v != v;
        pixel = noData ? grey : pixel;
        std::memcpy(out + j, &pixel, sizeof pixel);
        const i fix = doubtful & ~noData;
        if (V::any(fix)) [[unlikely]] {
            for (int l = 0; l < L; ++l)
                if (fix[l] != 0) out[j + l] = ramp.exact(cellValue(cells[j + l]));
        }
    }
    return j;
}

template <class Cell>
std::size_t colourLanesBaseline(const Cell* cells, std::size_t n, std::uint32_t* out, const Ramp& ramp) {
    return colourLanes<4>(cells, n, out, ramp);
}

// DF_NO_AVX2_PATH builds the baseline path alone (its tests use it on AVX2 machines).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(DF_NO_AVX2_PATH)
#define DF_HAVE_AVX2_PATH 1
template <class Cell>
__attribute__((target("avx2"))) std::size_t colourLanesAvx2(const Cell* cells, std::size_t n, std::uint32_t* out,
                                                            const Ramp& ramp) {
    return colourLanes<8>(cells, n, out, ramp);
}
#endif

template <class Cell>
std::size_t colourFast(const Cell* cells, std::size_t n, std::uint32_t* out, const Ramp& ramp) {
#ifdef DF_HAVE_AVX2_PATH
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return colourLanesAvx2(cells, n, out, ramp);
#endif
    return colourLanesBaseline(cells, n, out, ramp);
}

template <class Cell>
void colourRow(const Cell* cells, std::size_t n, std::uint32_t* out, const Ramp& ramp) {
    const std::size_t done = ramp.fast ? colourFast(cells, n, out, ramp) : 0;
    for (std::size_t j = done; j < n; ++j) out[j] = ramp.exact(cellValue(cells[j]));
}

// Cells a thread colours at least: starting a thread costs more than colouring fewer.
constexpr std::size_t kCellsPerThread = std::size_t{1} << 16;

template <class Cell>
void parallelValueRange(const Cell* cells, std::size_t n, unsigned threads, float& maximum, float& minimum) {
    if (threads <= 1) {
        valueRange(cells, n, maximum, minimum);
        return;
    }
    std::vector<float> mx(threads), mn(threads);
    forEachPart(threads, [&](unsigned k) {
        const std::size_t from = n / threads * k, to = k + 1 == threads ? n : n / threads * (k + 1);
        valueRange(cells + from, to - from, mx[k], mn[k]);
    });
    // A part without a value gives NaN for both.
    maximum = minimum = std::numeric_limits<float>::quiet_NaN();
    for (unsigned k = 0; k < threads; ++k) {
        if (std::isnan(mx[k])) continue;
        if (std::isnan(maximum) || mx[k] > maximum) maximum = mx[k];
        if (std::isnan(minimum) || mn[k] < minimum) minimum = mn[k];
    }
}

// Colours the rows in blocks that end at the progress checkpoints: block 0 is row 0 and
// block k the rows after 20 (k - 1) up to 20 k, then the rows after the last checkpoint.
// The threads take the blocks in order; the calling thread reports checkpoint k (row
// 20 k) once blocks 0 to k are all done, so the bar shows the same positions, in the
// same order and after the same rows, as one thread colouring row after row.
template <class Cell, class RowColourer>
void colourRows(const Matrix<Cell>& m, std::uint32_t* pixels, const RowColourer& colourRow, Progress& progress,
                unsigned threads, const RowFinisher* finish) {
    const int rows = m.rows();
    const auto cols = static_cast<std::size_t>(m.cols());
    constexpr int kEvery = 20;
    const int checkpoints = (rows + kEvery - 1) / kEvery;
    const int blocks = checkpoints + 1;
    auto blockRows = [&](int b, int& from, int& to) {
        from = b == 0 ? 0 : (b - 1) * kEvery + 1;
        to = std::min(rows, b * kEvery + 1);  // exclusive
    };
    auto colourBlock = [&](int b) {
        int from = 0, to = 0;
        blockRows(b, from, to);
        for (int r = from; r < to; ++r)
            colourRow(m.data() + static_cast<std::size_t>(r) * cols, cols, pixels + static_cast<std::size_t>(r) * cols);
        if (finish && from < to) (*finish)(from, to, pixels);
    };
    if (threads <= 1) {
        for (int b = 0; b < blocks; ++b) {
            colourBlock(b);
            if (b < checkpoints) progress.report(b * kEvery, rows);
        }
        return;
    }
    std::atomic<int> next{0};
    const std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[static_cast<std::size_t>(blocks)]);
    for (int b = 0; b < blocks; ++b) done[static_cast<std::size_t>(b)].store(false, std::memory_order_relaxed);
    int reported = 0;  // checkpoints reported so far
    auto report = [&] {
        while (reported < checkpoints && done[static_cast<std::size_t>(reported)].load(std::memory_order_acquire)) {
            progress.report(reported * kEvery, rows);
            ++reported;
        }
    };
    forEachPart(threads, [&](unsigned k) {
        for (int b; (b = next.fetch_add(1, std::memory_order_relaxed)) < blocks;) {
            colourBlock(b);
            done[static_cast<std::size_t>(b)].store(true, std::memory_order_release);
            if (k == 0) report();
        }
        if (k != 0) return;
        // The helpers' last blocks: their checkpoints come as they finish.
        while (reported < checkpoints) {
            report();
            if (reported < checkpoints) std::this_thread::yield();
        }
    });
}

// The colours of a picture whose values run from mn to mx.
struct SpecifiedColours {
    const DepthColours& colours;
    template <class Cell>
    auto forRange(const Matrix<Cell>&, float mx, float mn) const {
        return [ramp = Ramp(mx, mn, colours)](const Cell* cells, std::size_t n, std::uint32_t* out) {
            colourRow(cells, n, out, ramp);
        };
    }
};

// The colours of a scheme: the span resolved once the grid's range is known.
struct SchemeColours {
    const ColourScheme& scheme;
    const ValueSpan* viewSpan;
    ValueSpan* used;
    auto forRange(const EditCellMatrix& m, float mx, float mn) const {
        ValueSpan span = resolveSpan(scheme.range, m, mn, mx);
        if (scheme.range.kind == ColourRangeKind::view && viewSpan && !std::isnan(viewSpan->minimum)) span = *viewSpan;
        if (used) *used = span;
        return [map = std::make_shared<const ColourMap>(scheme, span)](const EditCell* cells, std::size_t n,
                                                                       std::uint32_t* out) {
            map->colourCells(cells, n, out);
        };
    }
};

template <class Cell, class Colours = SpecifiedColours>
RenderResult renderCells(const Matrix<Cell>& m, const Colours& colours, const PixelAllocator& allocate,
                         Progress& progress, unsigned threads, const RowFinisher* finish = nullptr) {
    RenderResult result;
    if (m.rows() == 0) return result;
    if (threads == 0) threads = threadsFor(m.size(), kCellsPerThread);
    float mx, mn;
    parallelValueRange(m.data(), m.size(), threads, mx, mn);
    if (std::isnan(mx) || std::isnan(mn)) {
        result.outcome = RenderOutcome::noData;
        return result;
    }
    result.outcome = RenderOutcome::drawn;
    result.maximum = mx;
    result.minimum = mn;

    const int rows = m.rows();
    const int cols = m.cols();
    std::uint32_t* pixels = allocate(cols, rows);
    const auto colourer = colours.forRange(m, mx, mn);
    ProgressScope scope(progress);
    colourRows(m, pixels, colourer, progress, std::min<unsigned>(threads, static_cast<unsigned>(rows)), finish);
    return result;
}

}  // namespace

float gridMaximum(const FloatMatrix& m) { return rangeMaximum(m); }
float gridMinimum(const FloatMatrix& m) { return rangeMinimum(m); }
float gridMaximum(const EditCellMatrix& m) { return rangeMaximum(m); }
float gridMinimum(const EditCellMatrix& m) { return rangeMinimum(m); }

Colour rampColour(Colour fromColour, Colour toColour, double fraction) {
    fraction = clampFraction(fraction);
    auto channel = [fraction](std::uint8_t from, std::uint8_t to) {
        return static_cast<Colour>(safeTrunc(from + (static_cast<double>(to) - from) * fraction, 0)) & 0xFF;
    };
    return channel(redOf(fromColour), redOf(toColour)) | (channel(greenOf(fromColour), greenOf(toColour)) << 8) |
           (channel(blueOf(fromColour), blueOf(toColour)) << 16);
}

Colour depthColour(double v, double max, double min, const DepthColours& colours) {
    if (std::isnan(v)) return kNoDataColour;
    if (v > 0.0) return rampColour(colours.waterStart, colours.waterEnd, v / max);
    if (min < 0.0) return rampColour(colours.landStart, colours.landEnd, v / min);
    return colours.landStart;
}

RenderResult renderDepthImage(const EditCellMatrix& m, const DepthColours& colours, const PixelAllocator& allocate,
                              Progress& progress, unsigned threads) {
    return renderCells(m, SpecifiedColours{colours}, allocate, progress, threads);
}

RenderResult renderDepthImage(const FloatMatrix& m, const DepthColours& colours, const PixelAllocator& allocate,
                              Progress& progress, unsigned threads) {
    return renderCells(m, SpecifiedColours{colours}, allocate, progress, threads);
}

RenderResult renderDepthImage(const EditCellMatrix& m, const DepthColours& colours, const PixelAllocator& allocate,
                              Progress& progress, unsigned threads, const RowFinisher& finish) {
    return renderCells(m, SpecifiedColours{colours}, allocate, progress, threads, finish ? &finish : nullptr);
}

PixelAllocator allocateInto(PixelImage& image) {
    return [&image](int width, int height) {
        image.width = width;
        image.height = height;
        const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        try {
            image.pixels.assign(pixels, 0);
        } catch (const std::bad_alloc&) {
            throw outOfMemory(static_cast<double>(pixels) * sizeof(std::uint32_t),
                              "the picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
        }
        return image.pixels.data();
    };
}

namespace {

// The labels of a scale from max (column 0) to min (the last column).
void labelScale(DepthScale& scale, double max, double min, NumberFormat format) {
    const int width = scale.width;
    const int count = width > 1 ? std::max(1, safeRound((width - 1) / 100.0, 1)) + 1 : 1;
    for (const ScaleTick& t : scaleTicks(max, min, count, format)) {
        const int x = max != min && width > 1 ? safeRound((max - t.value) / (max - min) * (width - 1), 0) : 0;
        scale.labels.push_back({std::clamp(x, 0, std::max(0, width - 1)), t.text});
    }
}

}  // namespace

DepthScale renderDepthScale(const ColourScheme& scheme, const ValueSpan& span, int width, int height,
                            NumberFormat format) {
    if (scheme.isSpecified()) return renderDepthScale(span.maximum, span.minimum, width, height, {}, format);
    DepthScale scale;
    if (width <= 0 || height <= 0) return scale;
    scale.width = width;
    scale.height = height;
    scale.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    const double max = span.maximum, min = span.minimum;
    const ColourMap map(scheme, span);
    for (int i = 0; i < width; ++i) {
        const double v = width > 1 ? max + (min - max) * i / (width - 1) : max;
        const std::uint32_t pixel = map.colourOf(v) | opaquePixel;
        for (int y = 0; y + 1 < height; ++y) scale.pixels[static_cast<std::size_t>(y) * width + i] = pixel;
    }
    labelScale(scale, max, min, format);
    return scale;
}

RenderResult renderDepthImage(const EditCellMatrix& m, const ColourScheme& scheme, const PixelAllocator& allocate,
                              Progress& progress, unsigned threads, const RowFinisher& finish, ValueSpan* span,
                              const ValueSpan* viewSpan) {
    if (scheme.isSpecified()) {
        const RenderResult r = renderDepthImage(m, DepthColours{}, allocate, progress, threads, finish);
        if (span) *span = {r.minimum, r.maximum};
        return r;
    }
    return renderCells(m, SchemeColours{scheme, viewSpan, span}, allocate, progress, threads,
                       finish ? &finish : nullptr);
}

ValueSpan cellRangeSpan(const EditCellMatrix& m, const CellRange& range) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ValueSpan span{nan, nan};
    const int c0 = std::max(range.firstColumn, 0), c1 = std::min(range.lastColumn, m.cols() - 1);
    const int r0 = std::max(range.firstRow, 0), r1 = std::min(range.lastRow, m.rows() - 1);
    if (c0 > c1 || r0 > r1) return span;
    for (int r = r0; r <= r1; ++r) {
        float mx, mn;
        valueRange(m.data() + static_cast<std::size_t>(r) * m.cols() + c0, static_cast<std::size_t>(c1 - c0 + 1), mx,
                   mn);
        if (std::isnan(mx)) continue;
        if (std::isnan(span.maximum) || mx > span.maximum) span.maximum = mx;
        if (std::isnan(span.minimum) || mn < span.minimum) span.minimum = mn;
    }
    return span;
}

void colourPictureRows(const EditCellMatrix& m, const ColourMap& map, std::uint32_t* pixels, int fromRow, int toRow,
                       unsigned threads, const RowFinisher& finish) {
    fromRow = std::max(fromRow, 0);
    toRow = std::min(toRow, m.rows());
    if (fromRow >= toRow || m.cols() == 0) return;
    const auto cols = static_cast<std::size_t>(m.cols());
    const std::size_t cells = static_cast<std::size_t>(toRow - fromRow) * cols;
    if (threads == 0) threads = threadsFor(cells, kCellsPerThread);
    threads = std::clamp<unsigned>(threads, 1, static_cast<unsigned>(toRow - fromRow));
    auto part = [&](unsigned k) {
        const int from = fromRow + static_cast<int>(static_cast<long long>(toRow - fromRow) * k / threads);
        const int to = fromRow + static_cast<int>(static_cast<long long>(toRow - fromRow) * (k + 1) / threads);
        if (from >= to) return;
        map.colourCells(m.data() + static_cast<std::size_t>(from) * cols, static_cast<std::size_t>(to - from) * cols,
                        pixels + static_cast<std::size_t>(from) * cols);
        if (finish) finish(from, to, pixels);
    };
    if (threads <= 1)
        part(0);
    else
        forEachPart(threads, part);
}

DepthScale renderDepthScale(double max, double min, int width, int height, const DepthColours& colours,
                            NumberFormat format) {
    DepthScale scale;
    if (width <= 0 || height <= 0) return scale;
    scale.width = width;
    scale.height = height;
    scale.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    auto valueAt = [&](int i) { return width > 1 ? max + (min - max) * i / (width - 1) : max; };
    for (int i = 0; i < width; ++i) {
        const std::uint32_t pixel = depthColour(valueAt(i), max, min, colours) | opaquePixel;
        for (int y = 0; y + 1 < height; ++y) scale.pixels[static_cast<std::size_t>(y) * width + i] = pixel;
    }
    labelScale(scale, max, min, format);
    return scale;
}

}  // namespace geo
