/*
 * Darkens or brightens 32-bit pixels according to how the ground under them faces the sun.
 * shadeRelief splits the grid into bands of rows, one per thread; each band slides three padded
 * row buffers down the grid and shades a row in lanes of 4 or 8 floats. reliefLight and
 * reliefFactor give the light and the factor for one cell in double, from the same slope sums and
 * sun constants, so a change to the formula has to be made in both places. Pixels are changed in
 * place, so each run must start from unshaded colours.
 */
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

// Everything that is the same for the whole grid, worked out once per call so that the row loops
// only multiply and add.
struct Sun {
    double sinElevation;  // flat ground's light
    double towardsEast;   // cos e sin a
    double towardsNorth;  // cos e cos a
    double eastScale;     // Horn's sums to the height's rise per metre
    double northScale;
};

Sun sunFor(double cellWidth, double cellHeight, const ReliefShading& s) {
    constexpr double degrees = std::numbers::pi / 180.0;
    // The floor of 1 degree keeps the sine at about 0.017 or more, which matters because the
    // factor is later divided by it.
    const double elevation = std::clamp(s.sunElevation, 1.0, 90.0) * degrees;
    const double azimuth = s.sunAzimuth * degrees;
    // A width that is zero, negative or not finite counts as 1, so the scales below stay finite.
    const double dx = cellWidth > 0.0 && std::isfinite(cellWidth) ? cellWidth : 1.0;
    const double dy = cellHeight > 0.0 && std::isfinite(cellHeight) ? cellHeight : 1.0;
    // Heights are negated depths.
    const double exaggeration = std::isfinite(s.verticalExaggeration) ? s.verticalExaggeration : 1.0;
    // Horn's weights add up to 4 on each side and the sides lie two cells apart, hence the 8. With
    // cells 10 wide and no exaggeration the scale is -0.0125; depths growing by 1 per column to
    // the east sum to 8, giving -0.1, ground that falls 1 in 10 eastwards.
    return {std::sin(elevation), std::cos(elevation) * std::sin(azimuth), std::cos(elevation) * std::cos(azimuth),
            -exaggeration / (8 * dx), -exaggeration / (8 * dy)};
}

// The light is the cosine between the sun's direction and the surface normal (-sx, -sy, 1), whose
// length is the square root. With the sun in the east at 45 degrees, a slope of sx = -1 faces it
// squarely: (0.707 + 0.707) / 1.414 = 1. Ground turned away would come out negative and gets 0.
double lightOf(double westToEast, double southToNorth, const Sun& sun) {
    const double sx = std::clamp(westToEast * sun.eastScale, -kSteepest, kSteepest);
    const double sy = std::clamp(southToNorth * sun.northScale, -kSteepest, kSteepest);
    const double light = (sun.sinElevation - sx * sun.towardsEast - sy * sun.towardsNorth) / std::sqrt(1 + sx * sx + sy * sy);
    return std::max(0.0, light);
}

// Light is measured against that of flat ground: equal light gives exactly the factor 1 and leaves
// the colour alone, no light gives kReliefShadow, and slopes facing the sun rise above 1 until
// kReliefHighlight stops them.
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

// Maps a lane count to its vector types. Only 4 and 8 are defined, so another count fails to
// compile.
template <int L>
struct Lanes;
template <>
struct Lanes<4> {
    using f = f4;
    using i = i4;
    using u = u4;
};
template <>
struct Lanes<8> {
    using f = f8;
    using i = i8;
    using u = u8;
};

template <int L, class V, class T>
__attribute__((always_inline)) inline V splat(T x) {
    V v;
    for (int k = 0; k < L; ++k) v[k] = x;
    return v;
}

// Copies through memcpy because the addresses are rarely aligned: neighbouring loads start one
// float apart.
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

