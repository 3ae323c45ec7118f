// The repair tools on small grids with known answers: what each fills, smooths or finds,
// what it leaves alone, and that undo gives back every cell bit for bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <tuple>

#include "gridEdits.h"

using namespace geo;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A grid of rows x columns with depth(column, row) in every cell.
EditableGrid surface(int rows, int columns, const std::function<double(double, double)>& depth) {
    EditableGrid g;
    g.matrix = EditCellMatrix(rows, columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) g.matrix(r, c).base = static_cast<float>(depth(c, r));
    return g;
}

// Cells within radius of (column, row) lose their data.
void punch(EditableGrid& g, double column, double row, double radius) {
    for (int r = 0; r < g.matrix.rows(); ++r)
        for (int c = 0; c < g.matrix.cols(); ++c)
            if (std::hypot(c - column, r - row) <= radius) g.matrix(r, c).base = kNaN;
}

::testing::AssertionResult sameBits(const EditCellMatrix& a, const EditCellMatrix& b) {
    if (a.rows() != b.rows() || a.cols() != b.cols()) return ::testing::AssertionFailure() << "sizes differ";
    if (a.size() > 0 && std::memcmp(a.data(), b.data(), a.size() * sizeof(EditCell)) != 0)
        return ::testing::AssertionFailure() << "cells differ";
    return ::testing::AssertionSuccess();
}

CellPolygon whole(const EditableGrid& g) { return wholeGridRegion(g.matrix); }

// The largest difference between the grid's values and depth over the cells of mask.
double largestError(const EditableGrid& g, const EditableGrid& mask, const std::function<double(double, double)>& depth) {
    double largest = 0;
    for (int r = 0; r < g.matrix.rows(); ++r)
        for (int c = 0; c < g.matrix.cols(); ++c)
            if (std::isnan(mask.matrix(r, c).val())) largest = std::max(largest, std::fabs(g.matrix(r, c).val() - depth(c, r)));
    return largest;
}

}  // namespace

// --- Filling holes -------------------------------------------------------------------------

// Surfaces the fill must follow: a plane exactly; a bowl and a long swell closely, since
// the surface follows the trend across the hole rather than flattening it (the bowl sags
// 0.72 m over the hole; the little tension that keeps rough relief from overshooting
// gives up part of that).
TEST(FillHoles, FollowsTheTerrainAcrossTheHole) {
    struct Case {
        const char* name;
        std::function<double(double, double)> depth;
        double radius;
        double tolerance;  // metres
    };
    const Case cases[] = {
        {"plane", [](double x, double y) { return 20 + 0.5 * x - 0.25 * y; }, 6, 1e-3},
        {"bowl", [](double x, double y) { return 40 - 0.02 * ((x - 20) * (x - 20) + (y - 14) * (y - 14)); }, 6, 0.25},
        {"swell", [](double x, double y) { return 30 + 3 * std::sin(x / 6) + y / 10; }, 5, 0.1},
    };
    for (const Case& c : cases) {
        EditableGrid g = surface(29, 41, c.depth);
        punch(g, 20, 14, c.radius);
        const EditableGrid holed = g;
        EXPECT_GT(fillHoles(g, whole(g), 0), 50) << c.name;
        EXPECT_LT(largestError(g, holed, c.depth), c.tolerance) << c.name;
    }
}

