#include "gridDifference.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "editableGrid.h"
#include "numberText.h"
#include "rasterHeader.h"

// Vectors pass only between always-inlined helpers of the AVX2 path, so the note that
// their calling convention depends on AVX does not concern this file.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace geo {

namespace {

// Columns are those of the first row: a grid without rows has none.
int columnsOf(const EditCellMatrix& m) { return m.rows() > 0 ? m.cols() : 0; }

// A header float as the user wrote it: its shortest decimal text, in the user's format.
std::string headerText(float v, NumberFormat format) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    double d = v;
    std::from_chars(buf, res.ptr, d);
    return floatToText(d, format);
}

std::string sizeText(const EditCellMatrix& m) {
    return intToText(columnsOf(m)) + " \u00d7 " + intToText(m.rows()) + " cells";
}

std::string sizeMismatch(const EditCellMatrix& first, const EditCellMatrix& second) {
    if (first.rows() == second.rows() && columnsOf(first) == columnsOf(second)) return "";
    return "The grids differ in size: " + sizeText(first) + " and " + sizeText(second);
}

// Two header values read from texts that meant the same number: within `allowed`, widened
// by the spacing of floats at their size, since each was rounded to float once.
bool agree(float a, float b, double allowed) {
    const float larger = std::max(std::fabs(a), std::fabs(b));
    const double spacing = static_cast<double>(std::nextafter(larger, std::numeric_limits<float>::infinity())) - larger;
    return std::fabs(static_cast<double>(a) - static_cast<double>(b)) <= allowed + spacing;
}

// The allowed slip of a cell: a hundredth of it.
constexpr double kCellTolerance = 0.01;

// The sums run on the compiler's vector extensions (every target has them, and the loop
// needs no auto-vectoriser): four lanes, cell i in lane i mod 4 of its run, each with its
// own compensated sums so that neighbouring cells do not wait for each other's additions.
// The baseline path holds the four lanes in two vectors of two, the AVX2 path in one of
// four; every lane does the same operations in the same order on both, so the same cells
// give the same bits on every processor.
using f4 = float __attribute__((vector_size(16)));
using d2 = double __attribute__((vector_size(16)));
using i2 = std::int64_t __attribute__((vector_size(16)));
using d4 = double __attribute__((vector_size(32)));
using i4 = std::int64_t __attribute__((vector_size(32)));

constexpr int kLanes = 4;

// The four lanes' compensated sums of the nonnegative cut and fill terms, and their counts.
struct LaneTotals {
    double cut[kLanes] = {}, cutCarry[kLanes] = {};
    double fill[kLanes] = {}, fillCarry[kLanes] = {};
    std::int64_t cutCells[kLanes] = {}, fillCells[kLanes] = {}, noData[kLanes] = {};
    std::int64_t cells = 0;
};

// One step of the compensated sum: the rounding error of sum + x, found exactly without
// comparing magnitudes (Knuth's two-sum), goes to the carry. The same carry as
// Neumaier's step, without its branch or select.
template <class D>
__attribute__((always_inline)) inline void addTo(D& sum, D& carry, const D& x) {
    const D t = sum + x;
    const D z = t - sum;
    carry += (sum - (t - z)) + (x - z);
    sum = t;
}

// Some lanes of the totals held in vectors D (with masks I) while a run is summed.
template <class D, class I>
struct Lanes {
    D cut, cutCarry, fill, fillCarry;
    I cutCells, fillCells, noData;

