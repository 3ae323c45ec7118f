// Selecting with the mouse and editing the terrain, as a user does it: real mouse events on
// the overlay, real clicks on the buttons and their pop-up menus, the right-click timing
// on a clock the test controls.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitterHandle>
#include <QTest>

#include <cmath>
#include <cstdint>
#include <sstream>

#include "depthViews.h"
#include "guiFixture.h"
#include "editableGrid.h"
#include "mainWindow.h"

namespace geoui::test {
namespace {

class SelectionEditTest : public PictureTest {
protected:
    void leftDrag(QPoint from, QPoint to) { drag(Qt::LeftButton, from, to); }
    void rightClick(std::uint32_t at, QPoint p) {
        now = at;
        QTest::mouseClick(overlay(), Qt::RightButton, {}, p);
    }
    QStringList rangeEdits() {
        return {find<QLineEdit>("edSubx0")->text(), find<QLineEdit>("edSubx1")->text(),
                find<QLineEdit>("edSuby0")->text(), find<QLineEdit>("edSuby1")->text()};
    }
    QRgb picturePixel(int x, int y) { return depthImage()->picture().pixel(x, y); }
    // Picks an amount from the Raise or Lower pop-up menu.
    void alterTerrain(QPushButton* button, int metres) {
        QTest::mouseClick(button, Qt::LeftButton);
        clickMenuItem(find<QMenu>("puAlterTerrain"),
                      find<QMenu>("puAlterTerrain")->findChild<QAction*>(QStringLiteral("miAlter%1").arg(metres)));
    }
    void translate(const char* item) {
        QTest::mouseClick(find<QPushButton>("btTranslate"), Qt::LeftButton);
        clickMenuItem(find<QMenu>("puTranslate"), find<QMenu>("puTranslate")->findChild<QAction*>(item));
    }