// What is not a hole stays without data: a gap open to the border, a gap reaching beyond
// the region, and with fill:N a hole larger than N cells.
TEST(FillHoles, FillsOnlyEnclosedHolesWithinTheRegionAndSize) {
    auto plane = [](double x, double y) { return 10 + x + 2 * y; };
    EditableGrid g = surface(12, 20, plane);
    for (int c = 0; c < 3; ++c) g.matrix(5, c).base = kNaN;  // open to the western border
    g.matrix(3, 10).base = kNaN;                               // a one-cell hole
    punch(g, 14, 8, 1.5);                                      // a hole of 9 cells
    g.matrix(2, 16).diff = kNaN;                               // a value removed by an edit
    const EditableGrid before = g;

    struct Case {
        const char* name;
        FillHoles fill;
        std::vector<std::pair<int, int>> filled;  // (row, column)
        std::vector<std::pair<int, int>> open;
    };
    const CellPolygon east = {{12, 0}, {20, 0}, {20, 12}, {12, 12}};
    const Case cases[] = {
        {"every hole", FillHoles{0, whole(g)}, {{3, 10}, {8, 14}, {7, 13}, {2, 16}}, {{5, 0}, {5, 2}}},
        {"holes of at most 1 cell", FillHoles{1, whole(g)}, {{3, 10}, {2, 16}}, {{8, 14}, {5, 1}}},
        {"the eastern part", FillHoles{0, east}, {{8, 14}, {2, 16}}, {{3, 10}}},
        {"a region cutting the hole", FillHoles{0, {{14, 0}, {20, 0}, {20, 12}, {14, 12}}}, {{2, 16}}, {{8, 14}, {8, 15}}},
    };
    for (const Case& c : cases) {
        EditableGrid h = before;
        const EditUndo undo = applyKeepingUndo(c.fill, h);
        for (auto [r, col] : c.filled) EXPECT_NEAR(h.matrix(r, col).val(), plane(col, r), 1e-3) << c.name << " " << r << "," << col;
        for (auto [r, col] : c.open) EXPECT_TRUE(std::isnan(h.matrix(r, col).val())) << c.name << " " << r << "," << col;
        for (int r = 0; r < 12; ++r)
            for (int col = 0; col < 20; ++col)
                if (!std::isnan(before.matrix(r, col).val())) {
                    EXPECT_EQ(h.matrix(r, col), before.matrix(r, col)) << c.name;
                }
        revert(c.fill, undo, h);
        EXPECT_TRUE(sameBits(h.matrix, before.matrix)) << c.name << ": undo";
    }
    // A filled cell without a loaded value takes the value as its loaded one, so that
    // reversing heights and depths turns it with its neighbours.
    EditableGrid h = before;
    apply(FillHoles{0, whole(h)}, h);
    apply(ReverseHeights{}, h);
    EXPECT_NEAR(h.matrix(3, 10).val(), -plane(10, 3), 1e-3);
}

TEST(FillHoles, OperationLogAndWords) {
    EXPECT_EQ(std::get<FillHoles>(parseOperation("fill", {})), (FillHoles{0, {}}));
    EXPECT_EQ(std::get<FillHoles>(parseOperation("fill:25", {})), (FillHoles{25, {}}));
    for (const char* bad : {"fill:0", "fill:-3", "fill:2.5", "fill:", "fill:x"})
        EXPECT_THROW(parseOperation(bad, {}), std::invalid_argument) << bad;
    EXPECT_EQ(describe(FillHoles{}, {}), "Fill holes");
    EXPECT_EQ(describe(FillHoles{25, {}}, {}), "Fill holes up to 25 cells");
}

// --- Smoothing -------------------------------------------------------------------------------

// A plane stays a plane away from the border; a bump is flattened to its neighbourhood's
// mean; shoal-safe never makes any cell deeper; outside the region and cells without
// data nothing changes; undo gives back every cell.
TEST(Smooth, MeansInsideTheRegionAndShoalSafeNeverDeepens) {
    auto plane = [](double x, double y) { return 10 + 0.5 * x + 0.25 * y; };
    EditableGrid g = surface(9, 13, plane);
    g.matrix(4, 6).base = 40;   // a deep spike
    g.matrix(2, 3).base = -20;  // a shoal spike
    g.matrix(6, 9).base = kNaN;
    const EditableGrid before = g;
    const CellPolygon region = {{1, 1}, {12, 1}, {12, 8}, {1, 8}};  // all but the outer ring

    EditableGrid smooth = before;
    const EditUndo undo = applyKeepingUndo(Smooth{1, false, region}, smooth);
    EXPECT_NEAR(smooth.matrix(6, 3).val(), plane(3, 6), 1e-4) << "a plane stays";
    EXPECT_NEAR(smooth.matrix(4, 6).val(), (plane(6, 4) * 8 + 40) / 9, 1e-4) << "the spike: its window's mean";
    EXPECT_NEAR(smooth.matrix(5, 9).val(), (plane(9, 5) * 9 - plane(9, 6)) / 8, 1e-4) << "the mean skips no data";
    EXPECT_TRUE(std::isnan(smooth.matrix(6, 9).val()));
    EXPECT_EQ(smooth.matrix(0, 5), before.matrix(0, 5)) << "outside the region";
    revert(Smooth{1, false, region}, undo, smooth);
    EXPECT_TRUE(sameBits(smooth.matrix, before.matrix));

    EditableGrid safe = before;
    apply(Smooth{2, true, region}, safe);
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 13; ++c)
            if (!std::isnan(before.matrix(r, c).val())) {
                EXPECT_LE(safe.matrix(r, c).val(), before.matrix(r, c).val()) << r << "," << c;
            }
    EXPECT_LT(safe.matrix(4, 6).val(), 30) << "the deep spike is raised";
    EXPECT_EQ(safe.matrix(2, 3).val(), -20.0f) << "the shoal spike is kept";
}

