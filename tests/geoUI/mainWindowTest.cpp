// The main window's commands and drawing: loading raster files, the header panel, range
// fields and preview, the picture and its scale, the read-out, the controls and menus.

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>

#include <sstream>

#include "dataSetFiles.h"
#include "depthImage.h"
#include "depthViews.h"
#include "guiFixture.h"
#include "helpWindow.h"
#include "importLocation.h"
#include "mainWindow.h"

namespace geoui::test {
namespace {

// One paragraph of the preview with the colour of its first format run, so expected line colours
// can be compared by index.
struct PreviewLine {
    QString text;
    QColor colour;
};

// Walks the document block by block and takes the foreground of each block's first format range. A
// block without ranges gets a default QColor, which is invalid and so equals none of the expected
// colours. Colours further along the line go unchecked.
std::vector<PreviewLine> previewLines(const QTextEdit* edit) {
    std::vector<PreviewLine> out;
    for (QTextBlock b = edit->document()->firstBlock(); b.isValid(); b = b.next()) {
        const auto formats = b.textFormats();
        out.push_back({b.text(), formats.isEmpty() ? QColor() : formats.first().format.foreground().color()});
    }
    return out;
}

// An ESRI grid of 100 rows and 200 columns, value = row - column / 10.
std::string esriGrid() {
    // The division is between integers, so ten neighbouring columns share a value: row 0 ends at 0
    // - 19 = -19 and row 99 starts at 99. No cell reaches the NODATA value -9999.
    std::ostringstream s;
    // The easting has a fraction so that the header panel's rounding can be seen.
    s << "ncols 200\nnrows 100\nxllcorner 500000.75\nyllcorner 6000000\ncellsize 2.5\nNODATA_value -9999\n";
    for (int r = 0; r < 100; ++r) {
        for (int c = 0; c < 200; ++c) s << (c ? " " : "") << r - c / 10;
        s << "\n";
    }
    return s.str();
}

// Fixture for the tests below, each of which starts with a started window and an empty prompt
// record.
class MainWindowTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        start(false);
        // Drops whatever was recorded during start, so that the first entry in prompt.calls
        // belongs to the test itself.
        prompt.clear();
    }
};

TEST_F(MainWindowTest, LoadsAnEsriGrid) {
    openRaster(writeFile("grid.asc", esriGrid()));
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    // The file dialog must be the first prompt a load raises, hence the front of the record.
    const auto opens = prompt.calls.front();
    EXPECT_EQ(opens.kind, ScriptedPrompt::Kind::openFile);
    // The editor's filters first; the raster formats of GDAL after them where it is built.
    EXPECT_TRUE(opens.options.filter.startsWith("All files|*.*|CSV files|*.csv"));
    // Compared with the build's own answer rather than with true, so the test holds with and
    // without GDAL.
    EXPECT_EQ(opens.options.filter.contains("GeoTIFF files|*.tif;*.tiff"), geo::gdalFormatsAvailable());
    EXPECT_EQ(opens.options.filterIndex, 1);

    EXPECT_FALSE(find<QFrame>("pnESRI")->isHidden());
    // lbNcols carries the row count and lbNRows the column count. The grid has 100 rows and 200
    // columns, so exchanged numbers would be noticed.
    EXPECT_EQ(find<QLabel>("lbNcols")->text(), "Rows:      100");
    EXPECT_EQ(find<QLabel>("lbNRows")->text(), "Columns:   200");
    // 500000.75 is shown rounded to whole metres, while the cell size below keeps its decimal.
    EXPECT_EQ(find<QLabel>("lbEasting")->text(), "Easting:  500001 m");
    EXPECT_EQ(find<QLabel>("lbNorthing")->text(), "Northing: 6000000 m");
    EXPECT_EQ(find<QLabel>("lbCellsize")->text(), "Cell size: 2.5 m");
    EXPECT_EQ(find<QLabel>("lbFieldsPerLine")->text(), "x fields: 200 ");
    EXPECT_EQ(find<QLabel>("lbTotLines")->text(), "y lines: 100 ");
    // The range fields are zero-based and inclusive: 200 columns give 0 to 199, 100 rows give 0 to
    // 99.
    EXPECT_EQ(find<QLineEdit>("edSubx0")->text(), "0");
    EXPECT_EQ(find<QLineEdit>("edSubx1")->text(), "199");
    EXPECT_EQ(find<QLineEdit>("edSuby0")->text(), "0");
    EXPECT_EQ(find<QLineEdit>("edSuby1")->text(), "99");

    // At most 50 lines: the six header lines red, then data lines black and grey in turn.
    const auto lines = previewLines(find<QTextEdit>("reFilePreview"));
    // The file has 6 + 100 = 106 lines, so the limit of 50 is what ends the preview. The size is
    // asserted before the loop because lines[0] is read next.
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(lines[0].text, "ncols 200");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QColor expected = i < 6 ? QColor(255, 0, 0) : (i % 2 == 0 ? QColor(0, 0, 0) : QColor(128, 128, 128));
        EXPECT_EQ(lines[i].colour, expected) << "line " << i;
    }
    EXPECT_FALSE(find<QTextEdit>("reFilePreview")->isHidden());

    // Redrawn at once, and the command gave back every control it took.
    EXPECT_EQ(depthImage()->bitmap().size(), QSize(200, 100));
    EXPECT_TRUE(w().isEnabled());
    EXPECT_TRUE(find<QPushButton>("btOpenFile")->isEnabled());
    EXPECT_TRUE(find<QProgressBar>("pbFileReadProgress")->isHidden());
}