// One row: up, mid and down hold the rows above, at and below it, one NaN before column 0
// and NaN after the last column up to a whole number of lanes; pixels are the row's.
template <int L>
__attribute__((always_inline)) inline void shadeRowLanes(const float* up, const float* mid, const float* down,
                                                         int columns, std::uint32_t* pixels, const Sun& sun) {
    using f = typename Lanes<L>::f;
    using i = typename Lanes<L>::i;
    using u = typename Lanes<L>::u;
    const f two = splat<L, f>(2.0f), one = splat<L, f>(1.0f), zero = splat<L, f>(0.0f);
    const f steep = splat<L, f>(static_cast<float>(kSteepest));
    const f eastScale = splat<L, f>(static_cast<float>(sun.eastScale)), northScale = splat<L, f>(static_cast<float>(sun.northScale));
    const f flat = splat<L, f>(static_cast<float>(sun.sinElevation)), towardsEast = splat<L, f>(static_cast<float>(sun.towardsEast)),
            towardsNorth = splat<L, f>(static_cast<float>(sun.towardsNorth));
    const f shadow = splat<L, f>(static_cast<float>(kReliefShadow));
    const f lit = splat<L, f>(static_cast<float>((1.0 - kReliefShadow) / sun.sinElevation));
    const f highlight = splat<L, f>(static_cast<float>(kReliefHighlight));
    const f top = splat<L, f>(255.0f), half = splat<L, f>(0.5f);
    const u byte = splat<L, u>(0xFFu);
    // The last group may reach past the row. With 10 columns and 8 lanes the group at 8 holds two
    // real cells and six lanes of padding, whose results are never stored.
    for (int j = 0; j < columns; j += L) {
        // Column j sits at index j + 1 because of the NaN in front, so index j is its western
        // neighbour and j + 2 its eastern one.
        const f e = load<f>(mid + j + 1);
        // Only NaN differs from itself, so a missing neighbour takes the height of the centre cell
        // and adds no slope of its own. The test relies on strict floating-point rules; a build
        // that assumes there are no NaNs would drop it.
        auto or_e = [&e](f v) { return v != v ? e : v; };
        const f a = or_e(load<f>(up + j)), b = or_e(load<f>(up + j + 1)), c = or_e(load<f>(up + j + 2));
        const f d = or_e(load<f>(mid + j)), g = or_e(load<f>(down + j)), h = or_e(load<f>(down + j + 1));
        const f ff = or_e(load<f>(mid + j + 2)), ii = or_e(load<f>(down + j + 2));
        f sx = ((c + two * ff + ii) - (a + two * d + g)) * eastScale;
        f sy = ((a + two * b + c) - (g + two * h + ii)) * northScale;
        // Without the limit a very steep slope could overflow when squared in float and turn the
        // light into NaN.
        sx = sx > steep ? steep : (sx < -steep ? -steep : sx);
        sy = sy > steep ? steep : (sy < -steep ? -steep : sy);
        f light = (flat - sx * towardsEast - sy * towardsNorth) * inverseSquareRoot<L>(one + sx * sx + sy * sy);
        light = light > zero ? light : zero;
        f factor = shadow + lit * light;
        // No lower limit is needed, because light is at least zero here and the factor therefore
        // at least the shadow value.
        factor = factor < highlight ? factor : highlight;
        // A cell without data gets the factor 1, so its pixel keeps the colour it had.
        factor = e != e ? one : factor;

        const bool whole = j + L <= columns;
        const std::size_t bytes = sizeof(std::uint32_t) * static_cast<std::size_t>(whole ? L : columns - j);
        u p;
        if (whole)
            std::memcpy(&p, pixels + j, sizeof p);
        else
            std::memcpy(&p, pixels + j, bytes);
        // Clears the three lower bytes and keeps the top one, which passes through unshaded. The
        // others all get the same factor, so their colour order does not matter.
        u shaded = p & ~(byte | (byte << 8) | (byte << 16));
        for (int shift = 0; shift < 24; shift += 8) {
            // Rounded, so that flat ground (a factor of 1 up to float rounding) keeps its colour.
            f channel = __builtin_convertvector((p >> shift) & byte, f) * factor + half;
            // A factor above 1 can push a channel out of its byte: 200 at 1.4 gives 280.5 and is
            // held at 255, where it would otherwise spill into the next channel.
            channel = channel < top ? channel : top;
            // The value lies between 0 and 255, so the step through signed integers, the float
            // conversion these instruction sets offer directly, loses nothing; it also cuts off
            // the fraction, completing the rounding begun by the added half.
            shaded |= __builtin_convertvector(__builtin_convertvector(channel, i), u) << shift;
        }
        if (whole)
            std::memcpy(pixels + j, &shaded, sizeof shaded);
        else
            std::memcpy(pixels + j, &shaded, bytes);
    }
}