    // The edit region in cell corners, and the cells it takes.
    const geo::CellPolygon& region() { return w().selection().editRegion(); }
    std::vector<geo::CellRun> regionCells() {
        const geo::EditCellMatrix& m = w().dataSet().grid.matrix;
        return geo::EditableGrid::insideRuns(region(), m.rows(), m.cols());
    }
};

TEST_F(SelectionEditTest, LeftDragSetsTheExportRangeOnlyBeyondThreePixelsBothWays) {
    load(numberedGrid(4, 8));  // 400 x 200 pixels, 50 pixels a cell
    struct Case {
        const char* name;
        QPoint from, to;
        QStringList range;  // empty: unchanged
    } cases[] = {
        {"10 right, 2 down", {60, 60}, {70, 62}, {}},
        {"a click", {60, 60}, {60, 60}, {}},
        {"along one axis", {60, 60}, {260, 60}, {}},
        {"10 right, 4 down", {60, 60}, {70, 64}, {"1", "1", "1", "1"}},
        {"a real drag", {60, 60}, {260, 160}, {"1", "5", "1", "3"}},
        {"backwards", {260, 160}, {60, 60}, {"1", "5", "1", "3"}},
        // The last cell, not one past it. (0, 0) would mean the middle to QTest.
        {"to the last pixel", {1, 1}, {399, 199}, {"0", "7", "0", "3"}},
    };
    for (const auto& c : cases) {
        find<QPushButton>("btResetRange")->click();
        const QStringList whole = rangeEdits();
        leftDrag(c.from, c.to);
        EXPECT_EQ(rangeEdits(), c.range.isEmpty() ? whole : c.range) << c.name;
        EXPECT_FALSE(w().selection().isDragging()) << c.name;
    }
    // A drag onto the last pixel takes the last cell, and the export takes the range.
    prompt.fileAnswers = {QString()};
    find<QPushButton>("btExportSelection")->click();
    EXPECT_TRUE(prompt.informations().isEmpty()) << prompt.informations().join('|').toStdString();
    EXPECT_EQ(prompt.texts(ScriptedPrompt::Kind::saveFile).size(), 1);
    prompt.clear();

    // During the drag only the frame moves; the edits follow at the release.
    find<QPushButton>("btResetRange")->click();
    QTest::mousePress(overlay(), Qt::LeftButton, {}, QPoint(60, 60));
    QTest::mouseMove(overlay(), QPoint(260, 160));
    EXPECT_EQ(w().exportRange(), (geo::CellRange{1, 5, 1, 3}));
    EXPECT_EQ(rangeEdits(), QStringList({"0", "7", "0", "3"}));
    QTest::mouseRelease(overlay(), Qt::LeftButton, {}, QPoint(260, 160));
    EXPECT_EQ(rangeEdits(), QStringList({"1", "5", "1", "3"}));
}

TEST_F(SelectionEditTest, YellowFrameOnTheOverlay) {
    load(numberedGrid(3, 5));         // 400 x 240 pixels, 80 a cell
    leftDrag({110, 10}, {290, 230});  // from cell (1, 0) to cell (3, 2)
    ASSERT_EQ(w().exportRange(), (geo::CellRange{1, 3, 0, 2}));
    QApplication::processEvents();
    // Along the cells' outer edges: x = 80 to 320, y = 0 to 240.
    const QImage shown = find<PictureColumn>("pnMiddle")->grab(depthImage()->geometry()).toImage();
    auto yellow = [&](int x, int y) { return shown.pixel(x, y) == qRgb(255, 255, 0); };
    EXPECT_TRUE(yellow(80, 120));
    EXPECT_TRUE(yellow(81, 120)) << "3 pixels wide";
    EXPECT_FALSE(yellow(84, 120));
    EXPECT_FALSE(yellow(200, 120)) << "no fill";
    EXPECT_TRUE(yellow(319, 120)) << "the right edge";
    EXPECT_FALSE(yellow(324, 120));
    EXPECT_TRUE(yellow(200, 1)) << "the top edge";
    EXPECT_TRUE(yellow(200, 239)) << "the bottom edge";
    EXPECT_FALSE(yellow(50, 1));
}

TEST_F(SelectionEditTest, RightClicksBuildThePolygonByTheirTiming) {
    load(numberedGrid(4, 8));
    const std::uint32_t t0 = 100000;
    // Each vertex is the cell corner nearest the click: (2, 1), (6, 1), (6, 3).
    rightClick(t0, {100, 40});
    rightClick(t0 + 600, {300, 40});
    rightClick(t0 + 1200, {300, 160});
    EXPECT_EQ(region(), (geo::CellPolygon{{2, 1}, {6, 1}, {6, 3}}));
    EXPECT_TRUE(w().selection().isClickingPolygon());
    EXPECT_TRUE(find<QPushButton>("btSetToDepth")->isEnabled()) << "usable once the region is drawn";
    EXPECT_TRUE(find<QPushButton>("btResetTerrain")->isEnabled());
    // 3-pixel marks on the vertices (at the corners), a dotted open outline, no fill yet.
    EXPECT_TRUE(isOrange(picturePixel(100 + 2, 50)));
    EXPECT_TRUE(isOrange(picturePixel(100, 50 - 2)));
    EXPECT_FALSE(isOrange(picturePixel(280, 60)));

    rightClick(t0 + 1300, {10, 190});  // within half a second: closes the ring
    EXPECT_EQ(region(), (geo::CellPolygon{{2, 1}, {6, 1}, {6, 3}, {2, 1}}));
    EXPECT_FALSE(w().selection().isClickingPolygon());
    int orange = 0, other = 0;
    for (int x = 270; x < 290; ++x) (isOrange(picturePixel(x, 60)) ? orange : other)++;
    EXPECT_GT(orange, 0) << "hatched inside";
    EXPECT_GT(other, 0) << "hatched, not filled";

    rightClick(t0 + 2000, {50, 50});
    EXPECT_EQ(region(), (geo::CellPolygon{{1, 1}})) << "a new polygon";

    // The tick wraps: the difference is taken as an unsigned 32-bit number.
    struct Wrap {
        std::uint32_t first, second;
        bool closes;
    } wraps[] = {{0xFFFFFF00u, 0x000000EFu, true}, {0xFFFFFF00u, 0x000000F4u, false}, {0xFFFFFE00u, 0xFFFFFFF3u, true}};
    for (const auto& c : wraps) {
        rightClick(c.first - 5000, {20, 20});  // a fresh polygon, long after the last click
        find<QPushButton>("btSelectAllTerrain")->click();
        rightClick(c.first, {20, 20});
        rightClick(c.second, {200, 20});
        const geo::CellPolygon expected =
            c.closes ? geo::CellPolygon{{0, 0}, {0, 0}} : geo::CellPolygon{{0, 0}, {4, 0}};
        EXPECT_EQ(region(), expected) << std::hex << c.first << " " << c.second;
        EXPECT_EQ(w().selection().isClickingPolygon(), !c.closes) << std::hex << c.first << " " << c.second;
    }

    // A left press empties the region, and the picture and the commands follow at once:
    // nothing is drawn that the commands would not take.
    rightClick(now + 5000, {100, 40});
    rightClick(now + 600, {300, 40});
    ASSERT_TRUE(isOrange(picturePixel(102, 50)));
    QTest::mouseClick(overlay(), Qt::LeftButton, {}, QPoint(200, 100));
    EXPECT_TRUE(region().empty());
    EXPECT_FALSE(isOrange(picturePixel(102, 50)));
    for (const char* name : {"btRaiseTerrain", "btLowerTerrain", "btSetToDepth", "btResetTerrain"})
        EXPECT_FALSE(find<QPushButton>(name)->isEnabled()) << name;
}

TEST_F(SelectionEditTest, RightDragSelectsARectangle) {
    load(numberedGrid(4, 8));
    // Beyond 3 pixels both ways: the dragged rectangle, filled.
    now = 100000;
    QTest::mousePress(overlay(), Qt::RightButton, {}, QPoint(60, 60));
    QTest::mouseMove(overlay(), QPoint(160, 110));
    {
        // While dragging, the overlay frames the cells from (1, 1) to (3, 2).
        const QImage shown = find<PictureColumn>("pnMiddle")->grab(depthImage()->geometry()).toImage();
        int dashes = 0;
        for (int x = 55; x < 195; ++x) dashes += isOrange(shown.pixel(x, 150));
        EXPECT_GT(dashes, 10);
    }
    QTest::mouseRelease(overlay(), Qt::RightButton, {}, QPoint(160, 110));
    EXPECT_EQ(region(), (geo::CellPolygon{{1, 1}, {1, 3}, {4, 3}, {4, 1}, {1, 1}}));
    EXPECT_FALSE(w().selection().isClickingPolygon());
    int orange = 0;
    for (int x = 70; x < 150; ++x) orange += isOrange(picturePixel(x, 85));
    EXPECT_GT(orange, 0);
    EXPECT_TRUE(isOrange(picturePixel(199, 120))) << "the border along the last column's edge";
    EXPECT_FALSE(isOrange(picturePixel(201, 120)));
    // The cells under both ends and between them.
    alterTerrain(find<QPushButton>("btRaiseTerrain"), 10);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c) {
            const float loaded = 10.0f * r + c + 1;
            const bool inside = (r == 1 || r == 2) && c >= 1 && c <= 3;
            EXPECT_EQ(value(r, c), inside ? loaded - 10 : loaded) << r << "," << c;
        }