// The sweep in bands (shared between threads on a large grid) against the mean worked out
// cell by cell on a copy, for radii up to beyond a band's height, a region that is not the
// whole grid, cells without data and half strength.
TEST(Smooth, SameAsTheMeanCellByCell) {
    auto terrain = [](double x, double y) { return 50 + 10 * std::sin(x / 7) * std::cos(y / 5) + 0.01 * x * y; };
    // Large enough to be shared between two threads, where the machine has them.
    constexpr int rows = 1500, columns = 1500;
    EditableGrid g = surface(rows, columns, terrain);
    punch(g, 300, 400, 6);
    for (int r = 0; r < rows; r += 37) g.matrix(r, (r * 13) % columns).base = kNaN;
    const CellPolygon region = {{3, 2}, {1490, 10}, {1480, 1495}, {5, 1490}};
    for (const Smooth smooth : {Smooth{1, false, region, 1}, Smooth{4, false, region, 0.5}, Smooth{800, true, region, 1}}) {
        EditableGrid h = g;
        apply(smooth, h);
        int checked = 0;
        const int step = smooth.radius > 100 ? 211 : 53;
        for (int r = 0; r < rows; r += step)
            for (int c = 0; c < columns; c += step - 6) {
                const float before = g.matrix(r, c).val();
                if (std::isnan(before) || !EditableGrid::pointInPolygon(region, c, r)) {
                    EXPECT_EQ(std::memcmp(&h.matrix(r, c), &g.matrix(r, c), sizeof(EditCell)), 0) << r << "," << c;
                    continue;
                }
                double sum = 0;
                int n = 0;
                for (int y = std::max(0, r - smooth.radius); y <= std::min(rows - 1, r + smooth.radius); ++y)
                    for (int x = std::max(0, c - smooth.radius); x <= std::min(columns - 1, c + smooth.radius); ++x)
                        if (const float v = g.matrix(y, x).val(); !std::isnan(v)) sum += v, ++n;
                double want = before + smooth.strength * (sum / n - before);
                if (smooth.shoalSafe && want > before) want = before;
                EXPECT_NEAR(h.matrix(r, c).val(), want, 1e-3) << smooth.radius << ": " << r << "," << c;
                ++checked;
            }
        EXPECT_GT(checked, 40);
    }
}

TEST(Smooth, OperationLogAndWords) {
    EXPECT_EQ(std::get<Smooth>(parseOperation("smooth:3", {})), (Smooth{3, false, {}}));
    EXPECT_EQ(std::get<Smooth>(parseOperation("smooth:5:shoal-safe", {})), (Smooth{5, true, {}}));
    EXPECT_EQ(std::get<Smooth>(parseOperation("smooth:2:0.5", {})), (Smooth{2, false, {}, 0.5}));
    EXPECT_EQ(std::get<Smooth>(parseOperation("smooth:2:0.25:shoal-safe", {})), (Smooth{2, true, {}, 0.25}));
    for (const char* bad : {"smooth", "smooth:0", "smooth:1.5", "smooth:3:deep", "smooth:1001", "smooth:x", "smooth:2:0",
                            "smooth:2:1.5", "smooth:2:0.5:deep", "smooth:2:shoal-safe:0.5"})
        EXPECT_THROW(parseOperation(bad, {}), std::invalid_argument) << bad;
    EXPECT_EQ(describe(Smooth{1, false, {}}, {}), "Smooth 1 cell");
    EXPECT_EQ(describe(Smooth{5, true, {}}, {}), "Smooth 5 cells, shoal-safe");
    EXPECT_EQ(describe(Smooth{3, true, {}, 0.5}, {}), "Smooth 3 cells, strength 0.5, shoal-safe");
}