    __attribute__((always_inline)) static D loadD(const double* p) {
        D v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    __attribute__((always_inline)) static I loadI(const std::int64_t* p) {
        I v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    __attribute__((always_inline)) void load(const LaneTotals& t, int lane) {
        cut = loadD(t.cut + lane);
        cutCarry = loadD(t.cutCarry + lane);
        fill = loadD(t.fill + lane);
        fillCarry = loadD(t.fillCarry + lane);
        cutCells = loadI(t.cutCells + lane);
        fillCells = loadI(t.fillCells + lane);
        noData = loadI(t.noData + lane);
    }
    __attribute__((always_inline)) void store(LaneTotals& t, int lane) const {
        std::memcpy(t.cut + lane, &cut, sizeof cut);
        std::memcpy(t.cutCarry + lane, &cutCarry, sizeof cutCarry);
        std::memcpy(t.fill + lane, &fill, sizeof fill);
        std::memcpy(t.fillCarry + lane, &fillCarry, sizeof fillCarry);
        std::memcpy(t.cutCells + lane, &cutCells, sizeof cutCells);
        std::memcpy(t.fillCells + lane, &fillCells, sizeof fillCells);
        std::memcpy(t.noData + lane, &noData, sizeof noData);
    }
    // Differences d of one cell per lane. A NaN difference (no data in either grid) fails
    // both comparisons: nothing is added, and it is counted.
    __attribute__((always_inline)) void add(const D& d) {
        const I deeper = d > 0, shallower = d < 0;
        addTo(cut, cutCarry, reinterpret_cast<D>(reinterpret_cast<I>(d) & deeper));
        addTo(fill, fillCarry, reinterpret_cast<D>(reinterpret_cast<I>(-d) & shallower));
        cutCells -= deeper;  // a true comparison is -1 in every bit
        fillCells -= shallower;
        noData -= d != d;
    }
};

__attribute__((always_inline)) inline f4 loadFloats(const float* p) {
    f4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// The loaded and the current values of four cells. base + diff in float equals
// EditCell::val(): a sum of two floats rounded once to float is the same whether formed
// in float or in double, and a NaN base stays NaN.
__attribute__((always_inline)) inline f4 bases(const EditCell* p) {
    return __builtin_shufflevector(loadFloats(&p[0].base), loadFloats(&p[2].base), 0, 2, 4, 6);
}
__attribute__((always_inline)) inline f4 values(const EditCell* p) {
    const f4 a = loadFloats(&p[0].base), b = loadFloats(&p[2].base);
    return __builtin_shufflevector(a, b, 0, 2, 4, 6) + __builtin_shufflevector(a, b, 1, 3, 5, 7);
}
__attribute__((always_inline)) inline d2 lowHalf(f4 v) {
    return __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1), d2);
}
__attribute__((always_inline)) inline d2 highHalf(f4 v) {
    return __builtin_convertvector(__builtin_shufflevector(v, v, 2, 3), d2);
}

// Cells read ahead of the sums. The processor's own prefetch fell behind on the virtual
// machines we measured on (the volumes took twice as long as with this).
constexpr std::size_t kPrefetchAhead = 256;

// The whole steps of four cells of [begin, end) in lanes 0..3; returns where they stopped.
template <class Difference>
std::size_t sumLanesBaseline(LaneTotals& t, std::size_t begin, std::size_t end, const Difference& difference) {
    Lanes<d2, i2> low, high;
    low.load(t, 0);
    high.load(t, 2);
    std::size_t i = begin;
    for (; i + kLanes <= end; i += kLanes) {
        if (i + kPrefetchAhead < end) difference.prefetch(i + kPrefetchAhead);
        f4 before, after;
        difference.four(i, before, after);
        low.add(lowHalf(after) - lowHalf(before));
        high.add(highHalf(after) - highHalf(before));
    }
    low.store(t, 0);
    high.store(t, 2);
    return i;
}

// DF_NO_AVX2_PATH builds the baseline path alone (its tests use it on AVX2 machines).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(DF_NO_AVX2_PATH)
#define DF_HAVE_AVX2_PATH 1
template <class Difference>
__attribute__((target("avx2"))) std::size_t sumLanesAvx2(LaneTotals& t, std::size_t begin, std::size_t end,
                                                         const Difference& difference) {
    Lanes<d4, i4> all;
    all.load(t, 0);
    std::size_t i = begin;
    for (; i + kLanes <= end; i += kLanes) {
        if (i + kPrefetchAhead < end) difference.prefetch(i + kPrefetchAhead);
        f4 before, after;
        difference.four(i, before, after);
        all.add(__builtin_convertvector(after, d4) - __builtin_convertvector(before, d4));
    }
    all.store(t, 0);
    return i;
}
#endif

// Cells [begin, end) of the flat grids. Difference gives the loaded and current values of
// four cells from i (four(i, before, after)) and the depth difference of one (one(i)).
template <class Difference>
void accumulate(LaneTotals& t, std::size_t begin, std::size_t end, const Difference& difference) {
    t.cells += static_cast<std::int64_t>(end - begin);
#ifdef DF_HAVE_AVX2_PATH
    static const bool avx2 = __builtin_cpu_supports("avx2");
    std::size_t i = avx2 ? sumLanesAvx2(t, begin, end, difference) : sumLanesBaseline(t, begin, end, difference);
#else
    std::size_t i = sumLanesBaseline(t, begin, end, difference);
#endif
    // The last cells of the run, fewer than four, in the lanes that follow.
    for (int lane = 0; i < end; ++i, ++lane) {
        const double d = difference.one(i);
        const double cut = d > 0 ? d : 0.0, fill = d < 0 ? -d : 0.0;
        addTo(t.cut[lane], t.cutCarry[lane], cut);
        addTo(t.fill[lane], t.fillCarry[lane], fill);
        t.cutCells[lane] += d > 0;
        t.fillCells[lane] += d < 0;
        t.noData[lane] += d != d;
    }
}

// One compensated sum of the lanes' sums and carries.
double total(const double (&sums)[kLanes], const double (&carries)[kLanes]) {
    double sum = 0, carry = 0;
    for (int lane = 0; lane < kLanes; ++lane) addTo(sum, carry, sums[lane]);
    for (int lane = 0; lane < kLanes; ++lane) addTo(sum, carry, carries[lane]);
    return sum + carry;
}

std::int64_t count(const std::int64_t (&lanes)[kLanes]) { return lanes[0] + lanes[1] + lanes[2] + lanes[3]; }

CutFillVolumes finish(const LaneTotals& t, double cellArea) {
    CutFillVolumes v;
    const double cut = total(t.cut, t.cutCarry), fill = total(t.fill, t.fillCarry);
    v.cut = cellArea * cut;
    v.fill = cellArea * fill;
    v.net = cellArea * (cut - fill);
    v.cutCells = count(t.cutCells);
    v.fillCells = count(t.fillCells);
    v.noDataCells = count(t.noData);
    v.cutArea = cellArea * static_cast<double>(v.cutCells);
    v.fillArea = cellArea * static_cast<double>(v.fillCells);
    v.comparedCells = t.cells - v.noDataCells;
    return v;
}

template <class Difference>
CutFillVolumes volumesOver(const EditCellMatrix& grid, double cellArea, const Difference& difference) {
    LaneTotals s;
    accumulate(s, 0, grid.size(), difference);
    return finish(s, cellArea);
}

template <class Difference>
CutFillVolumes volumesOver(const EditCellMatrix& grid, double cellArea, const CellPolygon& region,
                           const Difference& difference) {
    LaneTotals s;
    const std::size_t columns = static_cast<std::size_t>(grid.cols());
    for (const CellRun& run : EditableGrid::insideRuns(region, grid.rows(), grid.cols())) {
        const std::size_t rowStart = static_cast<std::size_t>(run.row) * columns;
        accumulate(s, rowStart + static_cast<std::size_t>(run.firstColumn),
                   rowStart + static_cast<std::size_t>(run.lastColumn) + 1, difference);
    }
    return finish(s, cellArea);
}

// Sums of rows of different cell areas: each row's lanes summed as above, then weighted
// by its area into compensated totals.
struct WeightedTotals {
    double cut = 0, cutCarry = 0, fill = 0, fillCarry = 0;
    double cutArea = 0, cutAreaCarry = 0, fillArea = 0, fillAreaCarry = 0;
    std::int64_t cutCells = 0, fillCells = 0, noData = 0, cells = 0;

