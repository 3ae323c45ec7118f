// A survey as a new user looks at it: colours stretched to the data (View > Colour range
// and Palette), a scale whose labels differ, cells drawn at their true shape with the
// header panel's steps and extent, isobaths over the picture, read-outs that describe
// only what is under the pointer at any window size, and Ctrl+Z that undoes the edit a
// box applied.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <set>
#include <sstream>

#include "depthViews.h"
#include "guiFixture.h"
#include "mainWindow.h"

namespace geoui::test {
namespace {

// An ESRI grid of rows x columns, steps dx and dy, between 51 and 53 m: a slope west to
// east with a mound in the middle (the shape of a real 2 m multibeam survey).
std::string survey(int rows, int columns, double dx, double dy) {
    std::ostringstream s;
    s << "ncols " << columns << "\nnrows " << rows << "\nxllcorner 500000\nyllcorner 5800000\n";
    if (dx == dy)
        s << "cellsize " << dx << "\n";
    else
        s << "dx " << dx << "\ndy " << dy << "\n";
    s << "NODATA_value -9999\n";
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int dr = r - rows / 2, dc = c - columns / 2;
            const double mound = dr * dr + dc * dc < rows * rows / 9 ? 0.4 : 0.0;
            s << (c ? " " : "") << 51.0 + 2.0 * c / (columns - 1) - mound;
        }
        s << "\n";
    }
    return s.str();
}

std::size_t distinctColours(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    return colours.size();
}

class SurveyViewTest : public PictureTest {
protected:
    QString readout() { return find<QLabel>("lbMousePosDepth")->text(); }
    QStringList labelTexts() {
        QStringList texts;
        for (QLabel* l : scaleLabels()) texts << l->text();
        return texts;
    }
    void moveTo(QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), overlay()->mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(overlay(), &move);
    }
};

TEST_F(SurveyViewTest, ColoursFollowTheDataAndTheScaleSaysWhere) {
    load(survey(30, 40, 2, 2));
    const std::size_t standard = distinctColours(depthImage()->bitmap());
    EXPECT_LE(standard, 12u) << "the standard colours hardly move over 2 m";

    find<QAction>("miRangeData")->trigger();
    EXPECT_TRUE(find<QAction>("miRangeData")->isChecked());
    EXPECT_GT(distinctColours(depthImage()->bitmap()), 40u);
    // Round labels, none twice: 53, 52.5, 52, 51.5, 51 (in the regional format).
    const QStringList labels = labelTexts();
    ASSERT_GE(labels.size(), 3);
    EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size()) << labels.join('|').toStdString();
    EXPECT_EQ(labels.front(), "53 m");

    // Every palette keeps the stretch, the shaded relief too.
    find<QAction>("miShadedRelief")->trigger();
    for (const char* palette : {"miPaletteOcean", "miPaletteTopoBathy", "miPaletteGrey", "miPaletteSpecified"}) {
        find<QAction>(palette)->trigger();
        EXPECT_TRUE(find<QAction>(palette)->isChecked());
        EXPECT_GT(distinctColours(depthImage()->bitmap()), 40u) << palette;
    }
    find<QAction>("miShadedRelief")->trigger();

    // A typed range, checked as typed; a wrong one is refused and changes nothing.
    prompt.textAnswers = {"51.5,52.5"};
    find<QAction>("miRangeTyped")->trigger();
    EXPECT_TRUE(find<QAction>("miRangeTyped")->isChecked());
    EXPECT_EQ(labelTexts().front(), "52.5 m");
    prompt.textAnswers = {"52,51"};
    find<QAction>("miRangeTyped")->trigger();
    ASSERT_EQ(prompt.errors().size(), 1);
    EXPECT_TRUE(find<QAction>("miRangeTyped")->isChecked());
    EXPECT_EQ(labelTexts().front(), "52.5 m");
    EXPECT_EQ(w().viewSettings().colours.range, (geo::ColourRange{geo::ColourRangeKind::fixed, 51.5, 52.5}));

    // The range of the cells in view: the west end of the slope is shallower.
    find<QAction>("miRangeView")->trigger();
    const QString whole = labelTexts().front();
    for (int i = 0; i < 3; ++i) {
        QWheelEvent wheel(QPointF(5, 100), overlay()->mapToGlobal(QPointF(5, 100)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(overlay(), &wheel);
    }
    ASSERT_FALSE(w().view().isFitted());
    // Once the view rests.
    QTRY_VERIFY_WITH_TIMEOUT(labelTexts().front() != whole, 2000);
    EXPECT_GT(distinctColours(depthImage()->picture()), 10u) << "the cells in view span the colours";
}

TEST_F(SurveyViewTest, CellsAreDrawnDxWideAndDyHighAndThePanelSaysSo) {
    // 40 x 10 cells of 2 x 4 m: 80 x 40 m on the ground, 400 x 200 pixels (not 400 x 100).
    load(survey(10, 40, 2, 4));
    EXPECT_EQ(depthImage()->size(), QSize(400, 200));
    const geo::ViewTransform t = w().view().mapping().transform();
    EXPECT_DOUBLE_EQ(t.cellHeight / t.cellWidth, 2.0);
    EXPECT_EQ(find<QLabel>("lbCellsize")->text(), "dx: 2 m  dy: 4 m");
    EXPECT_EQ(find<QLabel>("lbFarCorner")->text(), "Far corner: 500080 m E, 5800040 m N");
    EXPECT_EQ(find<QLabel>("lbExtent")->text(), "Extent: 80 m x 40 m");
    // Zoomed, still twice as high as wide.
    find<QAction>("miZoomIn")->trigger();
    const geo::ViewTransform z = w().view().mapping().transform();
    EXPECT_DOUBLE_EQ(z.cellHeight / z.cellWidth, 2.0);

    load(survey(10, 40, 2, 2));
    EXPECT_EQ(depthImage()->size(), QSize(400, 100));
    EXPECT_EQ(find<QLabel>("lbCellsize")->text(), "Cell size: 2 m");
}

TEST_F(SurveyViewTest, IsobathsShowEditsAtOnce) {
    load(survey(30, 40, 2, 2));
    prompt.textAnswers = {"0.5"};
    find<QAction>("miIsobathOptions")->trigger();
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    EXPECT_TRUE(find<QAction>("miIsobaths")->isChecked());
    const QImage before = overlay()->grab().toImage();
    auto darkPixels = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 100 && qGray(image.pixel(x, y)) < 60;
        return n;
    };
    const int lines = darkPixels(before);
    EXPECT_GT(lines, 100) << "lines across the slope";
    // Set the whole grid to 52.2 m: no line crosses a flat grid.
    find<QPushButton>("btSelectAllTerrain")->click();
    find<QLineEdit>("edHeight")->setText("52.2");
    find<QPushButton>("btSetToDepth")->click();
    EXPECT_LT(darkPixels(overlay()->grab().toImage()), lines / 10);

    // Listed depths; nonsense is refused.
    prompt.textAnswers = {"51.5,52.5", "deep"};
    find<QAction>("miIsobathOptions")->trigger();
    find<QAction>("miIsobathOptions")->trigger();
    EXPECT_EQ(prompt.errors().size(), 1);
}