// --- Limiting rx0 ----------------------------------------------------------------------------

// A steep shelf edge with dry land and a cell without data: after limiting, every pair of
// neighbouring wet cells holds the limit; shoal-safe makes no cell deeper; dry cells,
// cells without data and cells outside the region stay; undo gives back every cell.
TEST(LimitSlope, HoldsRx0AndShoalSafeNeverDeepens) {
    EditableGrid g = surface(7, 11, [](double x, double y) { return x < 4 ? 5 + y : 400 + 30 * x; });
    g.matrix(0, 0).base = -3;  // land
    g.matrix(3, 8).base = kNaN;
    g.matrix(6, 0).base = 11.5f;  // gentle: rx0 of 5+6 against 11.5 is small
    const EditableGrid before = g;
    for (bool shoalSafe : {false, true}) {
        EditableGrid h = before;
        const LimitSlope limit{0.2, shoalSafe, whole(h)};
        ASSERT_GT(largestRx0(h.matrix), 0.9);
        const EditUndo undo = applyKeepingUndo(limit, h);
        EXPECT_LE(largestRx0(h.matrix), 0.2) << shoalSafe;
        EXPECT_EQ(h.matrix(0, 0), before.matrix(0, 0)) << "land stays";
        EXPECT_TRUE(std::isnan(h.matrix(3, 8).val()));
        if (shoalSafe)
            for (int r = 0; r < 7; ++r)
                for (int c = 0; c < 11; ++c)
                    if (!std::isnan(before.matrix(r, c).val())) {
                        EXPECT_LE(h.matrix(r, c).val(), before.matrix(r, c).val()) << r << "," << c;
                    }
        revert(limit, undo, h);
        EXPECT_TRUE(sameBits(h.matrix, before.matrix)) << shoalSafe;

        // Outside the region nothing moves.
        apply(LimitSlope{0.2, shoalSafe, {{0, 0}, {10, 0}, {10, 7}, {0, 7}}}, h);
        for (int r = 0; r < 7; ++r) EXPECT_EQ(h.matrix(r, 10), before.matrix(r, 10)) << r;
    }
}

TEST(LimitSlope, OperationLogAndWords) {
    EXPECT_EQ(std::get<LimitSlope>(parseOperation("limit-rx0:0.2", {})), (LimitSlope{0.2, false, {}}));
    EXPECT_EQ(std::get<LimitSlope>(parseOperation("limit-rx0:0.15:shoal-safe", {})), (LimitSlope{0.15, true, {}}));
    for (const char* bad : {"limit-rx0", "limit-rx0:0", "limit-rx0:1", "limit-rx0:-0.2", "limit-rx0:x", "limit-rx0:0.2:deep"})
        EXPECT_THROW(parseOperation(bad, {}), std::invalid_argument) << bad;
    EXPECT_EQ(describe(LimitSlope{0.2, true, {}}, {}), "Limit rx0 to 0.2, shoal-safe");
}

// --- Spikes ------------------------------------------------------------------------------------

