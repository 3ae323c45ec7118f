// Cut and fill on a 5000 x 5000 pair of editable grids: the volumes of the whole pair
// against one plain sum over both grids (the yardstick), the difference grid, and the
// volumes of a 100-vertex edit region the window recomputes after each edit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>

#include "baseTypes.h"
#include "editableGrid.h"
#include "gridDifference.h"

namespace {

constexpr int kSize = 5000;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A sloping, rippled sea bed with a few holes without data.
geo::EditCellMatrix makeGrid(double shift) {
    geo::EditCellMatrix g(kSize, kSize);
    for (int r = 0; r < kSize; ++r)
        for (int c = 0; c < kSize; ++c) {
            const double depth = 20 + 0.01 * r + 3 * std::sin(c * 0.01 + shift) * std::cos(r * 0.013);
            g(r, c).base = (r * 7 + c * 13) % 997 == 0 ? kNaN : static_cast<float>(depth);
        }
    return g;
}

const geo::EditCellMatrix& before() {
    static const geo::EditCellMatrix m = makeGrid(0.0);
    return m;
}
const geo::EditCellMatrix& after() {
    static const geo::EditCellMatrix m = makeGrid(0.5);
    return m;
}

// A star of 100 vertices around the grid's middle, reaching most of the grid.
geo::CellPolygon star() {
    geo::CellPolygon p;
    for (int k = 0; k < 100; ++k) {
        const double a = 2 * M_PI * k / 100;
        const double radius = k % 2 ? 2450 : 1900;
        p.push_back({static_cast<int>(2500 + radius * std::cos(a)), static_cast<int>(2500 + radius * std::sin(a))});
    }
    return p;
}

void BM_PlainSumOfBoth(benchmark::State& state) {
    const geo::EditCellMatrix& a = before();
    const geo::EditCellMatrix& b = after();
    for (auto _ : state) {
        double sum = 0;
        const geo::EditCell* pa = a.data();
        const geo::EditCell* pb = b.data();
        for (std::size_t i = 0; i < a.size(); ++i) {
            const float va = pa[i].val(), vb = pb[i].val();
            sum += (va == va ? va : 0.0) + (vb == vb ? vb : 0.0);
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_CutFillVolumes(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(geo::cutFillVolumes(before(), after(), 4.0));
}

void BM_DifferenceGrid(benchmark::State& state) {
    for (auto _ : state) {
        geo::FloatMatrix d = geo::differenceGrid(before(), after());
        benchmark::DoNotOptimize(d.data());
    }
}

// The window's live figure: the edit region's volumes after an edit of the loaded grid.
void BM_EditRegionVolumes100(benchmark::State& state) {
    geo::EditableGrid grid;
    grid.matrix = before();
    const geo::CellPolygon region = star();
    grid.raiseTerrain(-2.5, region);
    for (auto _ : state) benchmark::DoNotOptimize(geo::editVolumes(grid.matrix, 4.0, region));
}

void BM_RegionVolumes100(benchmark::State& state) {
    const geo::CellPolygon region = star();
    for (auto _ : state) benchmark::DoNotOptimize(geo::cutFillVolumes(before(), after(), 4.0, region));
}

}  // namespace

BENCHMARK(BM_PlainSumOfBoth)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CutFillVolumes)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DifferenceGrid)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EditRegionVolumes100)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RegionVolumes100)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