TEST_F(MainWindowTest, LoadsABareMatrixAndDrawsItsColoursAndScale) {
    // 20000 is beyond the import depth: no data. Max 100, min -20.
    openRaster(writeFile("grid.csv", "50;100;-10;-20\n0;20000;50;100\n5;5;5;5\n"));
    // A single call means only the file dialog appeared: no confirmation and no error followed it.
    ASSERT_TRUE(prompt.calls.size() == 1) << prompt.errors().join('|').toStdString();
    EXPECT_TRUE(find<QFrame>("pnESRI")->isHidden());
    EXPECT_EQ(find<QLabel>("lbFieldsPerLine")->text(), "x fields: 4 ");
    EXPECT_EQ(find<QLabel>("lbTotLines")->text(), "y lines: 3 ");
    const auto lines = previewLines(find<QTextEdit>("reFilePreview"));
    ASSERT_EQ(lines.size(), 2u) << "one line fewer than the grid has rows";
    EXPECT_EQ(lines[0].colour, QColor(0, 0, 0));
    EXPECT_EQ(lines[1].colour, QColor(128, 128, 128));

    const QImage& img = depthImage()->bitmap();
    // The bitmap has one pixel per cell whatever size it is drawn at, so pixel (x, y) below is
    // column x, row y.
    ASSERT_EQ(img.size(), QSize(4, 3));
    // Shades run with the value's share of the extreme. Height 20 is the greatest and gives green
    // 80, zero gives green 200, so height 10 lies halfway at 140. The cell of 20000 is grey and
    // does not stretch the scale, or depth 100 would not get the darkest blue.
    struct Case {
        int x, y;
        QRgb colour;
    } cases[] = {
        {0, 0, qRgb(25, 50, 152)}, {1, 0, qRgb(0, 0, 50)},  {2, 0, qRgb(0, 140, 0)},
        {3, 0, qRgb(0, 80, 0)},    {0, 1, qRgb(0, 200, 0)}, {1, 1, qRgb(128, 128, 128)},
    };
    for (const auto& c : cases) EXPECT_EQ(img.pixel(c.x, c.y), c.colour) << c.x << "," << c.y;

    // The scale as wide as the column lets it be, labelled from the greatest depth to the
    // greatest height as the core labels a scale of its width.
    auto* scaleView = find<DepthScaleView>("imgDepthScale");
    // Computed from the width the view really got, so the test does not depend on the layout's
    // exact pixels. 100 and -20 are the greatest depth and greatest height of the grid.
    const geo::DepthScale expected = geo::renderDepthScale(100, -20, scaleView->width(), 40, geo::DepthColours{});
    const std::vector<QLabel*> labels = scaleLabels();
    ASSERT_EQ(labels.size(), expected.labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(labels[i]->text().toStdString(), expected.labels[i].text);
        // The scale sits at (6, 10) in pnMiddleBottom and is 40 high. Labels share its left offset
        // and lie 10 pixels below its lower edge, in the coordinates of the same parent.
        EXPECT_EQ(labels[i]->x(), 6 + expected.labels[i].x);
        EXPECT_EQ(labels[i]->y(), 10 + 40 + 10);
        EXPECT_EQ(labels[i]->parentWidget(), find<QWidget>("pnMiddleBottom"));
    }
    EXPECT_EQ(labels.front()->text(), "100 m");
    const QImage& scale = scaleView->scale();
    // The left end has the colour of depth 100 and the right end that of height 20, matching the
    // picture's pixels for those cells.
    EXPECT_EQ(scale.pixel(0, 0), qRgb(0, 0, 50));
    EXPECT_EQ(scale.pixel(scale.width() - 1, 0), qRgb(0, 80, 0));
}

