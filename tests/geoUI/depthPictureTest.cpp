// The depth picture presenter on its own: the window's controls built on a bare main
// window, with a grid and a selection of the test's own, no program around them.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QTest>

#include <cmath>

#include "depthPicture.h"
#include "depthViews.h"
#include "editableGrid.h"
#include "mainWindowWidgets.h"
#include "dataSet.h"
#include "selectionController.h"
#include "viewNavigator.h"

namespace geoui::test {
namespace {

// Drives the depth picture presenter directly and checks what reaches the screen. The fixture
// builds the controls on a shown window and shares one grid between the navigator and the
// presenter; a test fills that grid, calls redraw, then reads the bitmap, the scale labels or
// single pixels. Mouse gestures go through the selection controller, whose resulting region is
// handed to the presenter by the test itself. Region outlines are recognised by one exact colour,
// so a blended pixel does not count.
bool isOrange(QRgb p) { return qRed(p) == 255 && qGreen(p) == 165 && qBlue(p) == 0; }

class DepthPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(1190, 855);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        ui.depthImage->show();
    }
    // Rows x columns, every cell `value`.
    void setGrid(int rows, int columns, float value) {
        data.grid.matrix = geo::EditCellMatrix(rows, columns, {value, 0});
    }
    QStringList labelTexts() const {
        QStringList texts;
        for (const QLabel* l : picture.scaleLabels()) texts << l->text();
        return texts;
    }

    // Declaration order matters: ui is built on host, the navigator takes ui and the grid, and the
    // presenter takes all four before it.
    QMainWindow host;
    MainWindowWidgets ui = buildMainWindowWidgets(host);
    geo::DataSet data;
    SelectionController selection;
    ViewNavigator navigator{ui, data.grid};
    DepthPicturePresenter picture{ui, data, selection, navigator};
};

TEST_F(DepthPictureTest, AGridWithoutDataKeepsThePictureAndScaleOnScreen) {
    setGrid(2, 3, 10);
    // One differing cell gives the scale two ends, 10 and -5; the lower one is expected as "5 m",
    // without a sign.
    data.grid.matrix.at(1, 2) = {-5, 0};
    picture.redraw(std::nullopt);
    ASSERT_EQ(ui.depthImage->bitmap().size(), QSize(3, 2));
    const QImage shown = ui.depthImage->bitmap().copy();
    const QStringList labels = labelTexts();
    ASSERT_GE(labels.size(), 2);
    EXPECT_EQ(labels.front(), "10 m");
    EXPECT_EQ(labels.back(), "5 m");

    struct Case {
        const char* name;
        int rows, columns;
    } cases[] = {{"only cells without data", 4, 4}, {"no rows", 0, 0}};
    // The cases run on the same presenter, so the second also shows that the first left nothing
    // changed.
    for (const auto& c : cases) {
        setGrid(c.rows, c.columns, std::nanf(""));
        picture.redraw(std::nullopt);
        EXPECT_EQ(ui.depthImage->bitmap(), shown) << c.name;
        EXPECT_EQ(labelTexts(), labels) << c.name;
        EXPECT_EQ(ui.overlay->geometry(), ui.depthImage->geometry()) << c.name;
    }
}

TEST_F(DepthPictureTest, TheEditRegionIsDrawnAlongItsCellsWhileItExists) {
    setGrid(4, 8, 100);
    picture.redraw(std::nullopt);
    auto orange = [&](int x, int y) { return isOrange(ui.depthImage->picture().pixel(x, y)); };
    // A right drag over cells (0..1, 0..1).
    geo::PictureMapping map = picture.mapping();
    // One cell's width serves for x and y alike: the drag runs from the middle of cell (0, 0) to
    // the middle of cell (1, 1).
    const int cell = map.columnEdge(1);
    selection.press(Qt::RightButton, {cell / 2, cell / 2}, map);
    picture.showRegion(selection.release(Qt::RightButton, {cell + cell / 2, cell + cell / 2}, map).region);
    EXPECT_TRUE(orange(map.columnEdge(2) - 1, cell)) << "the right edge of column 1";
    EXPECT_FALSE(orange(map.columnEdge(2) + 1, cell)) << "column 2 is not taken";
    EXPECT_TRUE(orange(cell, map.rowEdge(2) - 1)) << "the bottom edge of row 1";

    // Drawn again on a picture of another size, and after a redraw of the grid.
    ui.pictureColumn->resize(ui.pictureColumn->width() - 100, ui.pictureColumn->height());
    map = picture.mapping();
    // Shows that the picture really shrank, as cell still holds the old width; the probes below
    // use the new edges.
    ASSERT_LT(map.columnEdge(2), 2 * cell);
    EXPECT_TRUE(orange(map.columnEdge(2) - 1, cell / 2));
    picture.redraw(std::nullopt);
    EXPECT_TRUE(orange(map.columnEdge(2) - 1, cell / 2));

    // Gone with the region.
    picture.showRegion(selection.press(Qt::LeftButton, {5, 5}, picture.mapping()).region);
    EXPECT_FALSE(orange(map.columnEdge(2) - 1, cell / 2));
}

}  // namespace
}  // namespace geoui::test