TEST_F(SurveyViewTest, ReadOutsDescribeOnlyWhatIsUnderThePointer) {
    load(survey(30, 40, 2, 2));
    moveTo({100, 50});
    ASSERT_TRUE(readout().contains("Depth at cursor")) << readout().toStdString();
    ASSERT_FALSE(find<QLabel>("lbStatusCell")->text().isEmpty());
    // The pointer leaves the picture: nothing is described any more.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(overlay(), &leave);
    EXPECT_EQ(readout().trimmed(), "");
    EXPECT_EQ(find<QLabel>("lbStatusCell")->text(), "");
    EXPECT_EQ(find<QLabel>("lbStatusDepth")->text(), "");

    // A pointer left at the far edge, then the picture made smaller: the position is no
    // longer over the picture and describes nothing.
    moveTo({390, 140});
    ASSERT_TRUE(readout().contains("Depth at cursor"));
    layOutMiddleColumn(300, 900);
    EXPECT_EQ(readout().trimmed(), "");
}

TEST_F(SurveyViewTest, NothingIsCutOffUnseenAtSevenHundredByFiveHundred) {
    load(survey(30, 40, 2, 2));
    w().resize(700, 500);
    QApplication::processEvents();
    moveTo({60, 30});
    find<QPushButton>("btSelectAllTerrain")->click();
    QApplication::processEvents();
    QStatusBar* bar = w().statusBar();
    for (const char* name : {"lbMousePosDepth", "lbStatusCell", "lbStatusPosition", "lbStatusLatLong", "lbStatusDepth",
                             "lbStatusZoom", "lbStatusVolumes"}) {
        auto* label = find<ElidingLabel>(name);
        if (label->text().trimmed().isEmpty()) continue;
        label->repaint();
        const bool fits = label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
        EXPECT_TRUE(fits || label->toolTip().contains(label->text())) << name << ": " << label->text().toStdString();
        if (label->parentWidget() == bar) {
            EXPECT_TRUE(bar->rect().contains(label->geometry())) << name << " lies outside the status bar";
        }
    }
}

TEST_F(SurveyViewTest, CtrlZAfterEnterInTheDepthBoxUndoesTheEdit) {
    load(survey(10, 40, 2, 2));
    const float before = value(3, 7);
    find<QPushButton>("btSelectAllTerrain")->click();
    QApplication::setActiveWindow(&w());
    auto* depth = find<QLineEdit>("edHeight");
    depth->setFocus();
    depth->selectAll();
    QTest::keyClicks(depth, "60");
    QTest::keyClick(depth, Qt::Key_Return);
    ASSERT_EQ(value(3, 7), 60.0f);
    QTest::keyClick(depth, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(value(3, 7), before) << "the edit is undone";
    EXPECT_EQ(depth->text(), "60") << "the box keeps what was typed";
    QTest::keyClick(depth, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(value(3, 7), 60.0f) << "and redone";
    // Typing again: the box's own undo first.
    QTest::keyClicks(depth, "5");
    QTest::keyClick(depth, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(depth->text(), "60");
    EXPECT_EQ(value(3, 7), 60.0f);
}

}  // namespace
}  // namespace geoui::test
