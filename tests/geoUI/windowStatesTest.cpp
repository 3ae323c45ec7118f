// What the window shows agrees with the data set and with what the commands take: the
// read-out after a grid is replaced or edited, Enter in the edit boxes, and a refused
// raster load after a vector import (vectorImportTest has the dialog's own).

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sstream>

#include "depthViews.h"
#include "guiFixture.h"
#include "mainWindow.h"

namespace geoui::test {
namespace {

// rows x columns, every cell `value`.
std::string flatGrid(int rows, int columns, int value) {
    std::ostringstream s;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) s << (c ? "," : "") << value;
        s << "\n";
    }
    return s.str();
}

class WindowStatesTest : public ShownWindowTest {
protected:
    void load(const std::string& text, const char* name = "grid.csv") {
        prompt.clear();
        openRaster(writeFile(name, text));
        ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
        prompt.clear();
    }
    QString readout() { return find<QLabel>("lbMousePosDepth")->text(); }
    QStringList rangeEdits() {
        return {find<QLineEdit>("edSubx0")->text(), find<QLineEdit>("edSubx1")->text(),
                find<QLineEdit>("edSuby0")->text(), find<QLineEdit>("edSuby1")->text()};
    }
};

TEST_F(WindowStatesTest, ReadOutDescribesTheGridOnScreen) {
    load(flatGrid(4, 8, 10), "ten.csv");
    QTest::mouseMove(overlay(), {20, 20});
    ASSERT_EQ(readout(), "Depth at cursor: 10 m");

    // Another grid under the still pointer: its value at once, not the last grid's.
    prompt.fileAnswers = {writeFile("twenty.csv", flatGrid(4, 8, 20))};
    QTest::keyClick(&w(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(readout(), "Depth at cursor: 20 m");
    EXPECT_EQ(find<QLabel>("lbStatusDepth")->text(), "Depth at cursor: 20 m");
    // An edit under it too.
    find<QPushButton>("btSelectAllTerrain")->click();
    find<QLineEdit>("edHeight")->setFocus();
    find<QLineEdit>("edHeight")->setText("30");
    QTest::keyClick(find<QLineEdit>("edHeight"), Qt::Key_Return);
    EXPECT_EQ(readout(), "Depth at cursor: 30 m");

    // With the pointer gone from the picture, a new grid leaves no line about the old one.
    QTest::mouseMove(find<QPushButton>("btOpenFile"));
    prompt.saveChoices = {SaveChoice::discard};  // the edit above is not kept
    load(flatGrid(4, 8, 40), "forty.csv");
    EXPECT_EQ(readout(), " ");
    EXPECT_TRUE(find<QLabel>("lbStatusDepth")->text().isEmpty());
    EXPECT_TRUE(find<QLabel>("lbStatusCell")->text().isEmpty());
}

TEST_F(WindowStatesTest, EnterActsOnTheEditBoxItIsTypedIn) {
    load(flatGrid(4, 8, 10));
    // Set depth: Enter in its box sets the depth (it used to open the vector import).
    find<QPushButton>("btSelectAllTerrain")->click();
    find<QLineEdit>("edHeight")->setFocus();
    find<QLineEdit>("edHeight")->setText("7");
    QTest::keyClick(find<QLineEdit>("edHeight"), Qt::Key_Return);
    EXPECT_EQ(w().dataSet().grid.matrix.at(3, 7).val(), 7.0f);
    EXPECT_TRUE(prompt.calls.empty()) << "no dialog";
    find<QLineEdit>("edHeight")->setText("deep");
    QTest::keyClick(find<QLineEdit>("edHeight"), Qt::Key_Enter);
    EXPECT_EQ(prompt.informations(), QStringList{"Enter a valid depth in the box"});
    prompt.clear();

    // The range edits: Enter makes what is typed the range the frame shows.
    auto* firstColumn = find<QLineEdit>("edSubx0");
    firstColumn->setFocus();
    firstColumn->setText("2");
    QTest::keyClick(firstColumn, Qt::Key_Return);
    EXPECT_EQ(w().exportRange(), (geo::CellRange{2, 7, 0, 3}));
    EXPECT_TRUE(prompt.calls.empty());
    // A range the export would refuse is refused here too, with the export's message.
    auto* lastRow = find<QLineEdit>("edSuby1");
    lastRow->setFocus();
    lastRow->setText("4");
    QTest::keyClick(lastRow, Qt::Key_Return);
    EXPECT_EQ(prompt.informations(), QStringList{"Check y data subset range"});
    EXPECT_EQ(w().exportRange(), (geo::CellRange{2, 7, 0, 3}));
}

}  // namespace
}  // namespace geoui::test
