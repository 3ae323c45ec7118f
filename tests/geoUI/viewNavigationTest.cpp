// The depth view as a map view, driven as a user drives it: zoom by the wheel, the keys
// and the View menu, pan by the middle button, Space with the left button and the scroll
// bars; the read-out, a drag and a region in a zoomed and panned view, and the cells the
// export and the edits then take; the shaded relief; the status bar; the window at
// several sizes.

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <cstdint>
#include <sstream>

#include "depthViews.h"
#include "guiFixture.h"
#include "mainWindow.h"
#include "shadingDialog.h"

namespace geoui::test {
namespace {

// Rows x columns (fewer than 100), value 100 * row + column + 1: every cell tells where
// it is.
std::string numberedGrid(int rows, int columns) {
    std::ostringstream s;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) s << (c ? "," : "") << 100 * r + c + 1;
        s << "\n";
    }
    return s.str();
}
float numbered(int row, int column) { return 100.0f * row + column + 1; }
QString depthText(int row, int column) { return QStringLiteral("Depth at cursor: %1 m").arg(100 * row + column + 1); }

class ViewNavigationTest : public PictureTest {
protected:
    PictureColumn* column() { return find<PictureColumn>("pnMiddle"); }
    const geo::ViewTransform& transform() {
        mapping = w().view().mapping();
        return mapping.transform();
    }
    QString zoomText() { return find<QLabel>("lbStatusZoom")->text(); }
    QString readout() { return find<QLabel>("lbMousePosDepth")->text(); }
    void wheel(QPoint at, int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWheelEvent event(QPointF(at), overlay()->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(overlay(), &event);
    }
    // Eight pixels a cell with the grid's corner at the view's (1:1, then three steps of
    // two), then scrolled to (x, y).
    void zoomToEightPixelsACell(int x, int y) {
        find<QAction>("miZoomOneToOne")->trigger();
        wheel({0, 0}, 6);
        ASSERT_NEAR(transform().cellWidth, 8.0, 1e-9);
        find<QScrollBar>("sbDepthsHorizontal")->setValue(x);
        find<QScrollBar>("sbDepthsVertical")->setValue(y);
        ASSERT_NEAR(transform().left, -x, 1e-9);
        ASSERT_NEAR(transform().top, -y, 1e-9);
    }

    geo::PictureMapping mapping;
};

TEST_F(ViewNavigationTest, ZoomsAroundThePointerFromTheWholeGridToCrispSquares) {
    load(numberedGrid(40, 80));  // 400 x 200 pixels fitted: 5 a cell
    EXPECT_TRUE(w().view().isFitted());
    EXPECT_EQ(zoomText(), "Zoom: fit (500%)");
    EXPECT_TRUE(find<QScrollBar>("sbDepthsHorizontal")->isHidden());

    // The wheel keeps the cell under the pointer under it from the first step on, down
    // too while the grid is still lower than the view.
    const QPoint at(103, 252);  // cell (20, 50) of the zoomed view's first steps
    QTest::mouseMove(overlay(), {103, 52});
    ASSERT_EQ(readout(), depthText(10, 20));
    wheel({103, 52}, 1);
    EXPECT_FALSE(w().view().isFitted());
    EXPECT_NEAR(transform().cellWidth, 5 * std::sqrt(2.0), 1e-9);
    EXPECT_EQ(mapping.cellAt(103, 52)->column, 20);
    EXPECT_EQ(mapping.cellAt(103, 52)->row, 10);
    const geo::CellIndex under = *mapping.cellAt(103, 52);
    EXPECT_EQ(readout(), depthText(under.row, under.column)) << "the read-out follows the still pointer's cell";
    EXPECT_EQ(zoomText(), "Zoom: 707%");
    EXPECT_FALSE(find<QScrollBar>("sbDepthsHorizontal")->isHidden());
    // Zoomed, the view takes the room above the scale panel.
    EXPECT_GT(depthImage()->height(), 300);
    EXPECT_EQ(overlay()->geometry(), depthImage()->geometry());

    // With Ctrl the same; the keys zoom around the view's centre.
    wheel({103, 52}, 1, Qt::ControlModifier);
    EXPECT_NEAR(transform().cellWidth, 10, 1e-9);
    EXPECT_EQ(mapping.cellAt(103, 52)->column, 20);
    for (int i = 0; i < 2; ++i) wheel(at, 1);  // 20 pixels a cell: 800 high
    const geo::CellIndex held = *mapping.cellAt(at.x(), at.y());
    wheel(at, 1);
    EXPECT_EQ(*mapping.cellAt(at.x(), at.y()), held);
    const QPoint centre(depthImage()->width() / 2, depthImage()->height() / 2);
    const double before = transform().cellWidth;
    const geo::GridPosition middle = mapping.positionAt(centre.x(), centre.y());
    QTest::keyClick(&w(), Qt::Key_Plus);
    EXPECT_NEAR(transform().cellWidth, before * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(mapping.positionAt(centre.x(), centre.y()).column, middle.column, 0.1);
    EXPECT_NEAR(mapping.positionAt(centre.x(), centre.y()).row, middle.row, 0.1);
    QTest::keyClick(&w(), Qt::Key_Minus);
    EXPECT_NEAR(transform().cellWidth, before, 1e-9);

    // Down to 64 screen pixels a cell and more, the cells crisp squares.
    const geo::CellIndex pointed = *mapping.cellAt(at.x(), at.y());
    for (int i = 0; i < 12; ++i) wheel(at, 1);
    EXPECT_GE(w().view().screenPixelsPerCell(), 64);
    EXPECT_EQ(*w().view().mapping().cellAt(at.x(), at.y()), pointed);
    const geo::PictureMapping m = w().view().mapping();
    const geo::CellIndex cell = *m.cellAt(at.x(), at.y());
    const int left = m.columnEdge(cell.column), right = m.columnEdge(cell.column + 1);
    const int top = m.rowEdge(cell.row), bottom = m.rowEdge(cell.row + 1);
    ASSERT_EQ(right - left, bottom - top);
    const QImage& shown = depthImage()->picture();
    const QRgb colour = shown.pixel(qMax(0, left), qMax(0, top));
    for (int y = qMax(0, top); y < qMin(bottom, shown.height()); y += 7)
        for (int x = qMax(0, left); x < qMin(right, shown.width()); x += 7) ASSERT_EQ(shown.pixel(x, y), colour);

    // Fit shows the whole grid again; 1:1 one screen pixel a cell.
    QTest::keyClick(&w(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_TRUE(w().view().isFitted());
    EXPECT_EQ(depthImage()->size(), QSize(400, 200));
    EXPECT_TRUE(find<QScrollBar>("sbDepthsHorizontal")->isHidden());
    QTest::keyClick(&w(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(w().view().screenPixelsPerCell(), 1);
    EXPECT_EQ(zoomText(), "Zoom: 100%");
    // Zooming out ends at the whole grid.
    for (int i = 0; i < 6; ++i) QTest::keyClick(&w(), Qt::Key_Plus);
    for (int i = 0; i < 9; ++i) QTest::keyClick(&w(), Qt::Key_Minus);
    EXPECT_TRUE(w().view().isFitted());
}

TEST_F(ViewNavigationTest, PansWithTheMiddleButtonSpaceAndTheScrollBars) {
    load(numberedGrid(100, 90));
    zoomToEightPixelsACell(0, 0);  // 720 x 800 pixels: larger than the view
    find<QPushButton>("btSelectAllTerrain")->click();
    const geo::CellRange range = w().exportRange();

    drag(Qt::MiddleButton, {100, 50}, {60, 40});
    EXPECT_NEAR(transform().left, -40, 1e-9);
    EXPECT_NEAR(transform().top, -10, 1e-9);
    EXPECT_EQ(find<QScrollBar>("sbDepthsHorizontal")->value(), 40);
    EXPECT_EQ(find<QScrollBar>("sbDepthsVertical")->value(), 10);

    // Space held over the picture turns the left button into a pan; the selection stays.
    QTest::mouseMove(overlay(), {100, 50});
    QTest::keyPress(&w(), Qt::Key_Space);
    drag(Qt::LeftButton, {100, 50}, {70, 50});
    QTest::keyRelease(&w(), Qt::Key_Space);
    EXPECT_NEAR(transform().left, -70, 1e-9);
    EXPECT_EQ(w().exportRange(), range);
    EXPECT_FALSE(w().selection().editRegion().empty()) << "a pan is not a left press";
    // Let go, the left button drags the range again.
    drag(Qt::LeftButton, {100, 20}, {140, 60});
    EXPECT_NE(w().exportRange(), range);

    // The scroll bars, and the grid's far edge is as far as the view goes.
    find<QScrollBar>("sbDepthsHorizontal")->setValue(1000);
    EXPECT_NEAR(transform().left, depthImage()->width() - 720, 1e-9);
    drag(Qt::MiddleButton, {100, 50}, {50, 50});
    EXPECT_NEAR(transform().left, depthImage()->width() - 720, 1e-9);
    // The whole grid cannot be panned.
    find<QAction>("miZoomFit")->trigger();
    drag(Qt::MiddleButton, {100, 50}, {60, 40});
    EXPECT_EQ(transform().left, 0);
}

TEST_F(ViewNavigationTest, ReadOutDragAndRegionInAZoomedAndPannedViewTakeTheCellsUnderThePointer) {
    load(numberedGrid(100, 90));
    zoomToEightPixelsACell(80, 40);  // the view starts at cell (10, 5)

    // The read-out and the status bar name the cell under the pointer.
    QTest::mouseMove(overlay(), {21, 13});  // (101.5, 53.5) / 8: cell (12, 6)
    EXPECT_EQ(readout(), depthText(6, 12));
    EXPECT_EQ(find<QLabel>("lbStatusCell")->text(), "Column 12, row 6");
    EXPECT_EQ(find<QLabel>("lbStatusDepth")->text(), depthText(6, 12));

    // A drag takes the cells under both ends, and the export takes them.
    drag(Qt::LeftButton, {21, 13}, {101, 57});  // to (181.5, 97.5) / 8: cell (22, 12)
    EXPECT_EQ(QStringList({find<QLineEdit>("edSubx0")->text(), find<QLineEdit>("edSubx1")->text(),
                           find<QLineEdit>("edSuby0")->text(), find<QLineEdit>("edSuby1")->text()}),
              QStringList({"12", "22", "6", "12"}));
    const QString out = work.filePath("range.csv");
    prompt.fileAnswers = {out};
    find<QPushButton>("btExportSelection")->click();
    ASSERT_TRUE(prompt.informations().isEmpty()) << prompt.informations().join('|').toStdString();
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(written.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines.front().split(';').size(), 11);
    EXPECT_EQ(lines.front().split(';').front(), "613");  // cell (12, 6)
    EXPECT_EQ(lines.back().split(';').back(), "1223");   // cell (22, 12)

    // A right drag takes the cells under both ends, and so does the edit.
    drag(Qt::RightButton, {9, 9}, {29, 17});  // cells (11, 6) to (13, 7)
    find<QLineEdit>("edHeight")->setText("5000");
    find<QPushButton>("btSetToDepth")->click();
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 90; ++c) {
            const bool inside = r >= 6 && r <= 7 && c >= 11 && c <= 13;
            ASSERT_EQ(value(r, c), inside ? 5000.0f : numbered(r, c)) << r << "," << c;
        }

    // A region larger than the view, clicked with pans between the vertices.
    QTest::mouseClick(find<QPushButton>("btResetTerrain"), Qt::LeftButton);
    auto rightClick = [&](std::uint32_t t, QPoint p) {
        now = t;
        QTest::mouseClick(overlay(), Qt::RightButton, {}, p);
    };
    rightClick(200000, {8, 8});  // corner (11.06, 6.06): (11, 6)
    find<QScrollBar>("sbDepthsHorizontal")->setValue(300);
    rightClick(200600, {180, 8});    // (60.06, 6.06): (60, 6)
    rightClick(201200, {180, 200});  // (60.06, 30.06): (60, 30)
    find<QScrollBar>("sbDepthsHorizontal")->setValue(80);
    rightClick(201800, {8, 200});  // (11.06, 30.06): (11, 30)
    rightClick(201900, {8, 200});  // closes it
    EXPECT_EQ(w().selection().editRegion(), (geo::CellPolygon{{11, 6}, {60, 6}, {60, 30}, {11, 30}, {11, 6}}));
    find<QLineEdit>("edHeight")->setText("7");
    find<QPushButton>("btSetToDepth")->click();
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 90; ++c) {
            const bool inside = r >= 6 && r < 30 && c >= 11 && c < 60;
            ASSERT_EQ(value(r, c), inside ? 7.0f : numbered(r, c)) << r << "," << c;
        }
    // Drawn along the edges of the cells it took: cell (11, 6) starts at view pixel (8, 8).
    const QImage& shown = depthImage()->picture();
    EXPECT_TRUE(isOrange(shown.pixel(8, 20)));
    EXPECT_FALSE(isOrange(shown.pixel(6, 20)));
    EXPECT_TRUE(isOrange(shown.pixel(20, 8)));
    EXPECT_FALSE(isOrange(shown.pixel(20, 6)));
}

TEST_F(ViewNavigationTest, ShadedReliefFromTheViewMenuShowsEditsAtOnce) {
    // A ridge rising east, then flat.
    std::ostringstream s;
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 20; ++c) s << (c ? "," : "") << (c < 10 ? 50 - 5 * c : 0.5);
        s << "\n";
    }
    load(s.str());
    const QImage plain = depthImage()->bitmap().copy();
    auto* shaded = find<QAction>("miShadedRelief");
    EXPECT_FALSE(shaded->isChecked()) << "the specified picture stays the default";

    shaded->trigger();
    EXPECT_TRUE(shaded->isChecked());
    const QImage lit = depthImage()->bitmap().copy();
    EXPECT_NE(lit.pixel(5, 5), plain.pixel(5, 5)) << "a slope is shaded";
    EXPECT_EQ(lit.pixel(15, 5), plain.pixel(15, 5)) << "flat ground keeps its colour";

    // The sun from the other side darkens what it lit.
    auto setSun = [&](double azimuth) {
        bool answered = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<ShadingDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QDoubleSpinBox*>("edSunAzimuth")->setValue(azimuth);
            dialog->findChild<QDoubleSpinBox*>("edVerticalExaggeration")->setValue(2);
            dialog->findChild<QPushButton*>("btOK")->click();
            answered = true;
        });
        find<QAction>("miShadingOptions")->trigger();
        EXPECT_TRUE(answered);
    };
    setSun(270);
    const QImage west = depthImage()->bitmap().copy();
    setSun(90);
    const QImage east = depthImage()->bitmap().copy();
    EXPECT_GT(qBlue(west.pixel(5, 5)), qBlue(east.pixel(5, 5)));
    EXPECT_EQ(w().viewSettings().shading.sunAzimuth, 90);
    EXPECT_EQ(w().viewSettings().shading.verticalExaggeration, 2);

