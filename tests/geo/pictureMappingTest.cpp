// The mapping between the depth picture on screen and the grid's cells: the cell whose
// area holds the pointer, drags and region vertices, the cell edges frames are drawn
// along, and the zoom and pan of the view.

#include <gtest/gtest.h>

#include "pictureMapping.h"

namespace geo {
namespace {

// 8 columns and 4 rows fitted into 400 x 200 pixels: 50 pixels a cell.
const PictureMapping kFitted = PictureMapping::fitted(400, 200, 4, 8);
// The same grid zoomed to 64 pixels a cell, panned so that the view starts 130 pixels into
// the grid's width and 20 into its height.
const PictureMapping kZoomed({-130, -20, 64, 64}, 4, 8);
// One view pixel a cell, the grid's corner at the view's.
const PictureMapping kOneToOne({0, 0, 1, 1}, 4, 8);

TEST(PictureMapping, TheCellUnderAPixelIsTheCellWhoseAreaHoldsItsCentre) {
    struct Case {
        const char* name;
        const PictureMapping& mapping;
        int x, y;
        std::optional<CellIndex> cell;
    } cases[] = {
        {"the first pixel", kFitted, 0, 0, CellIndex{0, 0}},
        {"the last pixel of the first cell", kFitted, 49, 49, CellIndex{0, 0}},
        {"the first pixel of the next cell", kFitted, 50, 50, CellIndex{1, 1}},
        // Rounding x / width * columns showed the neighbour in the second half of every cell.
        {"the second half of a cell", kFitted, 75, 75, CellIndex{1, 1}},
        // ... and nothing at all in the last column's second half.
        {"the last pixel", kFitted, 399, 199, CellIndex{7, 3}},
        {"right of the grid", kFitted, 400, 10, std::nullopt},
        {"below the grid", kFitted, 10, 200, std::nullopt},
        {"left of the grid", kFitted, -1, 10, std::nullopt},
        {"zoomed: the view's corner", kZoomed, 0, 0, CellIndex{2, 0}},  // (130.5, 20.5) / 64
        {"zoomed: still in that cell", kZoomed, 61, 43, CellIndex{2, 0}},
        {"zoomed: the next cell", kZoomed, 62, 44, CellIndex{3, 1}},
        {"zoomed: the last cell", kZoomed, 381, 235, CellIndex{7, 3}},
        {"zoomed: beyond it", kZoomed, 382, 100, std::nullopt},
        {"no size on screen", PictureMapping::fitted(0, 0, 4, 8), 0, 0, std::nullopt},
        {"no cells", PictureMapping::fitted(400, 200, 0, 0), 0, 0, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.mapping.cellAt(c.x, c.y), c.cell) << c.name;
    // A 200 x 100 grid fitted into 400 x 200: the pointer on the last pixel reads the last cell.
    EXPECT_EQ(PictureMapping::fitted(400, 200, 100, 200).cellAt(399, 199), (CellIndex{199, 99}));
}

TEST(PictureMapping, DragsTakeTheCellsUnderBothEndsWithinTheGrid) {
    struct Case {
        const char* name;
        const PictureMapping& mapping;
        int x0, y0, x1, y1;
        CellRange range;
    } cases[] = {
        {"a drag", kFitted, 60, 60, 260, 160, {1, 5, 1, 3}},
        {"backwards", kFitted, 260, 160, 60, 60, {1, 5, 1, 3}},
        {"the other diagonal", kFitted, 260, 60, 60, 160, {1, 5, 1, 3}},
        // It used to reach one column and row past the grid, which the export refused.
        {"to the last pixel", kFitted, 1, 1, 399, 199, {0, 7, 0, 3}},
        {"beyond the view", kFitted, -30, -30, 500, 300, {0, 7, 0, 3}},
        {"zoomed", kZoomed, 10, 10, 200, 100, {2, 5, 0, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.mapping.dragRange(c.x0, c.y0, c.x1, c.y1), c.range) << c.name;
    EXPECT_EQ(cellSpan({5, 1}, {2, 3}), (CellRange{2, 5, 1, 3}));
}

TEST(PictureMapping, VerticesAreTheCornersNearestThePointer) {
    struct Case {
        const PictureMapping& mapping;
        int x, y;
        CellPoint corner;
    } cases[] = {
        {kFitted, 24, 24, {0, 0}},     {kFitted, 25, 74, {1, 1}}, {kFitted, 399, 199, {8, 4}},  // the grid's far corner
        {kFitted, 500, -60, {10, -1}},  // beyond the grid: not clipped
        {kOneToOne, 0, 0, {0, 0}},      // 0.5: halves go to the even corner
        {kOneToOne, 1, 2, {2, 2}},      // 1.5 and 2.5
        {kZoomed, 0, 0, {2, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.mapping.nearestCorner(c.x, c.y), c.corner) << c.x << "," << c.y;
}

TEST(PictureMapping, CellEdgesAreWhereThePictureChangesCell) {
    // A frame drawn along the edges covers exactly the pixels that show its cells, at any
    // zoom and offset, also where a cell is a fraction of a pixel or not a whole number
    // of them.
    const PictureMapping mappings[] = {
        kFitted,
        kZoomed,
        kOneToOne,
        PictureMapping::fitted(780, 780, 5000, 5000),
        PictureMapping::fitted(781, 227, 7, 13),
        PictureMapping({-0.37, 5.5, 3.3, 0.7}, 31, 17),
    };
    for (const PictureMapping& m : mappings) {
        for (int c = 0; c <= m.columns(); ++c) {
            const int edge = m.columnEdge(c);
            EXPECT_GE(m.columnAt(edge), c) << "column " << c;
            EXPECT_LT(m.columnAt(edge - 1), c) << "column " << c;
        }
        for (int r = 0; r <= m.rows(); ++r) {
            const int edge = m.rowEdge(r);
            EXPECT_GE(m.rowAt(edge), r) << "row " << r;
            EXPECT_LT(m.rowAt(edge - 1), r) << "row " << r;
        }
    }
    EXPECT_EQ(kFitted.columnEdge(1), 50);
    EXPECT_EQ(kFitted.columnEdge(8), 400) << "the last column ends at the view's edge";
    EXPECT_EQ(kFitted.rowEdge(4), 200);
    EXPECT_EQ(kZoomed.columnEdge(2), -2);  // -130 + 128
}

// --- Zoom and pan -------------------------------------------------------------------------

// The fitted picture 400 x 200 (50 pixels a cell); zoomed, the view takes 400 x 300.
const ViewZoom::Sizes kSizes{4, 8, 400, 200, 400, 300};

TEST(ViewZoom, ZoomsAroundThePointerAndReturnsToTheFittedView) {
    ViewZoom zoom;
    EXPECT_TRUE(zoom.isFitted());
    EXPECT_EQ(zoom.mapping(kSizes).transform(), (ViewTransform{0, 0, 50, 50}));

    struct Step {
        const char* name;
        double factor, x, y;
        bool fitted;
        ViewTransform transform;  // when zoomed
    } steps[] = {
        // Grid position (2, 1) under (100, 50) stays there.
        {"in", 2, 100, 50, false, {-100, -50, 100, 100}},
        {"in again", 2, 0, 0, false, {-200, -100, 200, 200}},
        {"at most 256 pixels a cell", 4, 0, 0, false, {-256, -128, 256, 256}},
        {"out", 0.25, 0, 0, false, {-64, -32, 64, 64}},
        {"out to the fitted size", 0.5, 0, 0, true, {}},
        {"no further out", 0.5, 0, 0, true, {}},
        // The grid is 480 wide in a 400-wide view, 240 high in a 300-high one: the
        // pointed position (8, 3) stays under the pointer from the first step on.
        {"a little in", 1.2, 400, 150, false, {-80, -30, 60, 60}},
    };
    for (const auto& s : steps) {
        zoom.zoomAt(s.factor, s.x, s.y, kSizes);
        EXPECT_EQ(zoom.isFitted(), s.fitted) << s.name;
        if (!s.fitted) {
            EXPECT_EQ(zoom.mapping(kSizes).transform(), s.transform) << s.name;
        }
    }
}

TEST(ViewZoom, OneToOneMayBeSmallerThanTheFittedView) {
    ViewZoom zoom;
    zoom.zoomTo(1, 200, 100, kSizes);
    EXPECT_FALSE(zoom.isFitted());
    EXPECT_EQ(zoom.mapping(kSizes).transform(), (ViewTransform{0, 0, 1, 1})) << "a grid smaller than the view";
    zoom.zoomAt(0.5, 0, 0, kSizes);
    EXPECT_EQ(zoom.cellPixels(kSizes), 1) << "no further out";
    zoom.zoomAt(8, 0, 0, kSizes);
    EXPECT_EQ(zoom.cellPixels(kSizes), 8);
    zoom.zoomAt(8, 0, 0, kSizes);
    EXPECT_EQ(zoom.cellPixels(kSizes), 64) << "zooming in passes the fitted size";
    zoom.zoomAt(0.5, 0, 0, kSizes);
    EXPECT_TRUE(zoom.isFitted()) << "zooming out stops at it";
    zoom.zoomTo(8, 0, 0, kSizes);
    zoom.zoomTo(50, 0, 0, kSizes);
    EXPECT_TRUE(zoom.isFitted()) << "the fitted size itself";
}

TEST(ViewZoom, PansAndScrollsWithinTheGrid) {
    ViewZoom zoom;
    zoom.panBy(30, 30, kSizes);
    EXPECT_EQ(zoom.mapping(kSizes).transform(), (ViewTransform{0, 0, 50, 50})) << "the fitted view does not pan";
    zoom.zoomAt(2, 0, 0, kSizes);  // 800 x 400 in 400 x 300

    struct Step {
        const char* name;
        double dx, dy;
        double left, top;
    } steps[] = {
        {"left and up", -150, -60, -150, -60},
        // The grid's south edge goes up to the fitted picture's (200), not further.
        {"past the far edges", -1000, -1000, -400, -200},
        {"past the near edges", 5000, 5000, 0, 0},
    };
    for (const auto& s : steps) {
        zoom.panBy(s.dx, s.dy, kSizes);
        EXPECT_EQ(zoom.mapping(kSizes).transform().left, s.left) << s.name;
        EXPECT_EQ(zoom.mapping(kSizes).transform().top, s.top) << s.name;
    }
    zoom.scrollTo(120, 40, kSizes);
    EXPECT_EQ(zoom.horizontalScroll(kSizes), (ViewZoom::Scroll{400, 120, 400}));
    EXPECT_EQ(zoom.verticalScroll(kSizes), (ViewZoom::Scroll{200, 40, 300}));
    EXPECT_EQ(zoom.mapping(kSizes).transform(), (ViewTransform{-120, -40, 100, 100}));
    zoom.scrollTo(900, -5, kSizes);
    EXPECT_EQ(zoom.horizontalScroll(kSizes).value, 400);
    EXPECT_EQ(zoom.verticalScroll(kSizes).value, 0);

    // A larger window: the offset is kept within the grid for the new size.
    const ViewZoom::Sizes larger{4, 8, 600, 300, 700, 450};
    EXPECT_EQ(zoom.mapping(larger).transform().left, -200);
    zoom.fit();
    EXPECT_EQ(zoom.horizontalScroll(kSizes), ViewZoom::Scroll{}) << "the fitted view has nothing to scroll";
}

TEST(ViewZoom, TheWheelKeepsThePointedCellFromTheFittedView) {
    // A wide grid fitted to the width leaves room below it; every step keeps the cell
    // under the pointer, also the first ones while the grid is lower than the view
    // (a user's report: row 677 became row 479 after one step).
    const ViewZoom::Sizes wide{100, 400, 800, 200, 800, 500};
    for (const double y : {10.0, 120.0, 199.0}) {
        ViewZoom zoom;
        const CellIndex pointed = *zoom.mapping(wide).cellAt(613, static_cast<int>(y));
        for (int step = 1; step <= 8; ++step) {
            zoom.zoomAt(1.25, 613, y, wide);
            ASSERT_EQ(zoom.mapping(wide).cellAt(613, static_cast<int>(y)), pointed) << "y " << y << " step " << step;
        }
    }
}

TEST(ViewZoom, CellsAreDxWideAndDyHigh) {
    // Cells twice as high as wide: 8 x 4 cells fill 200 x 200 fitted, 25 x 50 pixels each.
    const ViewZoom::Sizes tall{4, 8, 200, 200, 400, 300, 2.0};
    ViewZoom zoom;
    EXPECT_EQ(ViewZoom::fittedCellPixels(tall), 25);
    zoom.zoomAt(2, 100, 100, tall);
    const ViewTransform t = zoom.mapping(tall).transform();
    EXPECT_EQ(t.cellWidth, 50);
    EXPECT_EQ(t.cellHeight, 100);
    EXPECT_EQ(zoom.mapping(tall).cellAt(100, 100), (CellIndex{4, 2}));
    EXPECT_EQ(zoom.verticalScroll(tall).maximum, 200) << "400 pixels high, down to the fitted 200";
}

TEST(ViewZoom, NothingToZoomWithoutAGridOrAView) {
    for (const ViewZoom::Sizes& sizes :
         {ViewZoom::Sizes{0, 0, 400, 200, 400, 300}, ViewZoom::Sizes{4, 8, 0, 0, 0, 0}}) {
        ViewZoom zoom;
        zoom.zoomAt(2, 10, 10, sizes);
        zoom.zoomTo(1, 10, 10, sizes);
        EXPECT_TRUE(zoom.isFitted());
        EXPECT_TRUE(zoom.mapping(sizes).isEmpty());
    }
}

}  // namespace
}  // namespace geo