TEST_F(MainWindowTest, FailedOrRefusedLoadsKeepTheDataSet) {
    openRaster(writeFile("good.csv", "1,2,3\n4,5,6\n"));
    // The grid that every load in the table must leave untouched.
    const geo::EditCellMatrix before = w().dataSet().grid.matrix;
    // The length is passed because the text holds a zero byte; without it the string would end
    // after "q". The nine characters include both line feeds.
    const QString binary = writeFile("binary.csv", std::string("1,2\nq\0,4\n", 9));
    // An answer of true to the question means abort. Aborting is the user's choice and raises no
    // error; going on reaches the parser, which then rejects the second line.
    struct Case {
        const char* name;
        QString path;
        std::deque<bool> answers;
        bool expectError;
    } cases[] = {
        {"not text, abort", binary, {true}, false},
        {"not text, go on", binary, {false}, true},
        {"a field that is not a number", writeFile("bad.csv", "1,2,3\n4,abc,6\n"), {}, true},
        {"a missing file", work.filePath("missing.csv"), {}, true},
    };
    for (auto& c : cases) {
        // Cleared before the answers are set, so the errors counted are those of this case alone.
        prompt.clear();
        prompt.confirmAnswers = c.answers;
        openRaster(c.path);
        EXPECT_EQ(!prompt.errors().isEmpty(), c.expectError) << c.name;
        EXPECT_EQ(w().dataSet().grid.matrix, before) << c.name;
        // The panel must still describe the good file, which has three columns, and not the one
        // that failed.
        EXPECT_EQ(find<QLabel>("lbFieldsPerLine")->text(), "x fields: 3 ") << c.name;
        // Leaving a load early must give back the controls just as a successful load does.
        EXPECT_TRUE(w().isEnabled()) << c.name;
        EXPECT_TRUE(find<QPushButton>("btOpenFile")->isEnabled()) << c.name;
    }
    prompt.clear();
    prompt.confirmAnswers = {true};
    openRaster(binary);
    // Pins the wording of the question, since the table above only checks whether an error
    // followed.
    ASSERT_EQ(prompt.texts(ScriptedPrompt::Kind::confirm),
              QStringList{"File is probably not ascii, abort loading file?"});
    prompt.clear();
    openRaster(writeFile("bad2.csv", "1,2\nx7y,2\n"));
    // Asserted before the first error is indexed.
    ASSERT_EQ(prompt.errors().size(), 1);
    EXPECT_TRUE(prompt.errors()[0].contains("x7y")) << "the error names the text";
}

TEST_F(MainWindowTest, ZeroSizedFileIsReported) {
    openRaster(writeFile("empty.csv", ""));
    // Both messages are expected, in this order, and as information rather than errors.
    EXPECT_EQ(prompt.informations(),
              QStringList({"There was a problem loading the file, one or both dimensions are zero length",
                           "File could not be parsed, check formatting"}));
    EXPECT_EQ(find<QLabel>("lbFieldsPerLine")->text(), "x fields: 0  ");
    // The last row is the row count minus one, which is -1 for a grid without rows.
    EXPECT_EQ(find<QLineEdit>("edSuby1")->text(), "-1");
}

