// The dredged channel by design: volumes against answers worked out by hand on synthetic
// beds (flat, sloping along the channel, a right-angled bend), the edit's cells, undo.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "channelEdit.h"
#include "errors.h"
#include "gridEdits.h"

namespace {

// A grid of square cells placed with its north-west corner at (0, rows * cell); depth(x, y)
// gives each cell's depth from its centre's map position.
struct Bed {
    geo::EditableGrid grid;
    geo::RasterHeader header;
};
Bed makeBed(int rows, int columns, double cell, const std::function<double(double, double)>& depth) {
    Bed b;
    b.grid.matrix = geo::EditCellMatrix(rows, columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            b.grid.matrix(r, c).base = static_cast<float>(depth((c + 0.5) * cell, (rows - r - 0.5) * cell));
    b.header.isEsri = true;
    b.header.easting = 0;
    b.header.northing = 0;
    b.header.dx = b.header.dy = b.header.cellsize = cell;
    b.header.nrows = rows;
    b.header.ncols = columns;
    return b;
}

// Bottom 20 m at 5 m, slopes 1 : 2, 0.5 m overdepth.
const geo::ChannelDesign kDesign{20, 5, 2, 0.5};

TEST(Channel, VolumesMatchTheHandWorkedAnswers) {
    struct Case {
        const char* name;
        double cell;
        std::function<double(double, double)> depth;
        double northMetres;  // the grid's extent north, from 0
        std::vector<geo::Point2> centreline;
        double aboveDesign, withinOverdepth;  // m3, by hand; a negative overdepth is not checked
        double aboveDesignByEndAreas;         // the trade's method sees no bend: A L
    };
    // Flat bed at 2 m: 3 m cut, the trapezoid (20 + 32) / 2 x 3 = 78 m2; the overdepth
    // 20 x 0.5 on the bottom and 6 x 0.5 + 1 x 0.5 / 2 on each slope = 16.5 m2.
    // Sloping along the channel from 1 m to 3 m: cut h from 4 to 2 m, area 20 h + 2 h2,
    // mean 20 x 3 + 2 x 28 / 3; the overdepth 10.5 + 2 h, mean 16.5.
    // The bend of 90 degrees with square ends: A L + (pi / 2 - 2) x the integral of
    // cut(d) d dd over the distance d from the centreline = 150 + 108.
    const double bend = 78'000 + (std::numbers::pi / 2 - 2) * 258;
    const Case cases[] = {
        {"flat bed", 1, [](double, double) { return 2.0; }, 120, {{100, 60}, {1100, 60}}, 78'000, 16'500, 78'000},
        {"bed sloping along the channel", 0.5, [](double x, double) { return 1 + 2 * (x - 100) / 1000; }, 120,
         {{100, 60}, {1100, 60}}, 1000 * (60 + 2 * 28.0 / 3), 16'500, 1000 * (60 + 2 * 28.0 / 3)},
        {"right-angled bend", 1, [](double, double) { return 2.0; }, 620, {{100, 560}, {600, 560}, {600, 60}}, bend,
         -1, 78'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int columns = static_cast<int>(1200 / c.cell), rows = static_cast<int>(c.northMetres / c.cell);
        const Bed bed = makeBed(rows, columns, c.cell, c.depth);
        const geo::DredgeChannel channel = geo::channelOnGrid(c.centreline, bed.header, bed.grid.matrix, kDesign);
        EXPECT_NEAR(geo::channelLength(channel), 1000, 1e-9);
        const geo::ChannelVolumes v = geo::channelVolumes(channel, bed.grid, 100);
        EXPECT_NEAR(v.aboveDesign, c.aboveDesign, c.aboveDesign * 0.001);
        EXPECT_NEAR(v.aboveDesignByEndAreas, c.aboveDesignByEndAreas, c.aboveDesignByEndAreas * 0.001);
        if (c.withinOverdepth >= 0) {
            EXPECT_NEAR(v.withinOverdepth, c.withinOverdepth, c.withinOverdepth * 0.001);
            EXPECT_NEAR(v.withinOverdepthByEndAreas, c.withinOverdepth, c.withinOverdepth * 0.001);
        }
        ASSERT_EQ(v.sections.size(), 10u);
        double sum = 0;
        for (const auto& s : v.sections) sum += s.aboveDesign;
        EXPECT_NEAR(sum, v.aboveDesign, 1e-6 * v.aboveDesign);
    }
}

TEST(Channel, FlatBedSectionsAndCellsAsDrawn) {
    const Bed bed = makeBed(120, 1200, 1, [](double, double) { return 2.0; });
    const geo::DredgeChannel channel = geo::channelOnGrid({{100, 60}, {1100, 60}}, bed.header, bed.grid.matrix, kDesign);
    const geo::ChannelVolumes v = geo::channelVolumes(channel, bed.grid, 250);
    ASSERT_EQ(v.sections.size(), 4u);
    for (const auto& s : v.sections) {
        EXPECT_NEAR(s.aboveDesign, 78 * 250, 1e-6);
        EXPECT_NEAR(s.aboveDesignByEndAreas, 78 * 250, 78 * 250 * 1e-4);
        EXPECT_NEAR(s.areaAboveAtEnd, 78, 78 * 1e-4);
    }
    // The design lies below 2 m within 16 m of the centreline: 16 rows each side, 1000 columns.
    EXPECT_EQ(v.cellsLowered, 32'000);
    EXPECT_EQ(v.cellsUntouched, 0);
}

TEST(Channel, LowersOntoTheDesignNeverRaisesAndUndoesExactly) {
    // 2 m everywhere but a hole of 9 m in the bottom and a cell without data there.
    Bed bed = makeBed(60, 300, 1, [](double x, double y) {
        if (x > 150 && x < 152 && y > 29 && y < 31) return 9.0;
        return 2.0;
    });
    bed.grid.matrix(30, 160).base = std::numeric_limits<float>::quiet_NaN();
    const geo::EditableGrid before = bed.grid;
    const geo::GridEdit edit = geo::channelOnGrid({{20, 30}, {280, 30}}, bed.header, bed.grid.matrix, kDesign);
    const geo::ChannelVolumes v = geo::channelVolumes(std::get<geo::DredgeChannel>(edit), bed.grid, 0);
    EXPECT_EQ(v.cellsUntouched, 4);
    EXPECT_EQ(v.cellsWithoutData, 1);

    const geo::EditUndo undo = geo::applyKeepingUndo(edit, bed.grid);
    const geo::EditCellMatrix& m = bed.grid.matrix;
    EXPECT_FLOAT_EQ(m(20, 100).val(), 5.0f);          // on the bottom (9.5 m south of the centreline)
    EXPECT_FLOAT_EQ(m(17, 100).val(), 5 - 2.5f / 2);  // on the slope, 12.5 m off
    EXPECT_FLOAT_EQ(m(10, 100).val(), 2.0f);          // beyond where the slope meets the bed
    EXPECT_FLOAT_EQ(m(30, 151).val(), 9.0f);          // deeper than the design: left as it is
    EXPECT_TRUE(std::isnan(m(30, 160).val()));
    EXPECT_FLOAT_EQ(m(30, 10).val(), 2.0f);           // beyond the square end
    for (int r = 0; r < m.rows(); ++r)
        for (int c = 0; c < m.cols(); ++c)
            if (m(r, c).val() == m(r, c).val()) {
                EXPECT_GE(m(r, c).val(), before.matrix(r, c).val());
            }

    geo::revert(edit, undo, bed.grid);
    for (int r = 0; r < m.rows(); ++r)
        for (int c = 0; c < m.cols(); ++c) ASSERT_EQ(m(r, c).diff, before.matrix(r, c).diff) << r << "," << c;
}

TEST(Channel, ImpossibleDesignsAreRefused) {
    const Bed bed = makeBed(10, 10, 1, [](double, double) { return 2.0; });
    struct Case {
        const char* name;
        std::vector<geo::Point2> line;
        geo::ChannelDesign design;
        const char* message;
    };
    const Case cases[] = {
        {"one vertex", {{1, 1}}, kDesign, "at least 2 vertices"},
        {"no length", {{1, 1}, {1, 1}}, kDesign, "no length"},
        {"no bottom", {{1, 1}, {5, 1}}, {0, 5, 2, 0.5}, "bottom width"},
        {"a negative slope", {{1, 1}, {5, 1}}, {20, 5, -1, 0.5}, "1 : N"},
        {"a negative overdepth", {{1, 1}, {5, 1}}, {20, 5, 2, -0.5}, "overdepth"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            geo::channelOnGrid(c.line, bed.header, bed.grid.matrix, c.design);
            ADD_FAILURE() << "not refused";
        } catch (const geo::Refusal& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    geo::RasterHeader bare;
    EXPECT_THROW(geo::channelOnGrid({{1, 1}, {5, 1}}, bare, bed.grid.matrix, kDesign), geo::Refusal);
}

}  // namespace
