// The difference of two grids and the volumes of cut and fill between them.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "editableGrid.h"
#include "gridDifference.h"
#include "gridExport.h"
#include "numberText.h"
#include "rasterHeader.h"

using namespace geo;
namespace fs = std::filesystem;

namespace {

constexpr NumberFormat kPoint{'.'};


constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A grid of loaded values laid out as it reads: row 0 is the northern row.
EditCellMatrix grid(const std::vector<std::vector<float>>& rows) {
    EditCellMatrix m(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
    for (int r = 0; r < m.rows(); ++r)
        for (int c = 0; c < m.cols(); ++c) m(r, c).base = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    return m;
}

RasterHeader esri(float easting, float northing, float dx, float dy) {
    RasterHeader h;
    h.isEsri = true;
    h.easting = easting;
    h.northing = northing;
    h.dx = dx;
    h.dy = dy;
    h.cellsize = dx;
    return h;
}

CutFillVolumes volumes(double cut, double fill, double cutArea, double fillArea, std::int64_t cutCells,
                       std::int64_t fillCells, std::int64_t compared, std::int64_t noData) {
    CutFillVolumes v;
    v.cut = cut;
    v.fill = fill;
    v.net = cut - fill;
    v.cutArea = cutArea;
    v.fillArea = fillArea;
    v.cutCells = cutCells;
    v.fillCells = fillCells;
    v.comparedCells = compared;
    v.noDataCells = noData;
    return v;
}

void expectVolumes(const CutFillVolumes& got, const CutFillVolumes& want) {
    EXPECT_EQ(got.cut, want.cut);
    EXPECT_EQ(got.fill, want.fill);
    EXPECT_EQ(got.net, want.net);
    EXPECT_EQ(got.cutArea, want.cutArea);
    EXPECT_EQ(got.fillArea, want.fillArea);
    EXPECT_EQ(got.cutCells, want.cutCells);
    EXPECT_EQ(got.fillCells, want.fillCells);
    EXPECT_EQ(got.comparedCells, want.comparedCells);
    EXPECT_EQ(got.noDataCells, want.noDataCells);
}

// The rule written out cell by cell, for grids whose volumes are not known by hand.
CutFillVolumes bruteForce(const EditCellMatrix& a, const EditCellMatrix& b, double area, const CellPolygon* region) {
    CutFillVolumes v;
    long double cut = 0, fill = 0;
    for (int r = 0; r < a.rows(); ++r)
        for (int c = 0; c < a.cols(); ++c) {
            if (region && !EditableGrid::pointInPolygon(*region, c, r)) continue;
            const double d = static_cast<double>(b(r, c).val()) - a(r, c).val();
            if (std::isnan(d)) {
                ++v.noDataCells;
                continue;
            }
            ++v.comparedCells;
            if (d > 0) {
                cut += d;
                ++v.cutCells;
            } else if (d < 0) {
                fill -= d;
                ++v.fillCells;
            }
        }
    v.cut = static_cast<double>(cut) * area;
    v.fill = static_cast<double>(fill) * area;
    v.net = static_cast<double>(cut - fill) * area;
    v.cutArea = area * static_cast<double>(v.cutCells);
    v.fillArea = area * static_cast<double>(v.fillCells);
    return v;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Grids whose volumes are known by hand. Depths are metres positive down: where the
// second grid is deeper material was removed (cut), where it is shallower added (fill).
TEST(CutFill, VolumesKnownByHand) {
    struct Case {
        const char* name;
        EditCellMatrix first, second;
        double cellArea;
        CutFillVolumes want;
    };
    const Case cases[] = {
        {"a raised box: four cells 2 m shallower on 10 x 5 m cells",
         grid({{10, 10, 10, 10, 10}, {10, 10, 10, 10, 10}, {10, 10, 10, 10, 10}}),
         grid({{10, 8, 8, 10, 10}, {10, 8, 8, 10, 10}, {10, 10, 10, 10, 10}}), 50,
         volumes(0, 400, 0, 200, 0, 4, 15, 0)},
        {"a dredged trench: one column 1.5 m deeper",
         grid({{4, 4, 4, 4}, {5, 5, 5, 5}, {6, 6, 6, 6}}),  //
         grid({{4, 5.5f, 4, 4}, {5, 6.5f, 5, 5}, {6, 7.5f, 6, 6}}), 1, volumes(4.5, 0, 3, 0, 3, 0, 12, 0)},
        {"a sloping fill: 0, 0.5, 1 and 1.5 m shallower from west to east",
         grid({{20, 20, 20, 20}, {20, 20, 20, 20}, {20, 20, 20, 20}}),
         grid({{20, 19.5f, 19, 18.5f}, {20, 19.5f, 19, 18.5f}, {20, 19.5f, 19, 18.5f}}), 4,
         volumes(0, 36, 0, 36, 0, 9, 12, 0)},
        {"cut and fill together, land included: heights are negative depths",
         grid({{-2, 0, 3}, {1, 1, 1}}),  //
         grid({{1, 0, 2}, {1, -1, 4}}), 2, volumes(12, 6, 4, 4, 2, 2, 6, 0)},
        {"no-data holes in either grid are left out and counted",
         grid({{10, kNaN, 10, 10}, {10, 10, 10, kNaN}}),  //
         grid({{12, 12, kNaN, 9}, {kNaN, 10, 11, kNaN}}), 1, volumes(3, 1, 2, 1, 2, 1, 4, 4)},
        {"unequal cell steps: 2.5 m by 0.5 m cells",
         grid({{1, 2, 3}, {4, 5, 6}}),  //
         grid({{2, 2, 3}, {4, 5, 4}}), 1.25, volumes(1.25, 2.5, 1.25, 1.25, 1, 1, 6, 0)},
        {"no change", grid({{1, 2}, {3, 4}, {5, 6}}), grid({{1, 2}, {3, 4}, {5, 6}}), 100,
         volumes(0, 0, 0, 0, 0, 0, 6, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectVolumes(cutFillVolumes(c.first, c.second, c.cellArea), c.want);
        // The same cells read the other way round: cut and fill change places.
        const CutFillVolumes back = cutFillVolumes(c.second, c.first, c.cellArea);
        EXPECT_EQ(back.cut, c.want.fill);
        EXPECT_EQ(back.fill, c.want.cut);
        EXPECT_EQ(back.noDataCells, c.want.noDataCells);
    }
}

TEST(CutFill, EditsAreTheirCurrentValues) {
    // An edit layer on the second grid counts: its current values are base + diff.
    EditCellMatrix first = grid({{10, 10, 10}, {10, 10, 10}});
    EditCellMatrix second = first;
    second(0, 1).diff = 2.5f;   // 2.5 m deeper
    second(1, 2).diff = -1.0f;  // 1 m shallower
    first(1, 0).diff = -4.0f;   // the first grid edited: the second is 4 m deeper there
    expectVolumes(cutFillVolumes(first, second, 1), volumes(6.5, 1, 2, 1, 2, 1, 6, 0));
}

// Rows longer than the sums' steps, holes and cells in every lane: the same figures as
// the rule written out, over the whole grid and over regions.
TEST(CutFill, LongRowsAndRegionsMatchTheRule) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> depth(-50, 50);
    std::uniform_int_distribution<int> coord(-3, 40), hole(0, 9);
    for (int trial = 0; trial < 40; ++trial) {
        const int rows = 3 + trial % 7, cols = 5 + (trial * 7) % 33;
        EditCellMatrix a(rows, cols), b(rows, cols);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                a(r, c).base = hole(rng) == 0 ? kNaN : depth(rng);
                b(r, c).base = hole(rng) == 0 ? kNaN : depth(rng);
                if (c % 3 == 0) b(r, c).diff = depth(rng) / 8;
            }
        const double area = 0.75;
        auto near = [](const CutFillVolumes& got, const CutFillVolumes& want) {
            EXPECT_NEAR(got.cut, want.cut, 1e-12 * (1 + want.cut));
            EXPECT_NEAR(got.fill, want.fill, 1e-12 * (1 + want.fill));
            EXPECT_NEAR(got.net, want.net, 1e-12 * (1 + want.cut + want.fill));
            EXPECT_EQ(got.cutCells, want.cutCells);
            EXPECT_EQ(got.fillCells, want.fillCells);
            EXPECT_EQ(got.comparedCells, want.comparedCells);
            EXPECT_EQ(got.noDataCells, want.noDataCells);
            EXPECT_EQ(got.cutArea, want.cutArea);
        };
        SCOPED_TRACE("trial " + std::to_string(trial));
        near(cutFillVolumes(a, b, area), bruteForce(a, b, area, nullptr));
        CellPolygon region(static_cast<std::size_t>(3 + trial % 6));
        for (CellPoint& p : region) p = {coord(rng), coord(rng)};
        near(cutFillVolumes(a, b, area, region), bruteForce(a, b, area, &region));
    }
}

TEST(CutFill, RegionUsesTheEditRule) {
    const EditCellMatrix first = grid({{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}});
    const EditCellMatrix second = grid({{1, 2, 4, 8, 16}, {-1, -2, -4, -8, -16}, {kNaN, 3, 3, 3, 3}});
    struct Case {
        const char* name;
        CellPolygon region;
        CutFillVolumes want;
    };
    const Case cases[] = {
        // The rectangle (1,0) (3,0) (3,2) (1,2) holds columns 1-2 of rows 0-1.
        {"rectangle", {{1, 0}, {3, 0}, {3, 2}, {1, 2}}, volumes(6, 6, 2, 2, 2, 2, 4, 0)},
        {"the whole grid as Select all gives it", {{0, 0}, {5, 0}, {5, 3}, {0, 3}},
         volumes(43, 31, 9, 5, 9, 5, 14, 1)},
        {"reaching beyond the grid", {{-10, 2}, {10, 2}, {10, 10}, {-10, 10}}, volumes(12, 0, 4, 0, 4, 0, 4, 1)},
        {"outside the grid", {{10, 10}, {20, 10}, {20, 20}}, volumes(0, 0, 0, 0, 0, 0, 0, 0)},
        {"empty", {}, volumes(0, 0, 0, 0, 0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectVolumes(cutFillVolumes(first, second, 1, c.region), c.want);
    }
}

// The window's figure: the edit region's volumes read from the editable grid itself,
// the loaded values against the current ones.
TEST(CutFill, EditVolumesOfTheEditableGrid) {
    EditableGrid g;
    g.matrix = grid({{10, 10, 10, 10, 10, 10}, {12, 12, 12, kNaN, 12, 12}, {14, 14, 14, 14, 14, 14}});
    const CellPolygon west = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};
    const CellPolygon east = {{3, 0}, {6, 0}, {6, 2}, {3, 2}};
    g.raiseTerrain(2, west);   // raise the terrain by 2 m: shallower, fill
    g.raiseTerrain(-0.5, east);  // lower it by 0.5 m: deeper, cut
    g.setDepth(12, {{5, 2}, {6, 2}, {6, 3}, {5, 3}});  // 14 -> 12: fill

    expectVolumes(editVolumes(g.matrix, 8), volumes(20, 160, 40, 80, 5, 10, 17, 1));
    expectVolumes(editVolumes(g.matrix, 8, west), volumes(0, 144, 0, 72, 0, 9, 9, 0));
    expectVolumes(editVolumes(g.matrix, 8, east), volumes(20, 0, 40, 0, 5, 0, 5, 1));

    // The same figures as comparing the grid as loaded with the grid as it now reads.
    EditCellMatrix loaded = g.matrix, now = g.matrix;
    for (EditCell& c : loaded.cells()) c.diff = 0;
    for (EditCell& c : now.cells()) c = EditCell{c.val(), 0};
    expectVolumes(editVolumes(g.matrix, 8), cutFillVolumes(loaded, now, 8));
    expectVolumes(editVolumes(g.matrix, 8, east), cutFillVolumes(loaded, now, 8, east));

    g.resetEdits();
    expectVolumes(editVolumes(g.matrix, 8), volumes(0, 0, 0, 0, 0, 0, 17, 1));
}

// Millions of small differences beside a large one: a plain double sum drops each small
// one, the compensated sum keeps them all.
TEST(CutFill, CompensatedSumKeepsSmallDifferences) {
    const int rows = 3, cols = 3335;  // 10005 cells: two large ones in every lane, one cell of tail
    EditCellMatrix first(rows, cols), second(rows, cols);
    for (int c = 0; c < 8; ++c) second(0, c).base = 1e8f;
    int small = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (second(r, c).base == 0) {
                second(r, c).base = 1e-9f;
                ++small;
            }
    const CutFillVolumes v = cutFillVolumes(first, second, 1);
    const double tiny = static_cast<double>(1e-9f);
    EXPECT_NEAR(v.cut - 8e8, small * tiny, 1e-7);  // a plain sum gives 0 here
    EXPECT_EQ(v.cutCells, static_cast<std::int64_t>(rows) * cols);
}

TEST(CutFill, AmountsForReading) {
    struct Case {
        double v;
        NumberFormat format;
        const char* text;
    };
    // Whole units from 100 on; below that at most three significant digits.
    const Case cases[] = {
        {1234567.4, kPoint, "1,234,567"}, {-2500.5, kPoint, "-2,500"}, {100, kPoint, "100"},
        {99.94, kPoint, "99.9"},          {12.345, kPoint, "12.3"},     {1.005, NumberFormat{','}, "1,00"},
        {0.1234, kPoint, "0.123"},        {0, kPoint, "0"},         {-0.00001, kPoint, "0.000"},
    };
    for (const Case& c : cases) EXPECT_EQ(amountText(c.v, c.format), c.text) << c.v;
}

TEST(CutFill, DifferenceGrid) {
    EditCellMatrix first = grid({{1, kNaN, 3.5f, 10}, {-2, 0, 0, 1e-3f}});
    const EditCellMatrix second = grid({{2, 5, kNaN, 9.75f}, {2, 0, 0.1f, 0}});
    first(1, 2).diff = 0.5f;  // the first grid reads 0.5 there
    const FloatMatrix d = differenceGrid(first, second);
    ASSERT_EQ(d.rows(), 2);
    ASSERT_EQ(d.cols(), 4);
    EXPECT_EQ(d(0, 0), 1.0f);
    EXPECT_TRUE(std::isnan(d(0, 1)));
    EXPECT_TRUE(std::isnan(d(0, 2)));
    EXPECT_EQ(d(0, 3), -0.25f);
    EXPECT_EQ(d(1, 0), 4.0f);
    EXPECT_EQ(d(1, 1), 0.0f);
    EXPECT_EQ(d(1, 2), static_cast<float>(static_cast<double>(0.1f) - 0.5));
    EXPECT_EQ(d(1, 3), -1e-3f);

    EditCellMatrix edited = grid({{5, 6, kNaN}, {7, 8, 9}});
    edited(0, 0).diff = 1.5f;
    edited(1, 2).diff = -2;
    const FloatMatrix e = editDifferenceGrid(edited);
    EXPECT_EQ(e(0, 0), 1.5f);
    EXPECT_EQ(e(0, 1), 0.0f);
    EXPECT_TRUE(std::isnan(e(0, 2)));
    EXPECT_EQ(e(1, 2), -2.0f);
}

TEST(CutFill, DifferentSizesAreRefused) {
    const EditCellMatrix a(400, 500), b(401, 500);
    const std::string message = "The grids differ in size: 500 \u00d7 400 cells and 500 \u00d7 401 cells";
    for (auto call : {+[](const EditCellMatrix& x, const EditCellMatrix& y) { (void)cutFillVolumes(x, y, 1); },
                      +[](const EditCellMatrix& x, const EditCellMatrix& y) { (void)cutFillVolumes(x, y, 1, {}); },
                      +[](const EditCellMatrix& x, const EditCellMatrix& y) { (void)differenceGrid(x, y); }}) {
        try {
            call(a, b);
            ADD_FAILURE() << "no error";
        } catch (const GridMismatch& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

// Headers hold positions and steps as floats read from text: the same cells written
// with other digits agree, cells a fraction of a cell apart do not.
TEST(SameCells, MessagesNameWhatDiffers) {
    const EditCellMatrix m43(3, 4), m42(2, 4), wide(2, 6000), empty;
    RasterHeader bare;
    struct Case {
        const char* name;
        const EditCellMatrix& first;
        RasterHeader a;
        const EditCellMatrix& second;
        RasterHeader b;
        std::string message;
    };
    const Case cases[] = {
        {"same header", m43, esri(500000, 6200000, 10, 10), m43, esri(500000, 6200000, 10, 10), ""},
        {"two bare matrices of one size", m43, bare, m43, bare, ""},
        {"size", m43, esri(0, 0, 1, 1), m42, esri(0, 0, 1, 1),
         "The grids differ in size: 4 \u00d7 3 cells and 4 \u00d7 2 cells"},
        {"a grid without rows", m43, bare, empty, bare, "The grids differ in size: 4 \u00d7 3 cells and 0 \u00d7 0 cells"},
        {"only the first has a position", m43, esri(0, 0, 1, 1), m43, bare,
         "The grids differ in position: the first has an ESRI header and the second has none"},
        {"only the second has a position", m43, bare, m43, esri(0, 0, 1, 1),
         "The grids differ in position: the second has an ESRI header and the first has none"},
        {"steps", m43, esri(1000, 2000, 10, 10), m43, esri(1000, 2000, 10, 20),
         "The grids differ in cell steps: dx 10, dy 10 and dx 10, dy 20"},
        {"a step 0.4 % larger: the far edge 1.6 % of a cell out", m43, esri(0, 0, 0.5f, 0.5f), m43,
         esri(0, 0, 0.502f, 0.5f), "The grids differ in cell steps: dx 0.5, dy 0.5 and dx 0.502, dy 0.5"},
        {"a step 0.1 % larger: the far edge 0.4 % of a cell out", m43, esri(0, 0, 0.5f, 0.5f), m43,
         esri(0, 0, 0.5005f, 0.5f), ""},
        // 1/1200 of a degree written with 9 and 11 decimals: 6000 columns end within 0.03 %
        // of a cell of each other.
        {"steps in degrees with fewer digits", wide, esri(-10, 50, 0.000833333f, 0.000833333f), wide,
         esri(-10, 50, 0.00083333333f, 0.00083333333f), ""},
        {"corner half a cell east", m43, esri(1000, 2000, 10, 10), m43, esri(1005, 2000, 10, 10),
         "The grids differ in position: easting 1000, northing 2000 and easting 1005, northing 2000"},
        {"corner a fiftieth of a cell north", m43, esri(1000.25f, 2000, 10, 10), m43, esri(1000.25f, 2000.2f, 10, 10),
         "The grids differ in position: easting 1000.25, northing 2000 and easting 1000.25, northing 2000.2"},
        {"corner a thousandth of a cell apart", m43, esri(1000, 2000, 10, 10), m43, esri(1000.01f, 2000, 10, 10), ""},
        // At a northing of 6,200,000 m neighbouring floats are half a metre apart: texts
        // with other digits of one position may round to neighbours.
        {"a UTM northing one float apart on 1 m cells", m43, esri(500000, 6200000.5f, 1, 1), m43,
         esri(500000, 6200000, 1, 1), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sameCellsMismatch(c.first, c.a, c.second, c.b, kPoint), c.message);
        if (c.message.empty()) {
            EXPECT_NO_THROW(requireSameCells(c.first, c.a, c.second, c.b, kPoint));
        } else {
            EXPECT_THROW(requireSameCells(c.first, c.a, c.second, c.b, kPoint), GridMismatch);
        }
    }
    // With 8 decimals the 6000 columns end 2 % of a cell apart.
    const std::string coarse =
        sameCellsMismatch(wide, esri(-10, 50, 0.00083333f, 1), wide, esri(-10, 50, 0.00083333333f, 1), kPoint);
    EXPECT_EQ(coarse.rfind("The grids differ in cell steps: dx 0.00083333, dy 1 and dx 0.0008333", 0), 0u) << coarse;

    // The numbers of the message in the user's format.
    EXPECT_EQ(sameCellsMismatch(m43, esri(0, 0, 0.5f, 0.5f), m43, esri(0, 0, 0.502f, 0.5f), NumberFormat{','}),
              "The grids differ in cell steps: dx 0,5, dy 0,5 and dx 0,502, dy 0,5");

    EXPECT_EQ(cellArea(esri(0, 0, 2.5f, 0.5f)), 1.25);
    EXPECT_EQ(cellArea(bare), 1.0);
}

// Cells of a geographic grid on a sphere of radius R: a zone's area is 2 pi R^2 times the
// difference of the sines of its edges, shared out over 360 degrees; the ellipsoid of no
// flattening must give the same. Rows run north to south.
TEST(CellAreas, RowsOfAGeographicGridOnTheSphere) {
    const double R = 6371000.0, rad = std::numbers::pi / 180;
    RasterHeader h = esri(10, -30, 2, 20);  // 3 rows: -30..-10, -10..10, 10..30
    const CellAreas areas = ellipsoidCellAreas(h, 3, R, 0, "sphere");
    ASSERT_EQ(areas.byRow.size(), 3u);
    EXPECT_TRUE(areas.squareMetres());
    const double share = 2.0 / 360 * 2 * std::numbers::pi * R * R;
    const double expected[] = {share * (std::sin(30 * rad) - std::sin(10 * rad)),
                               share * (std::sin(10 * rad) - std::sin(-10 * rad)),
                               share * (std::sin(-10 * rad) - std::sin(-30 * rad))};
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(areas.byRow[static_cast<std::size_t>(r)], expected[r], expected[r] * 1e-12);
    // A row beyond the pole is held at it: the cap above 80 degrees, not more.
    const CellAreas polar = ellipsoidCellAreas(esri(0, 80, 360, 20), 1, R, 0, "sphere");
    EXPECT_NEAR(polar.byRow[0], 2 * std::numbers::pi * R * R * (1 - std::sin(80 * rad)), 1);

    // Volumes weight each row by its own area, over the grid and over a region alike.
    const EditCellMatrix before = grid({{0, 0}, {0, 0}, {0, 0}});
    const EditCellMatrix after = grid({{1, 0}, {0, 2}, {-1, 0}});
    const CutFillVolumes all = cutFillVolumes(before, after, areas);
    EXPECT_NEAR(all.cut, expected[0] + 2 * expected[1], 1e-3);
    EXPECT_NEAR(all.fill, expected[2], 1e-3);
    EXPECT_NEAR(all.net, expected[0] + 2 * expected[1] - expected[2], 1e-3);
    EXPECT_NEAR(all.cutArea, expected[0] + expected[1], 1e-3);
    EXPECT_EQ(all.cutCells, 2);
    const CellPolygon eastColumn = {{1, 0}, {2, 0}, {2, 3}, {1, 3}};
    EXPECT_NEAR(cutFillVolumes(before, after, areas, eastColumn).cut, 2 * expected[1], 1e-3);
    EditableGrid edited;
    edited.matrix = before;
    edited.matrix(0, 0).diff = 1;
    EXPECT_NEAR(editVolumes(edited.matrix, areas, eastColumn).cut, 0, 1e-9);
    EXPECT_NEAR(editVolumes(edited.matrix, areas, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}).cut, expected[0], 1e-3);
    // Areas of another row count are a caller's mistake.
    EXPECT_THROW(cutFillVolumes(before, after, ellipsoidCellAreas(h, 2, R, 0, "")), std::invalid_argument);
}

// The difference grid goes out as the export writes a grid: ESRI form by the header,
// otherwise semicolons.
TEST(CutFill, DifferenceGridIsWrittenAsTheExportWritesIt) {
    const fs::path dir = fs::temp_directory_path() / ("df-diff-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const EditCellMatrix first = grid({{10, 10, kNaN}, {10, 10, 10}});
    const EditCellMatrix second = grid({{12.5f, 9, 10}, {10, 7.25f, 11}});
    const FloatMatrix d = differenceGrid(first, second);

    RasterHeader h = esri(1000, 2000, 5, 2);
    const std::string asc = (dir / "diff.asc").string();
    saveGrid(asc, d, h, kPoint, noProgress());
    EXPECT_EQ(readAll(asc),
              "ncols        3\r\nnrows        2\r\nxllcorner    1000\r\nyllcorner    2000\r\ndx           5\r\n"
              "dy           2\r\nNODATA_value -3e+038\r\n2.5 -1 -3e+038\r\n0 -2.8 1");

    RasterHeader bare;
    const std::string csv = (dir / "diff.csv").string();
    saveGrid(csv, d, bare, kPoint, noProgress());
    EXPECT_EQ(readAll(csv), "2.5;-1;n\r\n0;-2.8;1");

    auto refusal = [&](const std::string& path, const FloatMatrix& data) {
        try {
            saveGrid(path, data, bare, kPoint, noProgress());
        } catch (const Refusal& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(refusal((dir / "none.csv").string(), FloatMatrix()), kMsgNoDataForExport);
    EXPECT_EQ(refusal((dir / "bad|name.csv").string(), d), kMsgInvalidFileName);
    EXPECT_FALSE(fs::exists(dir / "none.csv"));
    fs::remove_all(dir);
}
