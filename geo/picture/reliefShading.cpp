#include "reliefShading.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <thread>
#include <vector>

// Eight-lane vectors pass only between always-inlined helpers of the AVX2 path.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace geo {

namespace {

// A slope steeper than this (a million metres per metre) is as good as a wall; the bound
// keeps the squares finite in float.
constexpr double kSteepest = 1e6;

struct Sun {
    double sinElevation;  // flat ground's light
    double towardsEast;   // cos e sin a
    double towardsNorth;  // cos e cos a
    double eastScale;     // Horn's sums to the height's rise per metre
    double northScale;
};

Sun sunFor(double cellWidth, double cellHeight, const ReliefShading& s) {
    constexpr double degrees = std::numbers::pi / 180.0;
    const double elevation = std::clamp(s.sunElevation, 1.0, 90.0) * degrees;
    const double azimuth = s.sunAzimuth * degrees;
    const double dx = cellWidth > 0.0 && std::isfinite(cellWidth) ? cellWidth : 1.0;
    const double dy = cellHeight > 0.0 && std::isfinite(cellHeight) ? cellHeight : 1.0;
    // Heights are negated depths.
    const double exaggeration = std::isfinite(s.verticalExaggeration) ? s.verticalExaggeration : 1.0;
    return {std::sin(elevation), std::cos(elevation) * std::sin(azimuth), std::cos(elevation) * std::cos(azimuth),
            -exaggeration / (8 * dx), -exaggeration / (8 * dy)};
}

double lightOf(double westToEast, double southToNorth, const Sun& sun) {
    const double sx = std::clamp(westToEast * sun.eastScale, -kSteepest, kSteepest);
    const double sy = std::clamp(southToNorth * sun.northScale, -kSteepest, kSteepest);
    const double light =
        (sun.sinElevation - sx * sun.towardsEast - sy * sun.towardsNorth) / std::sqrt(1 + sx * sx + sy * sy);
    return std::max(0.0, light);
}

double factorOf(double light, double sinElevation) {
    return std::clamp(kReliefShadow + (1.0 - kReliefShadow) * light / sinElevation, kReliefShadow, kReliefHighlight);
}

// --- The vector path ---------------------------------------------------------------------

using f4 = float __attribute__((vector_size(16)));
using i4 = std::int32_t __attribute__((vector_size(16)));
using u4 = std::uint32_t __attribute__((vector_size(16)));
using f8 = float __attribute__((vector_size(32)));
using i8 = std::int32_t __attribute__((vector_size(32)));
using u8 = std::uint32_t __attribute__((vector_size(32)));

template <int L>
struct Lanes;
using h8 = std::uint16_t __attribute__((vector_size(16)));
using h16 = std::uint16_t __attribute__((vector_size(32)));

template <>
struct Lanes<4> {
    using f = f4;
    using i = i4;
    using u = u4;
    using h = h8;
};
template <>
struct Lanes<8> {
    using f = f8;
    using i = i8;
    using u = u8;
    using h = h16;
};

template <int L, class V, class T>
__attribute__((always_inline)) inline V splat(T x) {
    V v;
    for (int k = 0; k < L; ++k) v[k] = x;
    return v;
}

template <class V>
__attribute__((always_inline)) inline V load(const void* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// 1 / sqrt(q) for q >= 1 from generic vector operations alone (no instruction set's own
// square root): the classic first guess from the float's bits, then two Newton steps,
// which leave it within 5e-6 of the exact value, far below a colour step.
template <int L>
__attribute__((always_inline)) inline typename Lanes<L>::f inverseSquareRoot(typename Lanes<L>::f q) {
    using f = typename Lanes<L>::f;
    using u = typename Lanes<L>::u;
    u bits;
    std::memcpy(&bits, &q, sizeof bits);
    bits = splat<L, u>(0x5F3759DFu) - (bits >> 1);
    f y;
    std::memcpy(&y, &bits, sizeof y);
    const f half = splat<L, f>(0.5f) * q, threeHalves = splat<L, f>(1.5f);
    for (int k = 0; k < 2; ++k) y = y * (threeHalves - half * y * y);
    return y;
}

// A neighbour without data counts as the cell itself.
template <bool missingData, class F>
__attribute__((always_inline)) inline F standIn(F neighbour, F cell) {
    if constexpr (missingData)
        return neighbour != neighbour ? cell : neighbour;
    else
        return neighbour;
}

// One row: up, mid and down hold the rows above, at and below it (the grid's edge rows
// stand in for the rows beyond it), with the edge value repeated once before column 0 and
// after the last column up to a whole number of lanes; pixels are the row's. Without
// cells lacking data in the three rows, no neighbour needs standing in for.
template <int L, bool missingData>
__attribute__((always_inline)) inline void shadeRowLanes(const float* up, const float* mid, const float* down,
                                                         int columns, std::uint32_t* pixels, const Sun& sun) {
    using f = typename Lanes<L>::f;
    using i = typename Lanes<L>::i;
    using u = typename Lanes<L>::u;
    using h = typename Lanes<L>::h;
    const f two = splat<L, f>(2.0f), one = splat<L, f>(1.0f), zero = splat<L, f>(0.0f);
    const f steep = splat<L, f>(static_cast<float>(kSteepest));
    const f eastScale = splat<L, f>(static_cast<float>(sun.eastScale));
    const f northScale = splat<L, f>(static_cast<float>(sun.northScale));
    const f flat = splat<L, f>(static_cast<float>(sun.sinElevation));
    const f towardsEast = splat<L, f>(static_cast<float>(sun.towardsEast));
    const f towardsNorth = splat<L, f>(static_cast<float>(sun.towardsNorth));
    // The factor in 128ths: a channel times it stays within 16 bits.
    const f shadow = splat<L, f>(static_cast<float>(128 * kReliefShadow + 0.5));
    const f lit = splat<L, f>(static_cast<float>(128 * (1.0 - kReliefShadow) / sun.sinElevation));
    const f highlight = splat<L, f>(static_cast<float>(128 * kReliefHighlight + 0.5));
    const u lowBytes = splat<L, u>(0x00FF00FFu);
    const u unchanged = splat<L, u>(128u << 16);
    const h rounding = splat<2 * L, h>(std::uint16_t{64}), top = splat<2 * L, h>(std::uint16_t{255});
    for (int j = 0; j < columns; j += L) {
        const f e = load<f>(mid + j + 1);
        const f a = standIn<missingData>(load<f>(up + j), e), b = standIn<missingData>(load<f>(up + j + 1), e);
        const f c = standIn<missingData>(load<f>(up + j + 2), e), d = standIn<missingData>(load<f>(mid + j), e);
        const f ff = standIn<missingData>(load<f>(mid + j + 2), e), g = standIn<missingData>(load<f>(down + j), e);
        const f hh = standIn<missingData>(load<f>(down + j + 1), e);
        const f ii = standIn<missingData>(load<f>(down + j + 2), e);
        f sx = ((c + two * ff + ii) - (a + two * d + g)) * eastScale;
        f sy = ((a + two * b + c) - (g + two * hh + ii)) * northScale;
        sx = sx > steep ? steep : (sx < -steep ? -steep : sx);
        sy = sy > steep ? steep : (sy < -steep ? -steep : sy);
        f light = (flat - sx * towardsEast - sy * towardsNorth) * inverseSquareRoot<L>(one + sx * sx + sy * sy);
        light = light > zero ? light : zero;
        f factor = shadow + lit * light;
        factor = factor < highlight ? factor : highlight;
        u scale = __builtin_convertvector(__builtin_convertvector(factor, i), u);
        // A cell without data keeps its grey.
        if constexpr (missingData) scale = e != e ? splat<L, u>(128u) : scale;

        const bool whole = j + L <= columns;
        const std::size_t bytes = sizeof(std::uint32_t) * static_cast<std::size_t>(whole ? L : columns - j);
        u p;
        if (whole)
            std::memcpy(&p, pixels + j, sizeof p);
        else
            std::memcpy(&p, pixels + j, bytes);
        // Red and blue, then green and the fourth byte (times 1), as 16-bit halves:
        // (channel * scale + 64) / 128, at most 255.
        const u redBlue = p & lowBytes, greenX = (p >> 8) & lowBytes;
        h rb, gx, rbScale, gxScale;
        const u rbFactor = scale | (scale << 16), gxFactor = scale | unchanged;
        std::memcpy(&rb, &redBlue, sizeof rb);
        std::memcpy(&gx, &greenX, sizeof gx);
        std::memcpy(&rbScale, &rbFactor, sizeof rbScale);
        std::memcpy(&gxScale, &gxFactor, sizeof gxScale);
        rb = (rb * rbScale + rounding) >> 7;
        gx = (gx * gxScale + rounding) >> 7;
        rb = rb < top ? rb : top;
        gx = gx < top ? gx : top;
        u shadedRb, shadedGx;
        std::memcpy(&shadedRb, &rb, sizeof rb);
        std::memcpy(&shadedGx, &gx, sizeof gx);
        const u shaded = shadedRb | (shadedGx << 8);
        if (whole)
            std::memcpy(pixels + j, &shaded, sizeof shaded);
        else
            std::memcpy(pixels + j, &shaded, bytes);
    }
}

template <bool missingData>
void shadeRowBaseline(const float* up, const float* mid, const float* down, int columns, std::uint32_t* pixels,
                      const Sun& sun) {
    shadeRowLanes<4, missingData>(up, mid, down, columns, pixels, sun);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(DF_NO_AVX2_PATH)
#define DF_HAVE_AVX2_PATH 1
template <bool missingData>
__attribute__((target("avx2"))) void shadeRowAvx2(const float* up, const float* mid, const float* down, int columns,
                                                  std::uint32_t* pixels, const Sun& sun) {
    shadeRowLanes<8, missingData>(up, mid, down, columns, pixels, sun);
}
#endif

template <bool missingData>
void shadeRow(const float* up, const float* mid, const float* down, int columns, std::uint32_t* pixels,
              const Sun& sun) {
#ifdef DF_HAVE_AVX2_PATH
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return shadeRowAvx2<missingData>(up, mid, down, columns, pixels, sun);
#endif
    shadeRowBaseline<missingData>(up, mid, down, columns, pixels, sun);
}

constexpr int kLanes = 8;

// Row r's current values into a padded row buffer (see shadeRowLanes), row r clamped to
// the grid: the edge rows stand in for the rows beyond them. True when a cell of the row
// has no data.
bool valuesOf(const EditCellMatrix& m, int r, std::vector<float>& out) {
    const int columns = m.cols();
    r = std::clamp(r, 0, m.rows() - 1);
    const EditCell* cells = m.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(columns);
    float* values = out.data() + 1;
    // base + diff in float is EditCell::val(): one sum of two floats rounded once. Four
    // cells at a time: their bases and their edits apart, then added.
    int c = 0;
    bool missing = false;
    for (; c + 4 <= columns; c += 4) {
        const f4 a = load<f4>(&cells[c].base);
        const f4 b = load<f4>(&cells[c + 2].base);
        const f4 sum = __builtin_shufflevector(a, b, 0, 2, 4, 6) + __builtin_shufflevector(a, b, 1, 3, 5, 7);
        const i4 nan = sum != sum;
        missing |= (nan[0] | nan[1] | nan[2] | nan[3]) != 0;
        std::memcpy(values + c, &sum, sizeof sum);
    }
    for (; c < columns; ++c) {
        values[c] = cells[c].base + cells[c].diff;
        missing |= std::isnan(values[c]);
    }
    // The edge's values beyond it.
    out[0] = values[0];
    std::fill(out.begin() + columns + 1, out.end(), values[columns - 1]);
    return missing;
}

void shadeRows(const EditCellMatrix& m, int fromRow, int toRow, const Sun& sun, std::uint32_t* pixels) {
    const int columns = m.cols();
    const std::size_t length = static_cast<std::size_t>(columns) + 2 + kLanes;
    std::vector<float> up(length), mid(length), down(length);
    bool upMissing = valuesOf(m, fromRow - 1, up);
    bool midMissing = valuesOf(m, fromRow, mid);
    for (int r = fromRow; r < toRow; ++r) {
        const bool downMissing = valuesOf(m, r + 1, down);
        std::uint32_t* row = pixels + static_cast<std::size_t>(r) * columns;
        if (upMissing || midMissing || downMissing)
            shadeRow<true>(up.data(), mid.data(), down.data(), columns, row, sun);
        else
            shadeRow<false>(up.data(), mid.data(), down.data(), columns, row, sun);
        std::swap(up, mid);
        std::swap(mid, down);
        upMissing = midMissing;
        midMissing = downMissing;
    }
}

}  // namespace

double reliefLight(const EditCellMatrix& m, int row, int column, double cellWidth, double cellHeight,
                   const ReliefShading& shading) {
    const double e = m.at(row, column).val();
    if (std::isnan(e)) return std::numeric_limits<double>::quiet_NaN();
    auto at = [&](int r, int c) {
        const double v = m.at(std::clamp(r, 0, m.rows() - 1), std::clamp(c, 0, m.cols() - 1)).val();
        return std::isnan(v) ? e : v;
    };
    const double a = at(row - 1, column - 1), b = at(row - 1, column), c = at(row - 1, column + 1);
    const double d = at(row, column - 1), f = at(row, column + 1);
    const double g = at(row + 1, column - 1), h = at(row + 1, column), i = at(row + 1, column + 1);
    return lightOf((c + 2 * f + i) - (a + 2 * d + g), (a + 2 * b + c) - (g + 2 * h + i),
                   sunFor(cellWidth, cellHeight, shading));
}

double reliefFactor(double light, const ReliefShading& shading) {
    return factorOf(light, std::sin(std::clamp(shading.sunElevation, 1.0, 90.0) * std::numbers::pi / 180.0));
}

void shadeReliefRows(const EditCellMatrix& m, double cellWidth, double cellHeight, const ReliefShading& shading,
                     std::uint32_t* pixels, int fromRow, int toRow) {
    fromRow = std::max(fromRow, 0);
    toRow = std::min(toRow, m.rows());
    if (fromRow >= toRow || m.cols() == 0) return;
    shadeRows(m, fromRow, toRow, sunFor(cellWidth, cellHeight, shading), pixels);
}

void shadeRelief(const EditCellMatrix& m, double cellWidth, double cellHeight, const ReliefShading& shading,
                 std::uint32_t* pixels, unsigned threads) {
    const int rows = m.rows();
    if (rows == 0 || m.cols() == 0) return;
    const Sun sun = sunFor(cellWidth, cellHeight, shading);
    if (threads == 0) {
        constexpr std::size_t kParallelMinCells = std::size_t{1} << 18;
        threads = m.size() < kParallelMinCells ? 1 : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    }
    threads = std::min<unsigned>(threads, static_cast<unsigned>(rows));
    auto part = [&](unsigned k) {
        const int from = static_cast<int>(static_cast<long long>(rows) * k / threads);
        const int to = static_cast<int>(static_cast<long long>(rows) * (k + 1) / threads);
        shadeRows(m, from, to, sun, pixels);
    };
    struct Helpers {
        std::vector<std::thread> threads;
        ~Helpers() {
            for (std::thread& t : threads) t.join();
        }
    } helpers;
    helpers.threads.reserve(threads - 1);
    for (unsigned k = 1; k < threads; ++k) helpers.threads.emplace_back(part, k);
    part(0);
}

}  // namespace geo
