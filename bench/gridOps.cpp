// In-memory work on a 5000 x 5000 editable grid: a 100-vertex polygon edit and a
// clockwise rotation, each against one plain copy of the grid (the yardstick).
#include <benchmark/benchmark.h>

#include <cmath>

#include "baseTypes.h"
#include "editableGrid.h"

namespace {

constexpr int kSize = 5000;

geo::EditCellMatrix& sourceGrid() {
    static geo::EditCellMatrix m = [] {
        geo::EditCellMatrix g(kSize, kSize);
        for (int r = 0; r < kSize; ++r)
            for (int c = 0; c < kSize; ++c) g(r, c).base = static_cast<float>((r * 7 + c * 3) % 1000);
        return g;
    }();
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

void BM_PlainCopy(benchmark::State& state) {
    const geo::EditCellMatrix& m = sourceGrid();
    for (auto _ : state) {
        geo::EditCellMatrix copy = m;
        benchmark::DoNotOptimize(copy.data());
    }
}

void BM_PolygonEdit100(benchmark::State& state) {
    geo::EditableGrid c;
    c.matrix = sourceGrid();
    const geo::CellPolygon polygon = star();
    for (auto _ : state) {
        c.raiseTerrain(1.0, polygon);
        benchmark::DoNotOptimize(c.matrix.data());
    }
}

void BM_RotateClockwise(benchmark::State& state) {
    const geo::EditCellMatrix& m = sourceGrid();
    for (auto _ : state) {
        geo::EditCellMatrix r = geo::rotateClockwise(m);
        benchmark::DoNotOptimize(r.data());
    }
}

}  // namespace

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PolygonEdit100)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RotateClockwise)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
