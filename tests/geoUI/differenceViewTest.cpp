// What the edits amount to, as a user sees it: the edit region's volumes on the status bar
// after each edit, the difference picture switched on and off from the View menu, and
// Tools > "Compare with file..." with a file on the same cells and files on other cells.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <cstdint>

#include "differenceImage.h"
#include "guiFixture.h"

namespace geoui::test {
namespace {

// 4 columns by 3 rows of 2 m cells (4 m2 each), 10 m deep, no data in column 2 of row 2.
constexpr const char* kHeader = "ncols 4\nnrows 3\nxllcorner 1000\nyllcorner 2000\ncellsize 2\nNODATA_value -9999\n";
constexpr const char* kRows = "10 10 10 10\n10 10 10 10\n10 10 -9999 10\n";

QRgb rgbOf(geo::Colour c) { return qRgb(geo::redOf(c), geo::greenOf(c), geo::blueOf(c)); }

class DifferenceViewTest : public ShownWindowTest {
protected:
    void SetUp() override {
        ShownWindowTest::SetUp();
        w().setMillisecondClock([this] { return now; });
        openRaster(writeFile("grid.asc", std::string(kHeader) + kRows));
        ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
        prompt.clear();
        layOutMiddleColumn(400, 900);  // 100 pixels a cell
    }

    QString volumes() { return find<QLabel>("lbStatusVolumes")->text(); }
    // The picture's pixel of a cell, without the region drawn over it.
    QRgb cellPixel(int column, int row) { return depthImage()->bitmap().pixel(column, row); }
    void rightClick(QPoint at) {
        now += 600;
        QTest::mouseClick(overlay(), Qt::RightButton, {}, at);
    }
    // Picks an amount from the Raise or Lower pop-up menu.
    void alterTerrain(const char* button, int metres) {
        QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton);
        auto* menu = find<QMenu>("puAlterTerrain");
        clickMenuItem(menu, menu->findChild<QAction*>(QStringLiteral("miAlter%1").arg(metres)));
    }
    QAction* differenceView() { return find<QAction>("miDifferenceView"); }
    // Answers the file dialog with a file of that text and chooses Tools > Compare with file.
    void compareWith(const QString& name, const std::string& text) {
        prompt.fileAnswers.push_back(writeFile(name, text));
        find<QAction>("miCompareWithFile")->trigger();
    }