void shadeRowBaseline(const float* up, const float* mid, const float* down, int columns, std::uint32_t* pixels,
                      const Sun& sun) {
    shadeRowLanes<4>(up, mid, down, columns, pixels, sun);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(DF_NO_AVX2_PATH)
#define DF_HAVE_AVX2_PATH 1
// Only this function and the helpers inlined into it may use AVX2 instructions, so it must be
// reached only after the processor check in shadeRow.
__attribute__((target("avx2"))) void shadeRowAvx2(const float* up, const float* mid, const float* down, int columns,
                                                  std::uint32_t* pixels, const Sun& sun) {
    shadeRowLanes<8>(up, mid, down, columns, pixels, sun);
}
#endif

void shadeRow(const float* up, const float* mid, const float* down, int columns, std::uint32_t* pixels,
              const Sun& sun) {
#ifdef DF_HAVE_AVX2_PATH
    // The processor is asked once, on the first row; initialisation of a local static is
    // thread-safe, so bands may arrive here together.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return shadeRowAvx2(up, mid, down, columns, pixels, sun);
#endif
    shadeRowBaseline(up, mid, down, columns, pixels, sun);
}

// Padding after each row, which must be at least the widest lane count in use; a wider path needs
// a larger value here.
constexpr int kLanes = 8;

// Row r's current values into a padded row buffer (see shadeRowLanes); a row beyond the
// grid is all NaN.
void valuesOf(const EditCellMatrix& m, int r, std::vector<float>& out) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const int columns = m.cols();
    if (r < 0 || r >= m.rows()) {
        std::fill(out.begin(), out.end(), nan);
        return;
    }
    // These NaNs are what the row loop meets as neighbours outside the grid, so the edges need no
    // special case there.
    out[0] = nan;
    std::fill(out.begin() + columns + 1, out.end(), nan);
    const EditCell* cells = m.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(columns);
    float* values = out.data() + 1;
    // base + diff in float is EditCell::val(): one sum of two floats rounded once. Four
    // cells at a time: their bases and their edits apart, then added.
    int c = 0;
    for (; c + 4 <= columns; c += 4) {
        const f4 a = load<f4>(&cells[c].base);
        const f4 b = load<f4>(&cells[c + 2].base);
        // Each load covers two cells as base, diff, base, diff, so the even positions of the pair
        // are the four bases and the odd ones the four edits. This holds only while EditCell is
        // exactly two floats in that order.
        const f4 sum = __builtin_shufflevector(a, b, 0, 2, 4, 6) + __builtin_shufflevector(a, b, 1, 3, 5, 7);
        std::memcpy(values + c, &sum, sizeof sum);
    }
    // The remaining cells, up to three, one by one; a further group of four would read beyond the
    // row.
    for (; c < columns; ++c) values[c] = cells[c].base + cells[c].diff;
}

void shadeRows(const EditCellMatrix& m, int fromRow, int toRow, const Sun& sun, std::uint32_t* pixels) {
    const int columns = m.cols();
    // The last group starts at column columns - 1 at the latest and its eastern loads then reach
    // index columns + 8 with 8 lanes, inside a buffer whose last index is columns + 9.
    const std::size_t length = static_cast<std::size_t>(columns) + 2 + kLanes;
    std::vector<float> up(length), mid(length), down(length);
    // The row before the band is read from the grid itself, so neighbouring bands meet without a
    // seam.
    valuesOf(m, fromRow - 1, up);
    valuesOf(m, fromRow, mid);
    for (int r = fromRow; r < toRow; ++r) {
        valuesOf(m, r + 1, down);
        shadeRow(up.data(), mid.data(), down.data(), columns, pixels + static_cast<std::size_t>(r) * columns, sun);
        // The buffers rotate without copying: the current row becomes the upper one, the lower row
        // the current one, and the old upper buffer is free for the next read. Each turn so reads
        // just one new row.
        std::swap(up, mid);
        std::swap(mid, down);
    }
}

}  // namespace