    // A right drag along one axis only adds the vertex of its press.
    now += 5000;
    QTest::mousePress(overlay(), Qt::RightButton, {}, QPoint(60, 60));
    QTest::mouseMove(overlay(), QPoint(160, 62));
    QTest::mouseRelease(overlay(), Qt::RightButton, {}, QPoint(160, 62));
    EXPECT_EQ(region(), (geo::CellPolygon{{1, 1}}));
    EXPECT_TRUE(w().selection().isClickingPolygon());
}

TEST_F(SelectionEditTest, TerrainCommandsChangeTheCellsAndRedraw) {
    load("20,30,99999\n40,50,60\n");  // 99999 is beyond the import depth: no data
    const float nan = std::nanf("");
    auto values = [&] {
        std::vector<float> v;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c) v.push_back(value(r, c));
        return v;
    };
    auto same = [](const std::vector<float>& a, const std::vector<float>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
        return true;
    };
    const std::vector<float> loaded = values();
    auto pixel = [&](int x, int y) { return depthImage()->bitmap().pixel(x, y); };

    QTest::mouseClick(find<QPushButton>("btSelectAllTerrain"), Qt::LeftButton);
    EXPECT_EQ(region(), (geo::CellPolygon{{0, 0}, {3, 0}, {3, 2}, {0, 2}, {0, 0}}));
    EXPECT_TRUE(find<QPushButton>("btSetToDepth")->isEnabled());

    alterTerrain(find<QPushButton>("btRaiseTerrain"), 10);
    alterTerrain(find<QPushButton>("btRaiseTerrain"), 10);
    EXPECT_TRUE(same(values(), {0, 10, nan, 20, 30, 40}));
    EXPECT_EQ(pixel(0, 0), qRgb(0, 200, 0)) << "redrawn: 0 is now land at height 0";
    EXPECT_EQ(pixel(2, 0), qRgb(128, 128, 128));

    QTest::mouseClick(find<QPushButton>("btResetTerrain"), Qt::LeftButton);
    EXPECT_TRUE(same(values(), loaded)) << "every cell reads its loaded value again";
    alterTerrain(find<QPushButton>("btLowerTerrain"), 1);
    EXPECT_TRUE(same(values(), {21, 31, nan, 41, 51, 61}));
    alterTerrain(find<QPushButton>("btRaiseTerrain"), 100);
    EXPECT_TRUE(same(values(), {-79, -69, nan, -59, -49, -39})) << "Raise after Lower raises again";

    find<QLineEdit>("edHeight")->setText("7");
    QTest::mouseClick(find<QPushButton>("btSetToDepth"), Qt::LeftButton);
    EXPECT_TRUE(same(values(), {7, 7, nan, 7, 7, 7}));
    EXPECT_EQ(pixel(1, 1), qRgb(0, 0, 50)) << "redrawn: the one depth is the greatest";
    find<QLineEdit>("edHeight")->setText("abc");
    QTest::mouseClick(find<QPushButton>("btSetToDepth"), Qt::LeftButton);
    EXPECT_EQ(prompt.informations(), QStringList{"Enter a valid depth in the box"});
    EXPECT_TRUE(same(values(), {7, 7, nan, 7, 7, 7}));