// On a tilted plane with a little noise, spikes of 0.5 m and more up or down are found,
// with the plane's depth as expected, and nothing else is; a sharp ridge, a step and the
// cells beside a hole are no spikes. Removing them makes exactly them cells without data,
// and undo gives every cell back.
TEST(Spikes, FoundOnAPlaneAndNotOnARidgeOrStep) {
    auto terrain = [](double x, double y) {
        const double noise = 0.01 * std::sin(12.9898 * x + 78.233 * y);  // a centimetre, no pattern
        double z = 20 + 0.3 * x - 0.2 * y + noise;
        if (x > 30) z -= 2.5 * std::fabs(y - 10);  // a sharp ridge along row 10
        if (x > 30 && y > 16) z += 4;               // a step
        return z;
    };
    EditableGrid g = surface(24, 44, terrain);
    punch(g, 8, 18, 2);
    const std::vector<std::pair<int, int>> spikes = {{5, 4}, {12, 9}, {20, 3}, {10, 14}, {40, 4}};
    const float heights[] = {0.5f, -0.6f, 3, -5, 2};
    for (std::size_t k = 0; k < spikes.size(); ++k) g.matrix(spikes[k].second, spikes[k].first).base += heights[k];
    const EditableGrid before = g;

    const std::vector<Spike> found = findSpikes(g, whole(g), kDefaultSpikeThreshold);
    std::vector<std::pair<int, int>> cells;
    for (const Spike& s : found) cells.emplace_back(s.column, s.row);
    std::vector<std::pair<int, int>> sorted = spikes;
    std::sort(sorted.begin(), sorted.end(), [](auto a, auto b) { return std::tie(a.second, a.first) < std::tie(b.second, b.first); });
    EXPECT_EQ(cells, sorted);
    for (const Spike& s : found) {
        EXPECT_NEAR(s.expected, terrain(s.column, s.row), 0.05) << s.column << "," << s.row;
        EXPECT_EQ(s.depth, g.matrix(s.row, s.column).val());
    }
    // Within a region only its cells are listed.
    EXPECT_EQ(findSpikes(g, {{0, 0}, {15, 0}, {15, 12}, {0, 12}}, kDefaultSpikeThreshold).size(), 2u);

    const RemoveSpikes remove{kDefaultSpikeThreshold, whole(g)};
    const EditUndo undo = applyKeepingUndo(remove, g);
    for (int r = 0; r < g.matrix.rows(); ++r)
        for (int c = 0; c < g.matrix.cols(); ++c) {
            const bool spike = std::find(spikes.begin(), spikes.end(), std::pair{c, r}) != spikes.end();
            if (spike) {
                EXPECT_TRUE(std::isnan(g.matrix(r, c).val())) << c << "," << r;
            } else {
                EXPECT_EQ(std::memcmp(&g.matrix(r, c), &before.matrix(r, c), sizeof(EditCell)), 0) << c << "," << r;
            }
        }
    EXPECT_TRUE(findSpikes(g, whole(g), kDefaultSpikeThreshold).empty()) << "nothing left to find";
    revert(remove, undo, g);
    EXPECT_TRUE(sameBits(g.matrix, before.matrix));

    // One chosen cell, as the window removes a suspect of its list.
    const ClearCells one{{{12, 9}}};
    const EditUndo undoOne = applyKeepingUndo(one, g);
    EXPECT_TRUE(std::isnan(g.matrix(9, 12).val()));
    revert(one, undoOne, g);
    EXPECT_TRUE(sameBits(g.matrix, before.matrix));
    EXPECT_THROW(apply(ClearCells{{{44, 0}}}, g), Refusal);
}

TEST(Spikes, OperationLogAndWords) {
    EXPECT_EQ(std::get<RemoveSpikes>(parseOperation("despike", {})), (RemoveSpikes{5, {}}));
    EXPECT_EQ(std::get<RemoveSpikes>(parseOperation("despike:3.5", {})), (RemoveSpikes{3.5, {}}));
    for (const char* bad : {"despike:0.5", "despike:-3", "despike:", "despike:x", "despike:2000", "clear-cells"})
        EXPECT_THROW(parseOperation(bad, {}), std::invalid_argument) << bad;
    EXPECT_EQ(describe(RemoveSpikes{3.5, {}}, {}), "Remove spikes (threshold 3.5)");
    EXPECT_EQ(describe(ClearCells{{{4, 7}}}, {}), "Remove the cell at column 4, row 7");
}

// --- Brushes -----------------------------------------------------------------------------------