    void add(const LaneTotals& t, double area) {
        addTo(cut, cutCarry, area * total(t.cut, t.cutCarry));
        addTo(fill, fillCarry, area * total(t.fill, t.fillCarry));
        const std::int64_t rowCut = count(t.cutCells), rowFill = count(t.fillCells);
        addTo(cutArea, cutAreaCarry, area * static_cast<double>(rowCut));
        addTo(fillArea, fillAreaCarry, area * static_cast<double>(rowFill));
        cutCells += rowCut;
        fillCells += rowFill;
        noData += count(t.noData);
        cells += t.cells;
    }
    CutFillVolumes finish() const {
        CutFillVolumes v;
        v.cut = cut + cutCarry;
        v.fill = fill + fillCarry;
        double net = 0, netCarry = 0;
        addTo(net, netCarry, cut);
        addTo(net, netCarry, -fill);
        addTo(net, netCarry, cutCarry);
        addTo(net, netCarry, -fillCarry);
        v.net = net + netCarry;
        v.cutArea = cutArea + cutAreaCarry;
        v.fillArea = fillArea + fillAreaCarry;
        v.cutCells = cutCells;
        v.fillCells = fillCells;
        v.noDataCells = noData;
        v.comparedCells = cells - noData;
        return v;
    }
};

template <class Difference>
CutFillVolumes volumesByRow(const EditCellMatrix& grid, const CellAreas& areas, const Difference& difference) {
    if (areas.byRow.size() != static_cast<std::size_t>(grid.rows()))
        throw std::invalid_argument("Cell areas for " + std::to_string(areas.byRow.size()) + " rows, the grid has " +
                                    std::to_string(grid.rows()));
    WeightedTotals w;
    const std::size_t columns = static_cast<std::size_t>(columnsOf(grid));
    for (int r = 0; r < grid.rows(); ++r) {
        LaneTotals t;
        const std::size_t start = static_cast<std::size_t>(r) * columns;
        accumulate(t, start, start + columns, difference);
        w.add(t, areas.ofRow(r));
    }
    return w.finish();
}

template <class Difference>
CutFillVolumes volumesByRow(const EditCellMatrix& grid, const CellAreas& areas, const CellPolygon& region,
                            const Difference& difference) {
    if (areas.byRow.size() != static_cast<std::size_t>(grid.rows()))
        throw std::invalid_argument("Cell areas for " + std::to_string(areas.byRow.size()) + " rows, the grid has " +
                                    std::to_string(grid.rows()));
    WeightedTotals w;
    const std::size_t columns = static_cast<std::size_t>(grid.cols());
    for (const CellRun& run : EditableGrid::insideRuns(region, grid.rows(), grid.cols())) {
        LaneTotals t;
        const std::size_t rowStart = static_cast<std::size_t>(run.row) * columns;
        accumulate(t, rowStart + static_cast<std::size_t>(run.firstColumn),
                   rowStart + static_cast<std::size_t>(run.lastColumn) + 1, difference);
        w.add(t, areas.ofRow(run.row));
    }
    return w.finish();
}

// The values of two grids, and the loaded and current values of one grid.
struct BetweenGrids {
    const EditCell* first;
    const EditCell* second;
    __attribute__((always_inline)) void prefetch(std::size_t i) const {
        __builtin_prefetch(first + i);
        __builtin_prefetch(second + i);
    }
    __attribute__((always_inline)) void four(std::size_t i, f4& before, f4& after) const {
        before = values(first + i);
        after = values(second + i);
    }
    double one(std::size_t i) const {
        return static_cast<double>(second[i].val()) - static_cast<double>(first[i].val());
    }
};
struct OfEdits {
    const EditCell* grid;
    __attribute__((always_inline)) void prefetch(std::size_t i) const { __builtin_prefetch(grid + i); }
    __attribute__((always_inline)) void four(std::size_t i, f4& before, f4& after) const {
        before = bases(grid + i);
        after = values(grid + i);
    }
    double one(std::size_t i) const {
        return static_cast<double>(grid[i].val()) - static_cast<double>(grid[i].base);
    }
};

template <class Difference>
FloatMatrix differenceOf(const EditCellMatrix& like, const Difference& difference) {
    FloatMatrix out(like.rows(), like.cols());
    float* cells = out.data();
    for (std::size_t i = 0; i < out.size(); ++i) cells[i] = static_cast<float>(difference.one(i));
    return out;
}

}  // namespace

