// The selection controller on its own: what each mouse event changes and what it asks the
// window to show, on a 400 x 200 view of 8 x 4 cells (and zoomed and panned views of them)
// and a clock the test sets.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "pictureMapping.h"
#include "selectionController.h"

namespace geoui::test {
namespace {

using Update = SelectionController::Update;

const geo::PictureMapping kView = geo::PictureMapping::fitted(400, 200, 4, 8);

struct Step {
    enum Kind { press, move, release } kind;
    Qt::MouseButton button;
    QPoint at;
    Update expected;
    const char* what;
};

class SelectionControllerTest : public ::testing::Test {
protected:
    void run(const std::vector<Step>& steps, const geo::PictureMapping& view = kView) {
        for (const Step& s : steps) {
            Update got;
            switch (s.kind) {
                case Step::press:
                    got = selection.press(s.button, s.at, view);
                    break;
                case Step::move:
                    got = selection.move(s.at, view);
                    break;
                case Step::release:
                    got = selection.release(s.button, s.at, view);
                    break;
            }
            EXPECT_EQ(got.overlay, s.expected.overlay) << s.what;
            EXPECT_EQ(got.rangeFields, s.expected.rangeFields) << s.what;
            EXPECT_EQ(got.region, s.expected.region) << s.what;
        }
    }
    // A right click at the given tick.
    Update rightClick(std::uint32_t at, QPoint p, const geo::PictureMapping& view = kView) {
        now = at;
        Update u = selection.press(Qt::RightButton, p, view);
        selection.release(Qt::RightButton, p, view);
        return u;
    }