// A dab's weight falls as (1 - (d/r)^2)^2: raise and lower by strength metres at the centre;
// flatten reaches the depth where a dab is centred; smooth flattens a bump; cells without
// data and beyond the radius stay; undo gives back every cell.
TEST(Brush, DabsRaiseLowerFlattenAndSmooth) {
    EditableGrid flat = surface(12, 12, [](double, double) { return 10; });
    flat.matrix(5, 7).base = kNaN;
    const EditableGrid before = flat;
    const BrushStroke raise{BrushMode::raise, 3, 0.5, 0, {{5.5, 5.5}}};
    const EditUndo undo = applyKeepingUndo(raise, flat);
    EXPECT_FLOAT_EQ(flat.matrix(5, 5).val(), 9.5f);
    EXPECT_NEAR(flat.matrix(5, 6).val(), 10 - 0.5 * (1 - 1.0 / 9) * (1 - 1.0 / 9), 1e-5);
    EXPECT_EQ(flat.matrix(5, 8).val(), 10.0f) << "at the radius";
    EXPECT_TRUE(std::isnan(flat.matrix(5, 7).val()));
    revert(raise, undo, flat);
    EXPECT_TRUE(sameBits(flat.matrix, before.matrix));
    apply(BrushStroke{BrushMode::lower, 3, 0.5, 0, {{5.5, 5.5}}}, flat);
    EXPECT_FLOAT_EQ(flat.matrix(5, 5).val(), 10.5f);

    // Flatten along a row of a slope, at full strength: the cells the dabs centre on take
    // the depth.
    EditableGrid slope = surface(8, 20, [](double x, double) { return 5 + x; });
    apply(BrushStroke{BrushMode::flatten, 2, 1, 9, {{2.5, 3.5}, {16.5, 3.5}}}, slope);
    for (int c = 3; c <= 16; ++c) EXPECT_NEAR(slope.matrix(3, c).val(), 9, 1e-4) << c;
    EXPECT_EQ(slope.matrix(0, 10).val(), 15.0f) << "beyond the radius";

    // Smooth takes a bump down towards its neighbours, never past them.
    EditableGrid bump = surface(9, 9, [](double x, double y) { return x == 4 && y == 4 ? 20 : 10; });
    apply(BrushStroke{BrushMode::smooth, 2, 1, 0, {{4.5, 4.5}}}, bump);
    EXPECT_NEAR(bump.matrix(4, 4).val(), 10 + 10.0 / 9, 1e-4);
    EXPECT_GT(bump.matrix(4, 5).val(), 10.0f);
}

TEST(Brush, DabsAlongThePathAndItsChecks) {
    // Every quarter radius (at least half a cell), across the path's corners.
    const BrushStroke line{BrushMode::raise, 4, 1, 0, {{0.5, 0.5}, {5.5, 0.5}, {5.5, 5.5}}};
    const auto dabs = brushDabs(line);
    ASSERT_EQ(dabs.size(), 11u);
    EXPECT_EQ(dabs[5], (std::pair{5.5, 0.5}));
    EXPECT_EQ(dabs[10], (std::pair{5.5, 5.5}));
    EXPECT_EQ(brushDabs(BrushStroke{BrushMode::raise, 1, 1, 0, {{0, 0}, {2, 0}}}).size(), 5u) << "half a cell apart";
    EXPECT_EQ(brushCells(line, 10, 10), (CellRange{0, 9, 0, 9}));
    EXPECT_EQ(brushCells(BrushStroke{BrushMode::raise, 1, 1, 0, {{-50, -50}}}, 10, 10), std::nullopt);

    EditableGrid g = surface(4, 4, [](double, double) { return 1; });
    for (const BrushStroke& bad : {BrushStroke{BrushMode::raise, 0.1, 1, 0, {{1, 1}}},
                                   BrushStroke{BrushMode::smooth, 2, 1.5, 0, {{1, 1}}},
                                   BrushStroke{BrushMode::raise, 2, 0, 0, {{1, 1}}},
                                   BrushStroke{BrushMode::raise, 2, 1, 0, {}}})
        EXPECT_THROW(apply(bad, g), Refusal);
}