std::string sameCellsMismatch(const EditCellMatrix& first, const RasterHeader& a, const EditCellMatrix& second,
                              const RasterHeader& b, NumberFormat format) {
    auto headerText = [format](float v) { return geo::headerText(v, format); };
    if (std::string size = sizeMismatch(first, second); !size.empty()) return size;
    if (a.isEsri != b.isEsri)
        return std::string("The grids differ in position: the ") + (a.isEsri ? "first" : "second") +
               " has an ESRI header and the " + (a.isEsri ? "second" : "first") + " has none";
    if (!a.isEsri) return "";  // two bare matrices: cells by their place in the matrix
    const int columns = std::max(columnsOf(first), 1), rows = std::max(first.rows(), 1);
    const double dx = std::max(std::fabs(a.dx), std::fabs(b.dx)), dy = std::max(std::fabs(a.dy), std::fabs(b.dy));
    if (!agree(a.dx, b.dx, kCellTolerance * dx / columns) || !agree(a.dy, b.dy, kCellTolerance * dy / rows))
        return "The grids differ in cell steps: dx " + headerText(a.dx) + ", dy " + headerText(a.dy) + " and dx " +
               headerText(b.dx) + ", dy " + headerText(b.dy);
    if (!agree(a.easting, b.easting, kCellTolerance * dx) || !agree(a.northing, b.northing, kCellTolerance * dy))
        return "The grids differ in position: easting " + headerText(a.easting) + ", northing " +
               headerText(a.northing) + " and easting " + headerText(b.easting) + ", northing " +
               headerText(b.northing);
    return "";
}