TEST_F(MainWindowTest, ReadOutFollowsThePointer) {
    showAndWaitForFirstImage();
    std::ostringstream s;
    for (int r = 0; r < 100; ++r) {
        // Only the last cell, column 199 of row 99, differs from 7, so a read-out that is off by
        // one cell in either direction shows the wrong text.
        for (int c = 0; c < 200; ++c) s << (c ? "," : "") << (r == 99 && c == 199 ? -3.25 : 7.0);
        s << "\n";
    }
    openRaster(writeFile("wide.csv", s.str()));
    // A 200 x 100 grid in a 400-pixel-wide column is drawn 200 pixels high.
    find<PictureColumn>("pnMiddle")->resize(400, 700);
    ASSERT_EQ(depthImage()->size(), QSize(400, 200));
    // Equal geometry lets the positions below serve as picture coordinates although they are sent
    // to the overlay.
    EXPECT_EQ(overlay()->geometry(), depthImage()->geometry());
    // The cell whose area holds the pointer: the last pixel reads the last cell (rounding
    // column 199.5 to 200 read nothing there, and the neighbour in half of every cell).
    struct Case {
        QPoint at;
        const char* line;
    } cases[] = {
        {{398, 198}, "Height at cursor: 3.2 m"},
        {{10, 10}, "Depth at cursor: 7 m"},
        {{399, 199}, "Height at cursor: 3.2 m"},
        {{397, 199}, "Depth at cursor: 7 m"},  // cell (198, 99)
    };
    for (const auto& c : cases) {
        // Sent to the overlay itself: the offscreen screen (800 wide) ends inside the picture.
        QMouseEvent move(QEvent::MouseMove, QPointF(c.at), overlay()->mapToGlobal(QPointF(c.at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(overlay(), &move);
        EXPECT_EQ(find<QLabel>("lbMousePosDepth")->text(), c.line) << c.at.x() << "," << c.at.y();
    }
    // Reflects the last move of the loop, (397, 199), so that case has to stay at the end of the
    // table.
    EXPECT_EQ(find<QLabel>("lbStatusCell")->text(), "Column 198, row 99");
    EXPECT_EQ(find<QLabel>("lbStatusPosition")->text(), "") << "a bare matrix has no positions";
}

TEST_F(MainWindowTest, TallGridIsFittedAboveTheScale) {
    showAndWaitForFirstImage();
    std::ostringstream s;
    for (int r = 0; r < 400; ++r) s << "1,2\n";
    openRaster(writeFile("tall.csv", s.str()));
    find<PictureColumn>("pnMiddle")->resize(400, 600);
    // What the column's 600 pixels leave for the picture once the read-out, one further pixel and
    // the smallest bottom panel are taken off.
    const int room = 600 - PictureColumn::kReadoutHeight - 1 - PictureColumn::kBottomMinimumHeight;
    EXPECT_EQ(depthImage()->height(), room);
    // Filling the width of 400 would need a height of 80000, so the height decides and the width
    // follows from 2 columns to 400 rows.
    EXPECT_EQ(depthImage()->width(), roundHalfEven(2.0 * room / 400));
    EXPECT_GE(find<QWidget>("pnMiddleBottom")->height(), PictureColumn::kBottomMinimumHeight);
}

TEST_F(MainWindowTest, ReleasingAColumnSplitterRegeneratesThePicture) {
    showAndWaitForFirstImage();
    openRaster(writeFile("grid.csv", "1,2\n3,4\n"));
    const int before = depthImage()->width();
    // Emptied first, so that a picture found later can only have been made after the drag.
    depthImage()->clearPicture();
    dragSplitter(find<QSplitterHandle>("spLeft"), 60);
    // Keeps processing events until the picture is back or the wait times out, as it need not be
    // there when the drag returns.
    QTRY_VERIFY(depthImage()->hasPicture());
    // Moving the left splitter 60 pixels to the right takes that width from the picture. The grid
    // is 2 x 2, so the height has to follow to keep it square.
    EXPECT_EQ(depthImage()->width(), before - 60);
    EXPECT_EQ(depthImage()->height(), depthImage()->width());
}

TEST_F(MainWindowTest, ControlsHaveTheirNamesCaptionsAndStates) {
    struct Case {
        const char* name;
        const char* caption;
        bool enabled;
    } cases[] = {
        {"btOpenFile", "Import raster file", true},
        {"btImportVector", "Import vector file", true},
        {"lbMaxImportHeight", "Max import height", true},
        {"edMaxImportHeight", "12000", true},
        {"lbMaxImportDepth", "Max import depth", true},
        {"edMaxImportDepth", "12000", true},
        {"lbDataSubset", "Data subset range for export (left drag to select yellow region)", true},
        {"lbX0", "x:", true},
        {"lbXTo", "to", true},
        {"lbY0", "y:", true},
        {"lbYTo", "to", true},
        {"btResetRange", "Reset range", true},
        {"btExportSelection", "Export current selection", true},
        {"btTranslate", "Translate", true},
        // Raise and Lower wait for an edit region, like Set depth and Reset.
        {"btRaiseTerrain", "Raise", false},
        {"btLowerTerrain", "Lower", false},
        {"btSelectAllTerrain", "Select all", true},
        {"btResetTerrain", "Reset", false},
        {"btSetToDepth", "Set depth:", false},
        {"edHeight", "0", false},
        {"lbMousePosDepth", " ", true},
    };
    for (const auto& c : cases) {
        QWidget* wd = w().findChild<QWidget*>(c.name);
        ASSERT_NE(wd, nullptr) << c.name;
        // The caption is read according to the widget's type; a widget of some other type would
        // leave the text empty and fail the comparison.
        QString text;
        if (auto* b = qobject_cast<QPushButton*>(wd)) text = b->text();
        if (auto* l = qobject_cast<QLabel*>(wd)) text = l->text();
        if (auto* e = qobject_cast<QLineEdit*>(wd)) text = e->text();
        EXPECT_EQ(text, c.caption) << c.name;
        EXPECT_EQ(wd->isEnabled(), c.enabled) << c.name;
    }
    EXPECT_EQ(find<QGroupBox>("gbTerrain")->title(),
              "Alter terrain height (click vertices or right drag to select orange region)");
    EXPECT_TRUE(find<QPushButton>("btImportVector")->isDefault());
    EXPECT_EQ(w().windowTitle(), "Depthforge");
    // These widgets are only required to exist under their names, whatever their type and whether
    // or not they are visible.
    for (const char* name :
         {"pnLeft",      "pnImport",      "pnInfo",          "pnExport",         "pnEdit",         "pnESRI",
          "lbNcols",     "lbNRows",       "lbCellsize",      "lbEasting",        "lbNorthing",     "pbFileReadProgress",
          "pnMiddle",    "imgDepths",     "PaintBox",        "spMiddleVertical", "pnMiddleBottom", "imgDepthScale",
          "pnRight",     "reFilePreview", "imgYellow",       "imgOrange",        "spLeft",         "spRight",
          "spLeftFirst", "spLeftSecond",  "spLeftThird",     "spLeftFourth",     "edSubx0",        "edSubx1",
          "edSuby0",     "edSuby1",       "lbFieldsPerLine", "lbTotLines"})
        EXPECT_NE(w().findChild<QWidget*>(name), nullptr) << name;
    EXPECT_TRUE(find<QProgressBar>("pbFileReadProgress")->isHidden());
    EXPECT_EQ(find<DepthScaleView>("imgDepthScale")->geometry().topLeft(), QPoint(6, 10));
    EXPECT_EQ(find<DepthScaleView>("imgDepthScale")->height(), 40);
    // Digits only in the limit and range edits.
    for (QLineEdit* e :
         {find<QLineEdit>("edMaxImportDepth"), find<QLineEdit>("edMaxImportHeight"), find<QLineEdit>("edSubx0"),
          find<QLineEdit>("edSubx1"), find<QLineEdit>("edSuby0"), find<QLineEdit>("edSuby1")}) {
        // Typed key by key, so that each character is accepted or refused on its own: the letter,
        // the point and the minus sign are dropped and "12" remains.
        e->clear();
        QTest::keyClicks(e, "1a.-2");
        EXPECT_EQ(e->text(), "12") << e->objectName().toStdString();
    }

    // An empty shortcut is compared as well, so an action that gains a key by accident fails here.
    struct MenuCase {
        const char* name;
        const char* caption;
        QKeySequence shortcut;
        const char* hint;
    } menus[] = {
        {"FileOpen1", "&Open raster", QKeySequence(Qt::CTRL | Qt::Key_O), "Open a raster file"},
        {"FileExit1", "E&xit", {}, "Exit application"},
        {"meCreateXYZFile", "Save &xyz file", {}, ""},
        {"meDecimateFile", "Save &reduced version of current file", {}, ""},
        {"miReverseHeightsDepths", "Reverse heights/depths", {}, ""},
        {"miOptions", "Options", {}, ""},
        {"HelpAbout1", "&About...", {}, ""},
        {"miHelp", "&Help", {}, "Help topics"},
    };
    for (const auto& m : menus) {
        const QAction* a = w().findChild<QAction*>(m.name);
        ASSERT_NE(a, nullptr) << m.name;
        EXPECT_EQ(a->text(), m.caption) << m.name;
        EXPECT_EQ(a->shortcut(), m.shortcut) << m.name;
        EXPECT_EQ(a->statusTip(), m.hint) << m.name;
    }
    // Qt derives a tool tip from the action's text when none is set, which here would be "Open
    // raster"; "Open" therefore has to be set explicitly.
    EXPECT_EQ(find<QAction>("FileOpen1")->toolTip(), "Open");
    EXPECT_EQ(find<QAction>("FileExit1")->toolTip(), "Exit");
    EXPECT_EQ(find<QMenu>("File1")->title(), "&File");
    EXPECT_EQ(find<QMenu>("File1")->menuAction()->statusTip(), "File related commands");
    EXPECT_EQ(find<QMenu>("Tools1")->title(), "&Tools");
    EXPECT_EQ(find<QMenu>("Help1")->title(), "&Help");
    QStringList alter;
    // Joins each caption with the number stored in the action's data, so that a caption and its
    // step cannot drift apart unnoticed.
    for (const QAction* a : find<QMenu>("puAlterTerrain")->actions()) alter << a->text() + "=" + a->data().toString();
    EXPECT_EQ(alter, QStringList({"1 m=1", "10 m=10", "100 m=100", "1000 m=1000"}));
    QStringList translate;
    for (const QAction* a : find<QMenu>("puTranslate")->actions()) translate << a->text();
    EXPECT_EQ(translate, QStringList({"Reverse heights and depths", "Reverse East and West", "Reverse North and South",
                                      "Rotate clockwise"}));
}

TEST_F(MainWindowTest, ResetRangeAndOpenShortcut) {
    openRaster(writeFile("grid.csv", "1,2,3\n4,5,6\n"));
    find<QLineEdit>("edSubx1")->setText("1");
    find<QLineEdit>("edSuby0")->setText("1");
    find<QPushButton>("btResetRange")->click();
    // The file has 3 columns and 2 rows, so a reset brings back 2 as the last column and 0 as the
    // first row.
    EXPECT_EQ(find<QLineEdit>("edSubx1")->text(), "2");
    EXPECT_EQ(find<QLineEdit>("edSuby0")->text(), "0");

    // The window is shown before the key press, since Qt delivers shortcuts to active windows.
    showAndWaitForFirstImage();
    prompt.clear();
    prompt.fileAnswers = {QString()};  // cancelled: nothing happens
    QTest::keyClick(&w(), Qt::Key_O, Qt::ControlModifier);
    // One file dialog proves the shortcut reached the command; the unchanged column count proves
    // that cancelling kept the grid.
    EXPECT_EQ(prompt.texts(ScriptedPrompt::Kind::openFile).size(), 1);
    EXPECT_EQ(find<QLabel>("lbFieldsPerLine")->text(), "x fields: 3 ");
}

TEST_F(MainWindowTest, HelpOpensOurHelpWindowAtItsContents) {
    w().setHelpFile(QStringLiteral(DF_HELP_FILE));
    find<QAction>("miHelp")->trigger();
    // Asserted because the window is dereferenced from here on.
    ASSERT_NE(w().helpWindow(), nullptr);
    EXPECT_TRUE(w().helpWindow()->isVisible());
    // The space in the file name may come out of the URL encoded or plain, and either form is
    // accepted.
    EXPECT_TRUE(w().helpWindow()->browser()->source().toString().endsWith("Vantor%20help.html") ||
                w().helpWindow()->browser()->source().toString().endsWith("Vantor help.html"));
    EXPECT_TRUE(w().helpWindow()->browser()->toPlainText().contains("Loading a raster file"));
    EXPECT_TRUE(w().helpWindow()->browser()->toPlainText().contains("Zooming, panning and shaded relief"));
    // The page was found, so help must open without any message.
    EXPECT_TRUE(prompt.calls.empty());

    // F1 asks for help too.
    showAndWaitForFirstImage();
    prompt.clear();
    // Points help at a file that does not exist, so F1 has to end in one message naming it.
    w().setHelpFile(work.filePath("missing help.html"));
    QTest::keyClick(&w(), Qt::Key_F1);
    ASSERT_EQ(prompt.informations().size(), 1);
    EXPECT_TRUE(prompt.informations()[0].contains("missing help.html"));
}

}  // namespace
}  // namespace geoui::test
