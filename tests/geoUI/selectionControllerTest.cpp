// The selection controller on its own: what each mouse event changes and what it asks the
// window to show, on a 400 x 200 view of 8 x 4 cells and a clock the test sets.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pictureMapping.h"
#include "selectionController.h"

namespace geoui::test {
namespace {

using Update = SelectionController::Update;

const geo::PictureMapping kView(400, 200, 4, 8);

struct Step {
    enum Kind { press, move, release } kind;
    Qt::MouseButton button;
    QPoint at;
    Update expected;
    const char* what;
};

class SelectionControllerTest : public ::testing::Test {
protected:
    void run(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            Update got;
            switch (s.kind) {
                case Step::press:
                    got = selection.press(s.button, s.at, kView);
                    break;
                case Step::move:
                    got = selection.move(s.at, kView);
                    break;
                case Step::release:
                    got = selection.release(s.button, s.at, kView);
                    break;
            }
            EXPECT_EQ(got.overlay, s.expected.overlay) << s.what;
            EXPECT_EQ(got.rangeFields, s.expected.rangeFields) << s.what;
            EXPECT_EQ(got.region, s.expected.region) << s.what;
        }
    }
    // A right click at the given tick.
    Update rightClick(std::uint32_t at, QPoint p) {
        now = at;
        Update u = selection.press(Qt::RightButton, p, kView);
        selection.release(Qt::RightButton, p, kView);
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
    EXPECT_EQ(rightClick(100000, {100, 40}).region, kRegionBeingClicked);
    EXPECT_TRUE(selection.isClickingPolygon());
    EXPECT_EQ(rightClick(100600, {300, 40}).region, kRegionBeingClicked);
    EXPECT_EQ(rightClick(101200, {300, 160}).region, kRegionBeingClicked);
    EXPECT_EQ(rightClick(101699, {10, 10}).region, kRegionClosed) << "499 ms later";
    EXPECT_FALSE(selection.isClickingPolygon());
    const QPolygon closed({QPoint(100, 40), QPoint(300, 40), QPoint(300, 160), QPoint(100, 40)});
    EXPECT_EQ(selection.editRegion(), closed);
    EXPECT_EQ(selection.editRegionInCells(kView), (geo::CellPolygon{{2, 1}, {6, 1}, {6, 3}, {2, 1}}));

    EXPECT_EQ(rightClick(101800, {50, 50}), Update{}) << "a third quick click changes nothing";
    EXPECT_EQ(selection.editRegion(), closed);
    EXPECT_EQ(rightClick(102300, {50, 50}).region, kRegionBeingClicked) << "500 ms later: a new polygon";
    EXPECT_EQ(selection.editRegion(), QPolygon({QPoint(50, 50)}));

    // A left press empties the region; the window redraws nothing for it.
    run({{Step::press, Qt::LeftButton, {10, 10}, {}, "left press"}});
    EXPECT_TRUE(selection.editRegion().isEmpty());
    EXPECT_FALSE(selection.isClickingPolygon());
}

TEST_F(SelectionControllerTest, RightDragShowsItsRubberBandAndSelectsTheRectangle) {
    run({
        {Step::press, Qt::RightButton, {60, 60}, {false, false, kRegionBeingClicked}, "press: a vertex"},
        {Step::move, Qt::NoButton, {160, 110}, {true, false, {}}, "beyond a click: the band"},
    });
    ASSERT_TRUE(selection.rubberBand().has_value());
    EXPECT_EQ(*selection.rubberBand(), QRectF(60, 60, 100, 50));
    run({{Step::move, Qt::NoButton, {62, 110}, {true, false, {}}, "back within 3 pixels: the band goes"}});
    EXPECT_FALSE(selection.rubberBand().has_value());
    run({
        {Step::move, Qt::NoButton, {10, 10}, {true, false, {}}, "the other way"},
        {Step::release, Qt::RightButton, {10, 10}, {true, false, kRegionClosed}, "release: the rectangle"},
    });
    EXPECT_FALSE(selection.rubberBand().has_value());
    EXPECT_FALSE(selection.isClickingPolygon());
    EXPECT_EQ(selection.editRegion(),
              QPolygon({QPoint(10, 10), QPoint(10, 60), QPoint(60, 60), QPoint(60, 10), QPoint(10, 10)}));

    // Along one axis only the vertex of the press stays, and the polygon goes on.
    now += 5000;
    run({
        {Step::press, Qt::RightButton, {60, 60}, {false, false, kRegionBeingClicked}, "press"},
        {Step::release, Qt::RightButton, {160, 62}, {}, "along one axis"},
    });
    EXPECT_EQ(selection.editRegion(), QPolygon({QPoint(60, 60)}));
    EXPECT_TRUE(selection.isClickingPolygon());
}

}  // namespace
}  // namespace geoui::test
