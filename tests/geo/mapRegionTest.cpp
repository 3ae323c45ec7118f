// The edit region from map coordinates: several rings in one cell polygon, filled
// even-odd; vertices placed on the nearest cell corners; the cells and area it holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editableGrid.h"
#include "errors.h"
#include "mapRegion.h"

namespace {

// Every cell of a grid the crossing rule holds, as rows of '#' and '.'.
std::vector<std::string> cellsHeld(const geo::CellPolygon& region, int rows, int columns) {
    // Starts with no cell held, then marks the runs. A run includes its last column, hence the <=
    // below, and must lie within the grid, because the picture is indexed without a check.
    std::vector<std::string> picture(static_cast<std::size_t>(rows), std::string(static_cast<std::size_t>(columns), '.'));
    for (const geo::CellRun& run : geo::EditableGrid::insideRuns(region, rows, columns))
        for (int c = run.firstColumn; c <= run.lastColumn; ++c) picture[static_cast<std::size_t>(run.row)][static_cast<std::size_t>(c)] = '#';
    // The run form and the cell-by-cell rule agree on joined rings too.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            EXPECT_EQ(geo::EditableGrid::pointInPolygon(region, c, r), picture[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == '#')
                << "column " << c << " row " << r;
    // A disagreement above is recorded by EXPECT_EQ but does not stop the helper, so the caller
    // still gets the picture drawn from the runs.
    return picture;
}

TEST(MapRegion, RingsJoinedFillEvenOddAndSplitBackAsGiven) {
    struct Case {
        const char* name;
        std::vector<geo::CellPolygon> rings;
        std::vector<std::string> held;  // 5 rows of 9 columns
    };
    // Even-odd means a cell is held when an odd number of rings surround it. In the last case,
    // column 4 of row 2 lies in three rings and is held, while column 3 lies in two and is not.
    // The slanted part holds the cells along its diagonal: row 1 starts at column 5 and row 4
    // holds column 8 alone.
    const Case cases[] = {
        {"a frame with a hole",
         {{{1, 0}, {8, 0}, {8, 5}, {1, 5}}, {{3, 2}, {6, 2}, {6, 4}, {3, 4}}},
         {".#######.", ".#######.", ".##...##.", ".##...##.", ".#######."}},
        {"two parts apart, the second slanted",
         {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{5, 1}, {9, 1}, {9, 5}}},
         {"##.......", "##...####", "......###", ".......##", "........#"}},
        {"a part in the hole of another",
         {{{0, 0}, {9, 0}, {9, 5}, {0, 5}}, {{2, 1}, {7, 1}, {7, 4}, {2, 4}}, {{4, 2}, {5, 2}, {5, 3}, {4, 3}}},
         {"#########", "##.....##", "##..#..##", "##.....##", "#########"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const geo::CellPolygon joined = geo::joinRings(c.rings);
        EXPECT_EQ(cellsHeld(joined, 5, 9), c.held);
        const std::vector<geo::CellPolygon> back = geo::ringsOf(joined);
        // The loop below indexes the given rings by the count that came back, so a different count
        // must end the test here.
        ASSERT_EQ(back.size(), c.rings.size());
        for (std::size_t k = 0; k < back.size(); ++k) {
            // The rings are given open but come back closed, so the first vertex is repeated at
            // the end: four corners return as five vertices.
            geo::CellPolygon closed = c.rings[k];
            closed.push_back(closed.front());
            EXPECT_EQ(back[k], closed);
        }
    }
    // A drawn polygon, open or closed, is its one ring.
    const geo::CellPolygon drawn{{0, 0}, {4, 0}, {4, 4}, {0, 0}, {2, 7}};
    // This polygon passes through its start (0, 0) again before its last vertex (2, 7). That must
    // not be read as the end of a ring, and no closing vertex is added.
    EXPECT_EQ(geo::ringsOf(drawn), std::vector<geo::CellPolygon>{drawn});
}

TEST(MapRegion, VerticesGoToTheNearestCellCornerAndBack) {
    geo::RasterHeader header;
    header.isEsri = true;
    header.easting = 1000;
    header.northing = 2000;
    header.dx = 10;
    header.dy = 5;
    const int rows = 6;
    // Corner (c, r) lies at (1000 + 10 c, 2000 + 5 (6 - r)); 4.9 m east of a corner is still it.
    const geo::MapRegion typed{{{{1004.9, 2030.0}, {1040.0, 2029.0}, {1040.0, 2010.0}, {1000.0, 2011.2}}}};
    // Rows count down from the north: northing 2029 is 6 - 29 / 5 = 0.2, so row 0, and 2011.2 is 6
    // - 11.2 / 5 = 3.76, so row 4. Easting 1004.9 is column 0.49, so 0. The ring is typed open and
    // comes back closed.
    const geo::CellPolygon cells = geo::cellRegionFromMap(typed, header, rows);
    const geo::CellPolygon expected{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
    EXPECT_EQ(cells, expected);
    const geo::MapRegion back = geo::mapRegionOfCells(cells, header, rows);
    ASSERT_EQ(back.rings.size(), 1u);
    // Vertex 2 was typed exactly on a corner, so it returns unchanged: column 4 is 1000 + 40 and
    // row 4 is 2000 + 5 * 2.
    EXPECT_DOUBLE_EQ(back.rings[0][2].x, 1040.0);
    EXPECT_DOUBLE_EQ(back.rings[0][2].y, 2010.0);

    geo::RasterHeader bare;
    // A header left at its defaults cannot place map coordinates on cells, so the conversion is
    // refused.
    EXPECT_THROW(geo::cellRegionFromMap(typed, bare, rows), geo::Refusal);
    // An easting of 1e12 would be a column near 1e11, more than a 32-bit int holds, so it must be
    // refused and not converted.
    const geo::MapRegion far{{{{1e12, 0}, {1, 0}, {1, 1}}}};
    EXPECT_THROW(geo::cellRegionFromMap(far, header, rows), geo::Refusal);
}

TEST(MapRegion, TypedAndCsvTextAsTheUserWritesIt) {
    const geo::NumberFormat point{}, comma{','};
    EXPECT_EQ(geo::parseMapRegion("1,2; 3.5,4 ;5,6", point).rings[0].size(), 3u);
    // With a decimal comma the comma belongs to the number, so a blank separates x from y.
    EXPECT_EQ(geo::parseMapRegion("1,5 2;3 4;5 6", comma).rings[0][0].x, 1.5);
    EXPECT_EQ(geo::parseMapRegion("0,0;9,0;9,9|1,1;2,1;2,2", point).rings.size(), 2u);
    // Two vertices enclose nothing, so a ring of fewer than three is refused; so is a vertex of
    // three numbers. Text that is not a number gives a ConvertError instead.
    EXPECT_THROW(geo::parseMapRegion("1,2;3,4", point), geo::Refusal);
    EXPECT_THROW(geo::parseMapRegion("1,2;3,4,5;6,7", point), geo::Refusal);
    EXPECT_THROW(geo::parseMapRegion("1,2;3,y;6,7", point), geo::ConvertError);

    // One text mixes a heading, Windows line ends, semicolons and tabs. The empty line ends the
    // first ring, so the vertex 11, 12 is the third of the second ring.
    const geo::MapRegion csv = geo::parseRegionCsv("easting;northing\r\n1;2\r\n3;4\r\n5;6\r\n\r\n7\t8\n9\t10\n11\t12", point);
    ASSERT_EQ(csv.rings.size(), 2u);
    EXPECT_EQ(csv.rings[1][2].y, 12.0);
    try {
        geo::parseRegionCsv("x,y\n1,2\n3,4\nfive,6\n", point);
        FAIL();
    } catch (const geo::Refusal& e) {
        EXPECT_STREQ(e.what(), "Line 4 of the coordinates is not x,y: 'five,6'");
    }
}

TEST(MapRegion, LineCsvIsOneRunOfTwoVerticesOrMore) {
    const std::vector<geo::Point2> line = geo::parseLineCsv("x,y\n1,2\n3.5,4\n", {});
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[1].x, 3.5);
    // The heading is not counted as a vertex, so the first text has 1. In the second both runs are
    // long enough alone, so it is refused for their number. A heading with nothing after it has
    // its own message.
    const struct {
        const char* text;
        const char* message;
    } refused[] = {
        {"x,y\n1,2\n", "A line needs at least 2 vertices, not 1"},
        {"1,2\n3,4\n\n5,6\n7,8\n", "The file holds 2 lines (runs of vertices between empty lines): one is needed"},
        {"x,y\n", "The file holds no coordinates"},
    };
    for (const auto& c : refused) {
        try {
            geo::parseLineCsv(c.text, {});
            ADD_FAILURE() << c.text;
        } catch (const geo::Refusal& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(MapRegion, SizeCountsTheCellsAndTheirAreasByRow) {
    geo::CellAreas areas;
    areas.byRow = {1, 2, 3, 4};
    // Columns 1 and 2 of rows 1 to 3 are held, two cells a row. The area is 4 + 6 + 8 = 18, each
    // row weighted by its own entry; row 0 with its 1 adds nothing.
    const geo::RegionSize size = geo::regionSize({{1, 1}, {3, 1}, {3, 4}, {1, 4}}, 4, 5, areas);
    EXPECT_EQ(size.cells, 6);
    EXPECT_DOUBLE_EQ(size.area, 2 * 2.0 + 2 * 3.0 + 2 * 4.0);
}

}  // namespace