    std::uint32_t now = 100000;
};

TEST_F(DifferenceViewTest, StatusBarVolumesFollowTheRegionAndEachEdit) {
    EXPECT_EQ(volumes(), "") << "no region";
    // The 2 x 2 cells of the north-west corner, clicked corner by corner and closed.
    for (QPoint corner : {QPoint(1, 1), QPoint(200, 1), QPoint(200, 200), QPoint(1, 200)}) rightClick(corner);
    now += 100;
    QTest::mouseClick(overlay(), Qt::RightButton, {}, QPoint(5, 5));
    ASSERT_EQ(w().selection().editRegion().size(), 5u);
    EXPECT_EQ(volumes(), QStringLiteral("Cut 0 units³, fill 0 units³, net 0 units³"));

    struct Step {
        const char* what;
        std::function<void()> act;
        const char* volumes;
    } steps[] = {
        // 4 cells 10 m deeper: 4 x 4 m2 x 10 m removed.
        {"lower the region by 10 m", [&] { alterTerrain("btLowerTerrain", 10); }, "Cut 160 units³, fill 0 units³, net 160 units³"},
        {"the whole grid as region", [&] { find<QPushButton>("btSelectAllTerrain")->click(); },
         "Cut 160 units³, fill 0 units³, net 160 units³"},
        // Now 9 m deeper there, and the other 7 cells with data 1 m shallower.
        {"raise the grid by 1 m", [&] { alterTerrain("btRaiseTerrain", 1); }, "Cut 144 units³, fill 28.0 units³, net 116 units³"},
        {"undo the raise", [&] { find<QAction>("miUndo")->trigger(); }, "Cut 160 units³, fill 0 units³, net 160 units³"},
        {"redo it", [&] { find<QAction>("miRedo")->trigger(); }, "Cut 144 units³, fill 28.0 units³, net 116 units³"},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(volumes(), QString::fromUtf8(s.volumes)) << s.what;
    }

    // The difference picture: blue where the grid is deeper, towards red where it is
    // shallower, grey without data; its scale in place of the depth scale.
    const QRgb depthColour = cellPixel(0, 0);
    const QString depthLabel = scaleLabels().front()->text();
    differenceView()->trigger();
    EXPECT_TRUE(differenceView()->isChecked());
    EXPECT_EQ(cellPixel(0, 0), rgbOf(geo::kCutColour));
    EXPECT_EQ(cellPixel(3, 0), rgbOf(geo::differenceColour(-1, 9)));
    EXPECT_EQ(cellPixel(2, 2), rgbOf(geo::kNoDataColour));
    EXPECT_EQ(scaleLabels().front()->text(), "9.0 m");
    EXPECT_EQ(scaleLabels()[scaleLabels().size() / 2]->text(), "0.0 m");
    EXPECT_TRUE(find<QLabel>("lbDifferenceScale")->text().startsWith("Blue: deeper"));
    differenceView()->trigger();
    EXPECT_FALSE(differenceView()->isChecked());
    EXPECT_EQ(cellPixel(0, 0), depthColour) << "the depths again";
    EXPECT_EQ(scaleLabels().front()->text(), depthLabel);
    EXPECT_EQ(w().findChild<QLabel*>(QStringLiteral("lbDifferenceScale")), nullptr);

    // While it is on, an edit shows at once in the difference, and in the volumes.
    differenceView()->trigger();
    find<QPushButton>("btResetTerrain")->click();
    EXPECT_EQ(cellPixel(0, 0), rgbOf(geo::kNoChangeColour));
    EXPECT_EQ(volumes(), QStringLiteral("Cut 0 units³, fill 0 units³, net 0 units³"));
    alterTerrain("btLowerTerrain", 10);
    EXPECT_EQ(cellPixel(3, 0), rgbOf(geo::kCutColour));
    EXPECT_EQ(volumes(), QStringLiteral("Cut 440 units³, fill 0 units³, net 440 units³"));
    EXPECT_TRUE(prompt.calls.empty()) << prompt.errors().join('|').toStdString();
}

TEST_F(DifferenceViewTest, AfterASaveTheEditsSinceTheSaveAreMeasured) {
    find<QPushButton>("btSelectAllTerrain")->click();
    alterTerrain("btLowerTerrain", 10);
    prompt.fileAnswers.push_back(work.filePath("saved.asc"));
    find<QAction>("miSaveAs")->trigger();
    ASSERT_FALSE(w().isWindowModified()) << prompt.errors().join('|').toStdString();
    EXPECT_EQ(volumes(), QStringLiteral("Cut 0 units³, fill 0 units³, net 0 units³")) << "nothing since the save";
    differenceView()->trigger();
    EXPECT_EQ(cellPixel(0, 0), rgbOf(geo::kNoChangeColour));
    alterTerrain("btRaiseTerrain", 1);  // 11 cells with data, 4 m2 each
    EXPECT_EQ(volumes(), QStringLiteral("Cut 0 units³, fill 44.0 units³, net -44.0 units³"));
    // Off and on keeps the saved grid as the reference; undoing past the save measures back to it.
    differenceView()->trigger();
    differenceView()->trigger();
    EXPECT_EQ(volumes(), QStringLiteral("Cut 0 units³, fill 44.0 units³, net -44.0 units³"));
    find<QAction>("miUndo")->trigger();
    find<QAction>("miUndo")->trigger();
    EXPECT_EQ(volumes(), QStringLiteral("Cut 0 units³, fill 440 units³, net -440 units³"));
    // A rotation moves the cells under it: the loaded values, which move along, again.
    find<QAction>("miRedo")->trigger();
    find<QAction>("btRotateRight")->trigger();
    find<QPushButton>("btSelectAllTerrain")->click();
    EXPECT_EQ(volumes(), QStringLiteral("Cut 440 units³, fill 0 units³, net 440 units³"));
    EXPECT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
}

TEST_F(DifferenceViewTest, CompareWithAFileOnTheSameCells) {
    // The file 2 m deeper in row 0, with no data in its last cell: the grid on screen is
    // 2 m shallower there (fill) over 3 cells of 4 m2.
    compareWith("survey.asc", std::string(kHeader) + "12 12 12 -9999\n10 10 10 10\n10 10 -9999 10\n");
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    ASSERT_EQ(prompt.informations().size(), 1);
    const QString report = prompt.informations().front();
    for (const char* line :
         {"Compared with survey.asc", "Cut: 0 units³ over 0 units², 0 cells", "Fill: 24.0 units³ over 12.0 units², 3 cells",
          "Net: -24.0 units³", "Cells: 10 compared, 2 left out for no data",
          "Cell areas: dx × dy in the grid's own units: it has no coordinate system"})
        EXPECT_TRUE(report.contains(QString::fromUtf8(line))) << line << " in " << report.toStdString();
    EXPECT_TRUE(differenceView()->isChecked());
    EXPECT_EQ(cellPixel(0, 0), rgbOf(geo::kFillColour));
    EXPECT_EQ(cellPixel(0, 1), rgbOf(geo::kNoChangeColour));
    EXPECT_EQ(cellPixel(3, 0), rgbOf(geo::kNoDataColour));
    EXPECT_EQ(w().dataSet().grid.matrix.at(0, 0).val(), 10.0f) << "the grid on screen stays as it was";
    // The region's volumes are measured against the file too; switched off, the view ends
    // the comparison.
    find<QPushButton>("btSelectAllTerrain")->click();
    EXPECT_EQ(volumes(), QStringLiteral("Cut 0 units³, fill 24.0 units³, net -24.0 units³"));
    differenceView()->trigger();
    EXPECT_FALSE(w().difference().hasReferenceGrid());
    EXPECT_EQ(volumes(), QStringLiteral("Cut 0 units³, fill 0 units³, net 0 units³"));
}

TEST_F(DifferenceViewTest, CompareRefusesAFileOnOtherCellsOrUnreadable) {
    const struct Case {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"fewer rows", "ncols 4\nnrows 2\nxllcorner 1000\nyllcorner 2000\ncellsize 2\n10 10 10 10\n10 10 10 10\n",
         "The grids differ in size: 4 × 3 cells and 4 × 2 cells"},
        {"other steps", "ncols 4\nnrows 3\nxllcorner 1000\nyllcorner 2000\ncellsize 2.5\n" + std::string(kRows),
         "The grids differ in cell steps: dx 2, dy 2 and dx 2.5, dy 2.5"},
        {"moved", "ncols 4\nnrows 3\nxllcorner 1001\nyllcorner 2000\ncellsize 2\n" + std::string(kRows),
         "The grids differ in position: easting 1000, northing 2000 and easting 1001, northing 2000"},
        {"no header", std::string(kRows), "The grids differ in position: the first has an ESRI header"},
        {"not a number", std::string(kHeader) + "10 10 10 10\n10 ten 10 10\n10 10 10 10\n",
         "'ten' at line 8, column 4 is not a valid floating point value"},
    };
    const QRgb depthColour = cellPixel(0, 0);
    for (const Case& c : cases) {
        prompt.clear();
        compareWith("other.asc", c.text);
        ASSERT_EQ(prompt.errors().size(), 1) << c.what;
        EXPECT_TRUE(prompt.errors().front().startsWith(QString::fromUtf8(c.message)))
            << c.what << ": " << prompt.errors().front().toStdString();
        EXPECT_FALSE(differenceView()->isChecked()) << c.what;
        EXPECT_EQ(cellPixel(0, 0), depthColour) << c.what;
        EXPECT_EQ(w().dataSet().grid.matrix.rows(), 3) << c.what;
    }
}

}  // namespace
}  // namespace geoui::test