void requireSameCells(const EditCellMatrix& first, const RasterHeader& firstHeader, const EditCellMatrix& second,
                      const RasterHeader& secondHeader, NumberFormat format) {
    if (std::string message = sameCellsMismatch(first, firstHeader, second, secondHeader, format); !message.empty())
        throw GridMismatch(message);
}

void requireSameSize(const EditCellMatrix& first, const EditCellMatrix& second) {
    if (std::string message = sizeMismatch(first, second); !message.empty()) throw GridMismatch(message);
}

double cellArea(const RasterHeader& header) {
    return std::fabs(static_cast<double>(header.dx)) * std::fabs(static_cast<double>(header.dy));
}

CellAreas planarCellAreas(const RasterHeader& header, bool projected) {
    CellAreas areas;
    areas.basis = projected ? CellAreas::Basis::projected : CellAreas::Basis::gridUnits;
    areas.uniform = cellArea(header);
    areas.description = projected ? "dx \u00d7 dy of the projected grid"
                                  : "dx \u00d7 dy in the grid's own units: it has no coordinate system";
    return areas;
}

namespace {

// The authalic-latitude function q(phi) / (1 - e2) of the ellipsoid of squared
// eccentricity e2: the area of the zone from the equator to phi is pi a^2 (1 - e2) times it
// for the full turn. A sphere (e2 = 0) gives 2 sin(phi).
double zoneFunction(double phi, double e2) {
    const double s = std::sin(phi);
    if (e2 == 0) return 2 * s;
    const double e = std::sqrt(e2);
    return s / (1 - e2 * s * s) + std::atanh(e * s) / e;
}

}  // namespace