double reliefLight(const EditCellMatrix& m, int row, int column, double cellWidth, double cellHeight,
                   const ReliefShading& shading) {
    const double e = m.at(row, column).val();
    if (std::isnan(e)) return std::numeric_limits<double>::quiet_NaN();
    // Neighbours outside the grid or without data stand in at the centre's height, as in the row
    // loop. In column 0 of an even slope only the eastern side then contributes, so the sum is 4
    // where it would be 8 inside.
    auto at = [&](int r, int c) {
        if (r < 0 || r >= m.rows() || c < 0 || c >= m.cols()) return e;
        const double v = m.at(r, c).val();
        return std::isnan(v) ? e : v;
    };
    const double a = at(row - 1, column - 1), b = at(row - 1, column), c = at(row - 1, column + 1);
    const double d = at(row, column - 1), f = at(row, column + 1);
    const double g = at(row + 1, column - 1), h = at(row + 1, column), i = at(row + 1, column + 1);
    // The row before this one counts as north, so its sum is the one taken from.
    return lightOf((c + 2 * f + i) - (a + 2 * d + g), (a + 2 * b + c) - (g + 2 * h + i),
                   sunFor(cellWidth, cellHeight, shading));
}

double reliefFactor(double light, const ReliefShading& shading) {
    // Clamps the elevation exactly as sunFor does; if the two differed, flat ground would no
    // longer come out as 1.
    return factorOf(light, std::sin(std::clamp(shading.sunElevation, 1.0, 90.0) * std::numbers::pi / 180.0));
}

void shadeRelief(const EditCellMatrix& m, double cellWidth, double cellHeight, const ReliefShading& shading,
                 std::uint32_t* pixels, unsigned threads) {
    const int rows = m.rows();
    if (rows == 0 || m.cols() == 0) return;
    const Sun sun = sunFor(cellWidth, cellHeight, shading);
    if (threads == 0) {
        constexpr std::size_t kParallelMinCells = std::size_t{1} << 18;
        // Zero threads means choose here: below 262144 cells one thread, otherwise one to four.
        // The lower bound also covers hardware_concurrency() returning 0 when it cannot tell.
        threads = m.size() < kParallelMinCells ? 1 : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    }
    // No more threads than rows, so each band has at least one row and no thread starts for
    // nothing.
    threads = std::min<unsigned>(threads, static_cast<unsigned>(rows));
    auto part = [&](unsigned k) {
        // The product is taken in 64 bits so that it cannot overflow. Each band ends where the
        // next begins: 10 rows on 3 threads give 0 to 3, 3 to 6 and 6 to 10, so no two threads
        // write the same pixel.
        const int from = static_cast<int>(static_cast<long long>(rows) * k / threads);
        const int to = static_cast<int>(static_cast<long long>(rows) * (k + 1) / threads);
        shadeRows(m, from, to, sun, pixels);
    };
    // Joins in its destructor, so the threads are also waited for when starting one or shading the
    // first band throws; destroying a running std::thread would end the program. It is declared
    // after the locals that part refers to, so they outlive the threads.
    struct Helpers {
        std::vector<std::thread> threads;
        ~Helpers() {
            for (std::thread& t : threads) t.join();
        }
    } helpers;
    helpers.threads.reserve(threads - 1);
    for (unsigned k = 1; k < threads; ++k) helpers.threads.emplace_back(part, k);
    // The calling thread shades the first band itself, which is why only threads - 1 helpers are
    // started.
    part(0);
}

}  // namespace geo
