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
#include "selectionController.h"

namespace geoui::test {
namespace {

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
    void setGrid(int rows, int columns, float value) { grid.matrix = geo::EditCellMatrix(rows, columns, {value, 0}); }
    QStringList labelTexts() const {
        QStringList texts;
        for (const QLabel* l : picture.scaleLabels()) texts << l->text();
        return texts;
    }

    QMainWindow host;
    MainWindowWidgets ui = buildMainWindowWidgets(host);
    geo::EditableGrid grid;
    SelectionController selection;
    DepthPicturePresenter picture{ui, grid, selection};
};

TEST_F(DepthPictureTest, AGridWithoutDataKeepsThePictureAndScaleOnScreen) {
    setGrid(2, 3, 10);
    grid.matrix.at(1, 2) = {-5, 0};
    picture.redraw(std::nullopt);
    ASSERT_EQ(ui.depthImage->bitmap().size(), QSize(3, 2));
    const QImage shown = ui.depthImage->bitmap().copy();
    const QStringList labels = labelTexts();
    ASSERT_EQ(labels.size(), 6);
    EXPECT_EQ(labels.front(), "10 m");
    EXPECT_EQ(labels.back(), "5 m");

    struct Case {
        const char* name;
        int rows, columns;
    } cases[] = {{"only cells without data", 4, 4}, {"no rows", 0, 0}};
    for (const auto& c : cases) {
        setGrid(c.rows, c.columns, std::nanf(""));
        picture.redraw(std::nullopt);
        EXPECT_EQ(ui.depthImage->bitmap(), shown) << c.name;
        EXPECT_EQ(labelTexts(), labels) << c.name;
        EXPECT_EQ(ui.overlay->geometry(), ui.depthImage->geometry()) << c.name;
    }
}

TEST_F(DepthPictureTest, TheEditRegionLastsUntilTheNextRedrawAlsoWhenStretchedAnew) {
    setGrid(4, 8, 100);
    picture.redraw(std::nullopt);
    selection.selectWholeView(QSize(40, 40));  // a square in the top-left corner
    picture.redraw(kRegionClosed);
    EXPECT_TRUE(picture.editRegionDrawn());
    EXPECT_TRUE(isOrange(ui.depthImage->picture().pixel(40, 20))) << "the outline";

    // A new size stretches the picture anew; the region is drawn into it again.
    ui.pictureColumn->resize(ui.pictureColumn->width() - 100, ui.pictureColumn->height());
    EXPECT_TRUE(isOrange(ui.depthImage->picture().pixel(40, 20)));

    picture.redraw(std::nullopt);
    EXPECT_FALSE(picture.editRegionDrawn());
    EXPECT_FALSE(isOrange(ui.depthImage->picture().pixel(40, 20)));
}

}  // namespace
}  // namespace geoui::test