    // Reversing heights and depths negates the loaded values and keeps the edits.
    QTest::mouseClick(find<QPushButton>("btResetTerrain"), Qt::LeftButton);
    alterTerrain(find<QPushButton>("btRaiseTerrain"), 10);
    chooseFromMenuBar(find<QMenuBar>("MainMenu1"), find<QMenu>("Tools1"), find<QAction>("miReverseHeightsDepths"));
    EXPECT_EQ(value(0, 0), -30.0f);
    EXPECT_EQ(w().dataSet().grid.matrix.at(0, 0), (geo::EditCell{-20, -10}));
    EXPECT_TRUE(find<QPushButton>("btSetToDepth")->isEnabled()) << "the region stays, drawn, and its commands with it";
    translate("btReverseZ");
    EXPECT_EQ(value(0, 0), 10.0f);
}

TEST_F(SelectionEditTest, MirrorAndRotateMoveCellsWithTheirEditsAndTheSelectionWithThem) {
    load(numberedGrid(3, 5));  // 400 x 240 pixels, 80 a cell
    // The range first: a left press clears the edit region.
    leftDrag({90, 90}, {170, 170});
    ASSERT_EQ(rangeEdits(), QStringList({"1", "2", "1", "2"}));
    now = 100000;
    QTest::mousePress(overlay(), Qt::RightButton, {}, QPoint(2, 2));
    QTest::mouseMove(overlay(), QPoint(60, 60));
    QTest::mouseRelease(overlay(), Qt::RightButton, {}, QPoint(60, 60));
    ASSERT_EQ(regionCells(), (std::vector<geo::CellRun>{{0, 0, 0}}));
    alterTerrain(find<QPushButton>("btRaiseTerrain"), 10);  // the region holds cell (0, 0) only
    ASSERT_EQ(value(0, 0), -9.0f);
    ASSERT_EQ(value(0, 1), 2.0f);

    struct Step {
        const char* item;
        int rows, cols;
        int editedRow, editedCol;  // where cell (0, 0) with its edit went
        QStringList range;         // where the range's cells went
    } steps[] = {
        {"btReverseEW", 3, 5, 0, 4, {"2", "3", "1", "2"}},
        {"btReverseNS", 3, 5, 2, 4, {"2", "3", "0", "1"}},
        {"btRotateRight", 5, 3, 4, 0, {"1", "2", "2", "3"}},
    };
    for (const auto& s : steps) {
        const QImage before = depthImage()->bitmap().copy();
        translate(s.item);
        ASSERT_EQ(w().dataSet().grid.matrix.rows(), s.rows) << s.item;
        ASSERT_EQ(w().dataSet().grid.matrix.cols(), s.cols) << s.item;
        EXPECT_EQ(w().dataSet().grid.matrix.at(s.editedRow, s.editedCol), (geo::EditCell{1, -10})) << s.item;
        // The region stays on the terrain it was drawn on, drawn, and its commands with it.
        EXPECT_EQ(regionCells(), (std::vector<geo::CellRun>{{s.editedRow, s.editedCol, s.editedCol}})) << s.item;
        EXPECT_TRUE(find<QPushButton>("btSetToDepth")->isEnabled()) << s.item;
        EXPECT_EQ(rangeEdits(), s.range) << s.item;
        const QImage after = depthImage()->bitmap();
        ASSERT_EQ(after.size(), QSize(s.cols, s.rows)) << "redrawn";
        if (std::string(s.item) == "btReverseEW") {
            for (int x = 0; x < 5; ++x) EXPECT_EQ(after.pixel(x, 1), before.pixel(4 - x, 1));
        }
    }
    EXPECT_EQ(w().exportRange(), (geo::CellRange{1, 2, 2, 3}));
    // Lower takes the cell the picture shows the region on.
    alterTerrain(find<QPushButton>("btLowerTerrain"), 10);
    EXPECT_EQ(w().dataSet().grid.matrix.at(4, 0), (geo::EditCell{1, 0}));
    const geo::PictureMapping m = w().view().mapping();
    const int y = (m.rowEdge(4) + m.rowEdge(5)) / 2;
    EXPECT_TRUE(isOrange(picturePixel(m.columnEdge(0), y))) << "drawn along the cell it takes";
    EXPECT_TRUE(isOrange(picturePixel(m.columnEdge(1) - 1, y)));
    EXPECT_FALSE(isOrange(picturePixel(m.columnEdge(1) + 3, y)));
}

}  // namespace
}  // namespace geoui::test
