// The mapping between the depth picture on screen and the grid's cells: pixel to cell,
// drags and region vertices to cells, and cell ranges to the frame's view edges.

#include <gtest/gtest.h>

#include "pictureMapping.h"

namespace geo {
namespace {

// 8 columns and 4 rows shown 400 x 200: 50 pixels a cell.
const PictureMapping kShown(400, 200, 4, 8);

TEST(PictureMapping, CornersRoundHalvesToEvenAndAreNotClipped) {
    struct Case {
        int x, y;
        CellPoint corner;
    } cases[] = {
        {0, 0, {0, 0}},        // the top-left corner
        {24, 24, {0, 0}},      // 0.48
        {25, 25, {0, 0}},      // 0.5 rounds to the even 0
        {75, 75, {2, 2}},      // 1.5 rounds to the even 2
        {399, 199, {8, 4}},    // one past the last cell
        {-30, 500, {-1, 10}},  // outside the view
    };
    for (const auto& c : cases) EXPECT_EQ(kShown.cellCorner(c.x, c.y), c.corner) << c.x << "," << c.y;
    // A view not laid out yet maps everything to cell 0.
    EXPECT_EQ(PictureMapping(0, 0, 4, 8).cellCorner(10, 10), (CellPoint{0, 0}));
}

TEST(PictureMapping, DragsCoverTheirCornersInEitherDirection) {
    const CellRange expected{1, 5, 1, 3};
    EXPECT_EQ(kShown.dragRange(60, 60, 260, 160), expected);
    EXPECT_EQ(kShown.dragRange(260, 160, 60, 60), expected);
    EXPECT_EQ(kShown.dragRange(260, 60, 60, 160), expected) << "the other diagonal";
    EXPECT_EQ(kShown.dragRange(1, 1, 399, 199), (CellRange{0, 8, 0, 4})) << "reaches past the grid";
}

TEST(PictureMapping, CellUnderAPixelLiesInsideTheGrid) {
    const auto last = kShown.cellAt(370, 140);  // column 7.4, row 2.8
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->column, 7);
    EXPECT_EQ(last->row, 3);
    EXPECT_FALSE(kShown.cellAt(399, 100).has_value()) << "column 7.98 rounds to 8";
    EXPECT_FALSE(kShown.cellAt(-26, 0).has_value());
    EXPECT_FALSE(PictureMapping(0, 0, 4, 8).cellAt(0, 0).has_value());
    EXPECT_FALSE(PictureMapping(400, 200, 0, 0).cellAt(0, 0).has_value());
}

TEST(PictureMapping, FrameEdgesSpanFirstToLastCell) {
    struct Case {
        const char* name;
        PictureMapping mapping;
        CellRange range;
        int left, top, right, bottom;
    } cases[] = {
        // The first cell at the left or top edge, the last at the right or bottom edge.
        {"whole grid", kShown, {0, 7, 0, 3}, 0, 0, 400, 200},
        {"inner range", kShown, {1, 4, 0, 3}, 57, 0, 229, 200},  // 400 * 1 / 7 = 57.1, 400 * 4 / 7 = 228.6
        {"beyond the grid", kShown, {0, 8, 0, 4}, 0, 0, 457, 267},
        // A single column or row spans the whole view.
        {"one column", PictureMapping(400, 200, 4, 1), {0, 0, 0, 3}, 0, 0, 400, 200},
        {"one row", PictureMapping(400, 200, 1, 8), {0, 7, 0, 0}, 0, 0, 400, 200},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.mapping.columnEdge(c.range.firstColumn, false), c.left) << c.name;
        EXPECT_EQ(c.mapping.rowEdge(c.range.firstRow, false), c.top) << c.name;
        EXPECT_EQ(c.mapping.columnEdge(c.range.lastColumn, true), c.right) << c.name;
        EXPECT_EQ(c.mapping.rowEdge(c.range.lastRow, true), c.bottom) << c.name;
    }
}

}  // namespace
}  // namespace geo