    std::uint32_t now = 100000;
    SelectionController selection{[this] { return now; }};
};

TEST_F(SelectionControllerTest, LeftDragMovesTheFrameAndSetsTheRangeAtTheRelease) {
    selection.setExportRange({0, 7, 0, 3});
    run({
        {Step::press, Qt::LeftButton, {60, 60}, {}, "press"},
        {Step::move, Qt::NoButton, {62, 160}, {}, "2 pixels across: no drag yet"},
        {Step::move, Qt::NoButton, {260, 160}, {true, false, {}}, "beyond 3 pixels both ways: the frame"},
    });
    EXPECT_TRUE(selection.isDragging());
    EXPECT_EQ(selection.exportRange(), (geo::CellRange{1, 5, 1, 3}));
    run({{Step::release, Qt::LeftButton, {210, 110}, {true, true, {}}, "release: frame and range fields"}});
    EXPECT_FALSE(selection.isDragging());
    EXPECT_EQ(selection.exportRange(), (geo::CellRange{1, 4, 1, 2}));

    // A click keeps the range.
    run({
        {Step::press, Qt::LeftButton, {300, 20}, {}, "press"},
        {Step::release, Qt::LeftButton, {302, 22}, {}, "a click"},
    });
    EXPECT_EQ(selection.exportRange(), (geo::CellRange{1, 4, 1, 2}));
}

TEST_F(SelectionControllerTest, RightClicksAddVerticesAndASecondClickWithinHalfASecondCloses) {
    // Each vertex is the cell corner nearest the click.
    EXPECT_EQ(rightClick(100000, {100, 40}).region, kRegionBeingClicked);
    EXPECT_TRUE(selection.isClickingPolygon());
    EXPECT_EQ(rightClick(100600, {300, 40}).region, kRegionBeingClicked);
    EXPECT_EQ(rightClick(101200, {300, 160}).region, kRegionBeingClicked);
    EXPECT_EQ(rightClick(101699, {10, 10}).region, kRegionClosed) << "499 ms later";
    EXPECT_FALSE(selection.isClickingPolygon());
    const geo::CellPolygon closed{{2, 1}, {6, 1}, {6, 3}, {2, 1}};
    EXPECT_EQ(selection.editRegion(), closed);

    EXPECT_EQ(rightClick(101800, {50, 50}), Update{}) << "a third quick click changes nothing";
    EXPECT_EQ(selection.editRegion(), closed);
    EXPECT_EQ(rightClick(102300, {50, 50}).region, kRegionBeingClicked) << "500 ms later: a new polygon";
    EXPECT_EQ(selection.editRegion(), (geo::CellPolygon{{1, 1}}));

    // A left press empties the region, and the picture shows it gone.
    run({{Step::press, Qt::LeftButton, {10, 10}, {false, false, kRegionClosed}, "left press"}});
    EXPECT_TRUE(selection.editRegion().empty());
    EXPECT_FALSE(selection.isClickingPolygon());
    run({{Step::release, Qt::LeftButton, {10, 10}, {}, "release"},
         {Step::press, Qt::LeftButton, {10, 10}, {}, "a left press with no region: nothing to show"}});
}

TEST_F(SelectionControllerTest, RightDragShowsItsRubberBandAndSelectsTheCellsUnderItsEnds) {
    run({
        {Step::press, Qt::RightButton, {60, 60}, {false, false, kRegionBeingClicked}, "press: a vertex"},
        {Step::move, Qt::NoButton, {160, 110}, {true, false, {}}, "beyond a click: the band"},
    });
    EXPECT_EQ(selection.rubberBand(), (geo::CellRange{1, 3, 1, 2}));
    run({{Step::move, Qt::NoButton, {62, 110}, {true, false, {}}, "back within 3 pixels: the band goes"}});
    EXPECT_FALSE(selection.rubberBand().has_value());
    run({
        {Step::move, Qt::NoButton, {10, 10}, {true, false, {}}, "the other way"},
        {Step::release, Qt::RightButton, {10, 10}, {true, false, kRegionClosed}, "release: the rectangle"},
    });
    EXPECT_FALSE(selection.rubberBand().has_value());
    EXPECT_FALSE(selection.isClickingPolygon());
    // Cells (0..1, 0..1): the rectangle along their outer edges.
    EXPECT_EQ(selection.editRegion(), (geo::CellPolygon{{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}}));

    // Along one axis only the vertex of the press stays, and the polygon goes on.
    now += 5000;
    run({
        {Step::press, Qt::RightButton, {60, 60}, {false, false, kRegionBeingClicked}, "press"},
        {Step::release, Qt::RightButton, {160, 62}, {}, "along one axis"},
    });
    EXPECT_EQ(selection.editRegion(), (geo::CellPolygon{{1, 1}}));
    EXPECT_TRUE(selection.isClickingPolygon());
}

TEST_F(SelectionControllerTest, SelectionStaysOnItsCellsWhileTheViewZoomsAndPans) {
    // 64 pixels a cell, the view panned 130 pixels east and 20 south into the grid.
    const geo::PictureMapping zoomed({-130, -20, 64, 64}, 4, 8);
    // Then zoomed out to 32 pixels a cell with the grid's corner at the view's.
    const geo::PictureMapping zoomedOut({0, 0, 32, 32}, 4, 8);

    // A drag zoomed out in its middle: it started on cell (2, 0) and ends where the
    // pointer is in the new view.
    run({{Step::press, Qt::LeftButton, {10, 10}, {}, "press on cell (2, 0)"}}, zoomed);
    run({{Step::move, Qt::NoButton, {200, 100}, {true, false, {}}, "zoomed out: to cell (6, 3)"},
         {Step::release, Qt::LeftButton, {200, 100}, {true, true, {}}, "release"}},
        zoomedOut);
    EXPECT_EQ(selection.exportRange(), (geo::CellRange{2, 6, 0, 3}));
    // Within 3 pixels of where the press's cell is now: a click, not a drag.
    run({{Step::press, Qt::LeftButton, {10, 10}, {}, "press"}}, zoomed);
    run({{Step::release, Qt::LeftButton, {68, 14}, {}, "near where (10, 10) went: (70, 15)"}}, zoomedOut);
    EXPECT_EQ(selection.exportRange(), (geo::CellRange{2, 6, 0, 3}));

    // A region larger than the view, clicked with a pan between the vertices.
    const geo::PictureMapping panned({-256, -128, 64, 64}, 4, 8);
    rightClick(200000, {100, 40}, zoomed);   // corner (3.6, 0.9) -> (4, 1)
    rightClick(200600, {300, 200}, panned);  // corner (8.7, 5.1) -> (9, 5): beyond the grid, kept
    rightClick(201200, {10, 10}, panned);    // (4.2, 2.2) -> (4, 2)
    EXPECT_EQ(selection.editRegion(), (geo::CellPolygon{{4, 1}, {9, 5}, {4, 2}}));
}

TEST_F(SelectionControllerTest, MirrorAndRotateMoveTheSelectionWithItsCells) {
    // 8 columns and 4 rows; the range columns 1..2, rows 0..2; the region cells (1..2, 1).
    struct Case {
        const char* name;
        std::function<void(SelectionController&)> transform;
        geo::CellRange range;
        geo::CellPolygon region;
    } cases[] = {
        {"east and west",
         [](SelectionController& s) { s.mirrorEastWest(8); },
         {5, 6, 0, 2},
         {{7, 1}, {7, 2}, {5, 2}, {5, 1}, {7, 1}}},
        {"north and south",
         [](SelectionController& s) { s.mirrorNorthSouth(4); },
         {1, 2, 1, 3},
         {{1, 3}, {1, 2}, {3, 2}, {3, 3}, {1, 3}}},
        // Cell (row r, column c) goes to row c, column 3 - r of a 8 x 4 grid.
        {"clockwise",
         [](SelectionController& s) { s.rotateClockwise(4); },
         {1, 3, 1, 2},
         {{3, 1}, {2, 1}, {2, 3}, {3, 3}, {3, 1}}},
    };
    for (const auto& c : cases) {
        SelectionController s;
        s.setExportRange({1, 2, 0, 2});
        s.press(Qt::RightButton, {60, 60}, kView);
        s.release(Qt::RightButton, {140, 70}, kView);
        ASSERT_EQ(s.editRegion(), (geo::CellPolygon{{1, 1}, {1, 2}, {3, 2}, {3, 1}, {1, 1}}));
        c.transform(s);
        EXPECT_EQ(s.exportRange(), c.range) << c.name;
        EXPECT_EQ(s.editRegion(), c.region) << c.name;
    }
}

}  // namespace
}  // namespace geoui::test