CellAreas ellipsoidCellAreas(const RasterHeader& header, int rows, double a, double inverseFlattening,
                             const std::string& ellipsoidName) {
    CellAreas areas;
    areas.basis = CellAreas::Basis::ellipsoid;
    const double f = inverseFlattening > 0 ? 1 / inverseFlattening : 0.0;
    const double e2 = f * (2 - f);
    constexpr double kRadians = 3.14159265358979323846 / 180;
    const double turnShare = std::fabs(static_cast<double>(header.dx)) * kRadians / 2;
    const double dy = std::fabs(static_cast<double>(header.dy));
    auto clampedLatitude = [](double degrees) { return std::clamp(degrees, -90.0, 90.0) * kRadians; };
    areas.byRow.resize(static_cast<std::size_t>(std::max(rows, 0)));
    for (int r = 0; r < rows; ++r) {
        // Row 0 is the northern row: row r's southern edge lies rows - 1 - r steps north of the corner.
        const double south = static_cast<double>(header.northing) + (rows - 1 - r) * dy;
        const double q = zoneFunction(clampedLatitude(south + dy), e2) - zoneFunction(clampedLatitude(south), e2);
        areas.byRow[static_cast<std::size_t>(r)] = a * a * (1 - e2) * turnShare * q;
    }
    areas.uniform = areas.byRow.empty() ? 0.0 : areas.byRow.front();
    areas.description = "each row's cells on the ellipsoid" + (ellipsoidName.empty() ? "" : " " + ellipsoidName) +
                        ": the grid's positions are degrees";
    return areas;
}

std::string amountText(double value, NumberFormat format) {
    const double size = std::fabs(value);
    const int decimals = size >= 100 || size == 0 ? 0 : size >= 10 ? 1 : size >= 1 ? 2 : 3;
    return groupedNumberText(value, decimals, format);
}

CutFillVolumes cutFillVolumes(const EditCellMatrix& first, const EditCellMatrix& second, double cellArea) {
    requireSameSize(first, second);
    return volumesOver(first, cellArea, BetweenGrids{first.data(), second.data()});
}

CutFillVolumes cutFillVolumes(const EditCellMatrix& first, const EditCellMatrix& second, double cellArea,
                              const CellPolygon& region) {
    requireSameSize(first, second);
    return volumesOver(first, cellArea, region, BetweenGrids{first.data(), second.data()});
}

CutFillVolumes cutFillVolumes(const EditCellMatrix& first, const EditCellMatrix& second, const CellAreas& areas) {
    requireSameSize(first, second);
    if (areas.byRow.empty()) return volumesOver(first, areas.uniform, BetweenGrids{first.data(), second.data()});
    return volumesByRow(first, areas, BetweenGrids{first.data(), second.data()});
}

CutFillVolumes cutFillVolumes(const EditCellMatrix& first, const EditCellMatrix& second, const CellAreas& areas,
                              const CellPolygon& region) {
    requireSameSize(first, second);
    if (areas.byRow.empty())
        return volumesOver(first, areas.uniform, region, BetweenGrids{first.data(), second.data()});
    return volumesByRow(first, areas, region, BetweenGrids{first.data(), second.data()});
}

CutFillVolumes editVolumes(const EditCellMatrix& grid, const CellAreas& areas, const CellPolygon& region) {
    if (areas.byRow.empty()) return volumesOver(grid, areas.uniform, region, OfEdits{grid.data()});
    return volumesByRow(grid, areas, region, OfEdits{grid.data()});
}

CutFillVolumes editVolumes(const EditCellMatrix& grid, double cellArea) {
    return volumesOver(grid, cellArea, OfEdits{grid.data()});
}

CutFillVolumes editVolumes(const EditCellMatrix& grid, double cellArea, const CellPolygon& region) {
    return volumesOver(grid, cellArea, region, OfEdits{grid.data()});
}

FloatMatrix differenceGrid(const EditCellMatrix& first, const EditCellMatrix& second) {
    requireSameSize(first, second);
    return differenceOf(first, BetweenGrids{first.data(), second.data()});
}

FloatMatrix editDifferenceGrid(const EditCellMatrix& grid) { return differenceOf(grid, OfEdits{grid.data()}); }

}  // namespace geo