    // An edit shows at once, shading and all: a step made on the flat part.
    QTest::mousePress(overlay(), Qt::RightButton, {}, {300, 20});
    QTest::mouseMove(overlay(), {390, 190});
    QTest::mouseRelease(overlay(), Qt::RightButton, {}, {390, 190});
    QTest::mouseClick(find<QPushButton>("btSetToDepth"), Qt::LeftButton);  // depth 0
    EXPECT_NE(depthImage()->bitmap().pixel(14, 5), east.pixel(14, 5)) << "the step's slope is shaded";

    shaded->trigger();
    EXPECT_FALSE(shaded->isChecked());
    EXPECT_EQ(depthImage()->bitmap().pixel(5, 5), plain.pixel(5, 5));
}

TEST_F(ViewNavigationTest, WindowHoldsAtAnySize) {
    load(numberedGrid(40, 80));
    const QSize sizes[] = {{700, 500}, {1190, 855}, {1600, 1000}, {900, 700}};
    for (const QSize& size : sizes) {
        w().resize(size);
        QTest::qWait(20);
        const QString at = QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
        ASSERT_EQ(w().size(), size) << "the window takes the size: " << at.toStdString();
        EXPECT_GE(column()->width(), PictureColumn::kMinimumWidth) << at.toStdString();
        EXPECT_GE(find<QWidget>("pnLeft")->width(), kLeftColumnMinimumWidth) << at.toStdString();
        EXPECT_GE(find<QWidget>("pnRight")->width(), find<QWidget>("pnRight")->minimumWidth()) << at.toStdString();
        EXPECT_GT(depthImage()->width(), 100) << at.toStdString();
        EXPECT_GT(depthImage()->height(), 50) << at.toStdString();
        // The scale as wide as the column lets it be, its labels and its land end whole.
        auto* scale = find<DepthScaleView>("imgDepthScale");
        auto* panel = find<QWidget>("pnMiddleBottom");
        EXPECT_LE(scale->geometry().right(), panel->width()) << at.toStdString();
        EXPECT_GT(scale->width(), column()->width() / 2) << at.toStdString();
        EXPECT_EQ(scale->scale().width(), scale->width()) << at.toStdString();
        const std::vector<QLabel*> labels = scaleLabels();
        ASSERT_GE(labels.size(), 2u) << at.toStdString();
        EXPECT_TRUE(labels.back()->text().endsWith(" m")) << at.toStdString();
        for (const QLabel* l : labels)
            EXPECT_LE(l->geometry().right(), panel->width()) << at.toStdString() << " " << l->text().toStdString();
        EXPECT_LE(labels.back()->geometry().bottom(), panel->height()) << at.toStdString();
    }
}

}  // namespace
}  // namespace geoui::test
