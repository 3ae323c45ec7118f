// The commands that write files, driven from the window: the checks and their messages in
// order, the save dialog's settings, the file checks, the files written, and the window
// while a file is being written.

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "dataReductionDialog.h"
#include "dataSetFiles.h"
#include "depthViews.h"
#include "guiFixture.h"
#include "mainWindow.h"

namespace geoui::test {
namespace {

// 2 x 3: 1.25, no data (beyond the import depth), 3 / 4, 5.56, -6.
constexpr const char* kSmallGrid = "1.25;20000;3\n4;5.56;-6\n";

// Opened without QIODevice::Text, so carriage returns survive and the expected texts can spell out
// their \r\n. A file that cannot be opened gives the marker "<missing>" instead of an empty
// string, which keeps an absent file apart from an empty one and lets a table of cases name
// absence as an expected text.
QString readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<missing>");
    return QString::fromUtf8(f.readAll());
}

class ExportCommandsTest : public ShownWindowTest {
protected:
    // Leaves the prompt's record empty, so that a test counts its own calls from zero. One
    // recorded call means the open dialog alone; a message box on top of it would make two. The
    // ASSERT leaves this helper and not the test that called it, so after a failed load the test's
    // body still runs on.
    void load(const std::string& text) {
        prompt.clear();
        openRaster(writeFile("loaded.csv", text));
        ASSERT_EQ(prompt.calls.size(), 1u) << prompt.errors().join('|').toStdString();
        prompt.clear();
    }
    // setText takes text that is no number as well, which the range checks rely on. Both ends are
    // inclusive and count from 0: "0" to "2" covers the three columns of kSmallGrid.
    void setRange(const char* x0, const char* x1, const char* y0, const char* y1) {
        find<QLineEdit>("edSubx0")->setText(x0);
        find<QLineEdit>("edSubx1")->setText(x1);
        find<QLineEdit>("edSuby0")->setText(y0);
        find<QLineEdit>("edSuby1")->setText(y1);
    }
    // Export current selection, answering the save dialog with path.
    void exportTo(const QString& path) {
        // The answer has to be queued before the click, because the save dialog is asked for
        // inside it. The file has been written by the time the click returns, so callers read it
        // at once.
        prompt.fileAnswers.push_back(path);
        QTest::mouseClick(find<QPushButton>("btExportSelection"), Qt::LeftButton);
    }
    QStringList saveDialogs() const { return prompt.texts(ScriptedPrompt::Kind::saveFile); }
};

// Without a grid both export commands give the same message and stop. With one, each row of the
// table breaks one or more entries, and exactly one message must come back: the first check that
// fails ends the export. Rows with two faults fix the order: height "abc" with x0 "a" reports the
// import limits, and x0 "-1" with y1 "9" reports the x range.
TEST_F(ExportCommandsTest, ChecksRunInOrderAndStopTheExport) {
    QTest::mouseClick(find<QPushButton>("btExportSelection"), Qt::LeftButton);
    EXPECT_EQ(prompt.informations(), QStringList{"Not data available for export"});
    prompt.clear();
    chooseFromMenuBar(find<QMenuBar>("MainMenu1"), find<QMenu>("Tools1"), find<QAction>("meCreateXYZFile"));
    EXPECT_EQ(prompt.informations(), QStringList{"Not data available for export"});

    load(kSmallGrid);
    struct Case {
        const char* depth;
        const char* height;
        const char* x0;
        const char* x1;
        const char* y0;
        const char* y1;
        const char* message;
    } cases[] = {
        {"", "12000", "0", "2", "0", "1", "Check entries for max import height and depth"},
        {"12000", "abc", "a", "2", "0", "1", "Check entries for max import height and depth"},
        {"12000", "12000", "a", "2", "0", "9", "Check entries for data subset x range"},
        {"12000", "12000", "0", "", "0", "1", "Check entries for data subset x range"},
        {"12000", "12000", "0", "2", "1.5", "1", "Check entries for data subset y range"},
        {"12000", "12000", "0", "3", "0", "1", "Check x data subset range"},
        {"12000", "12000", "-1", "2", "0", "9", "Check x data subset range"},
        {"12000", "12000", "0", "2", "0", "2", "Check y data subset range"},
        {"12000", "12000", "2", "2", "0", "1", "Check ordering of x data subset range"},
        {"12000", "12000", "0", "2", "1", "1", "Check ordering of y data subset range"},
    };
    for (const auto& c : cases) {
        prompt.clear();
        // Both limits are typed anew in each round, since the first rows leave unusable texts
        // behind that would stop the later rows at the first check.
        find<QLineEdit>("edMaxImportDepth")->setText(c.depth);
        find<QLineEdit>("edMaxImportHeight")->setText(c.height);
        setRange(c.x0, c.x1, c.y0, c.y1);
        QTest::mouseClick(find<QPushButton>("btExportSelection"), Qt::LeftButton);
        EXPECT_EQ(prompt.informations(), QStringList{c.message}) << c.message;
        EXPECT_TRUE(saveDialogs().isEmpty()) << "no file is asked for";
    }
}

// One loaded grid goes through three exports: the whole grid as CSV, the whole grid as xyz, then a
// typed part of it after an edit. Loading sets the range to the full grid, which is why the first
// two exports type none.
TEST_F(ExportCommandsTest, WritesTheTypedRangeWithTheEdits) {
    load(kSmallGrid);
    const QString grid = work.filePath("out.csv");
    exportTo(grid);
    ASSERT_EQ(prompt.calls.size(), 1u) << prompt.errors().join('|').toStdString();
    // Refers into the recorded calls, so it may be read only until prompt.clear() empties them
    // below.
    const FileDialogOptions& options = prompt.calls[0].options;
    EXPECT_EQ(options.filter, geo::gdalFormatsAvailable()
                                  ? "CSV files|*.csv|All files|*.*|GeoTIFF files|*.tif;*.tiff|NetCDF files|*.nc"
                                  : "CSV files|*.csv|All files|*.*");
    EXPECT_EQ(options.defaultSuffix, "csv");
    EXPECT_TRUE(options.promptOverwrite);
    // One decimal is the default here. 1.25 is an exact tie in binary and comes out as 1.2, not
    // 1.3, while 5.56 gives 5.6. The cell beyond the import depth is written as n, whole numbers
    // carry no ".0", and no line end follows the last row.
    EXPECT_EQ(readAll(grid), "1.2;n;3\r\n4;5.6;-6");
    EXPECT_TRUE(find<QPushButton>("btExportSelection")->isEnabled());
    EXPECT_TRUE(find<QProgressBar>("pbFileReadProgress")->isHidden());

    prompt.clear();
    const QString xyz = work.filePath("out.xyz");
    prompt.fileAnswers.push_back(xyz);
    chooseFromMenuBar(find<QMenuBar>("MainMenu1"), find<QMenu>("Tools1"), find<QAction>("meCreateXYZFile"));
    ASSERT_EQ(prompt.calls.size(), 1u) << prompt.errors().join('|').toStdString();
    EXPECT_EQ(prompt.calls[0].options.filter, "XYZ files|*.xyz|All files|*.*");
    EXPECT_EQ(prompt.calls[0].options.defaultSuffix, "xyz");
    // Each line is column, y and value, with y the row number negated so that north stays up: the
    // 5.56 at row 1, column 1 becomes "1,-1,5.6". Cells without data keep their line and get n as
    // the value.
    EXPECT_EQ(readAll(xyz), "0,0,1.2\r\n1,0,n\r\n2,0,3\r\n0,-1,4\r\n1,-1,5.6\r\n2,-1,-6");

    // The typed range is written, whatever the frame shows; the frame follows it.
    QTest::mousePress(overlay(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(overlay(), QPoint(40, 30));
    QTest::mouseRelease(overlay(), Qt::LeftButton, {}, QPoint(40, 30));
    setRange("1", "2", "0", "1");
    // Edits are written: every cell raised by 1.
    QTest::mouseClick(find<QPushButton>("btSelectAllTerrain"), Qt::LeftButton);
    QTest::mouseClick(find<QPushButton>("btRaiseTerrain"), Qt::LeftButton);
    clickMenuItem(find<QMenu>("puAlterTerrain"), find<QAction>("miAlter1"));
    exportTo(grid);
    // Values are depths, so raising the terrain by 1 takes 1 off each: 3 becomes 2, 5.56 becomes
    // 4.56 and prints as 4.6, and -6 becomes -7. The cell without data stays n. Column 0 lies
    // outside the typed range 1 to 2.
    EXPECT_EQ(readAll(grid), "n;2\r\n4.6;-7");
    EXPECT_EQ(w().exportRange(), (geo::CellRange{1, 2, 0, 1}));
}

// The Options dialog's decimals reach every text export.
TEST_F(ExportCommandsTest, DecimalsReachEveryTextExport) {
    load("1.23456;-0.5\n7;8.125\n");
    w().exportDecimals() = 3;
    const QString grid = work.filePath("fine.csv");
    exportTo(grid);
    // Three is the largest number of decimals written, not a fixed width: 1.23456 is rounded to
    // 1.235, while -0.5 and 7 are not padded with zeros.
    EXPECT_EQ(readAll(grid), "1.235;-0.5\r\n7;8.125");
    prompt.clear();
    const QString reduced = work.filePath("reduced.csv");
    // Set up before the menu command, because the command opens the dialog modally and does not
    // return until it is closed. The factor is left as the dialog offers it, which here joins the
    // 2 x 2 cells into one.
    whenVisible(program->dataReductionDialog(), [this] {
        findIn<QPushButton>(program->dataReductionDialog(), "btOK")->click();
    });
    prompt.fileAnswers.push_back(reduced);
    chooseFromMenuBar(find<QMenuBar>("MainMenu1"), find<QMenu>("Tools1"), find<QAction>("meDecimateFile"));
    EXPECT_EQ(readAll(reduced), "3.965");  // (1.23456 - 0.5 + 7 + 8.125) / 4
}

TEST_F(ExportCommandsTest, FileChecksKeepTheOldFile) {
    load(kSmallGrid);
    const QString existing = writeFile("existing.csv", "old text");
    const QString locked = writeFile("locked.csv", "old text");
    // A flock lock belongs to the open file description, not to the process, so a second open of
    // the file from this same process meets it like another program's lock. The descriptor must
    // stay open until the loop is done, since closing it gives the lock up.
    const int lockFd = ::open(QFile::encodeName(locked).constData(), O_RDWR);
    ASSERT_GE(lockFd, 0);
    ASSERT_EQ(::flock(lockFd, LOCK_EX), 0) << "another program holds it";
    QDir(work.path()).mkdir("readonly");
    const QString inReadOnly = writeFile("readonly/kept.csv", "old text");
    // Without write permission on the folder its entries cannot be removed or added, although
    // kept.csv itself is still writable. That separates failing to delete the old file from
    // failing to write to it.
    QFile::setPermissions(work.filePath("readonly"), QFile::ReadOwner | QFile::ExeOwner);
    const bool root = ::geteuid() == 0;  // root may delete anywhere

    struct Case {
        const char* name;
        QString path;
        const char* message;  // "" for none
        bool error;
        QString text;  // the file's text afterwards
    } cases[] = {
        {"reserved character", work.filePath("bad?name.csv"), "Invalid filename, name may contain reserved characters",
         false, "<missing>"},
        {"in use", locked, "File is in use, unable to save", false, "old text"},
        {"cannot be deleted", inReadOnly, root ? "" : "Unable to open file for writing", false,
         root ? "1.2;n;3\r\n4;5.6;-6" : "old text"},
        {"cancelled", QString(), "", false, "<missing>"},
        {"no such folder", work.filePath("missing/out.csv"), "", true, "<missing>"},
        {"replaced", existing, "", false, "1.2;n;3\r\n4;5.6;-6"},
    };
    for (const auto& c : cases) {
        prompt.clear();
        exportTo(c.path);
        EXPECT_EQ(prompt.informations(), *c.message ? QStringList{c.message} : QStringList{}) << c.name;
        EXPECT_EQ(prompt.errors().size(), c.error ? 1 : 0) << c.name;
        // The cancelled case has no path, so there is no file to compare and its text entry goes
        // unused.
        if (!c.path.isEmpty()) {
            EXPECT_EQ(readAll(c.path), c.text) << c.name;
        }
        // Each way out, refused, failed, cancelled or done, has to enable the button again;
        // otherwise the next case's click would do nothing.
        EXPECT_TRUE(find<QPushButton>("btExportSelection")->isEnabled()) << c.name;
    }
    ::close(lockFd);
    // The temporary directory can delete the folder's contents at the end only with write
    // permission back in place.
    QFile::setPermissions(work.filePath("readonly"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(ExportCommandsTest, SavesAReducedVersion) {
    // Queues the save answer, arms the dialog's reply, then picks the menu command, in that order
    // because the command blocks until both have been dealt with. The callback copies what it
    // uses, as it runs later from a timer.
    auto decimate = [&](const QString& path, const char* factor, bool ok) {
        prompt.fileAnswers.push_back(path);
        DataReductionDialog* dialog = program->dataReductionDialog();
        whenVisible(dialog, [=] {
            findIn<QLineEdit>(dialog, "edDecimateBy")->setText(factor);
            findIn<QPushButton>(dialog, ok ? "btOK" : "btCancel")->click();
        });
        chooseFromMenuBar(find<QMenuBar>("MainMenu1"), find<QMenu>("Tools1"), find<QAction>("meDecimateFile"));
    };
    std::ostringstream bare;
    for (int r = 0; r < 7; ++r)
        bare << r * 10 << ";" << r * 10 + 1 << ";" << r * 10 + 2 << ";" << r * 10 + 3 << ";" << r * 10 + 4 << "\n";
    load(bare.str());
    const QString out = work.filePath("reduced.csv");
    decimate(out, "2", false);
    EXPECT_TRUE(prompt.calls.empty()) << "cancelled: no file is asked for";
    // The cancelled run did not use its queued path; left in place it would be taken by the next
    // run and shift the answers by one.
    prompt.fileAnswers.clear();

    decimate(out, "2", true);
    ASSERT_EQ(prompt.calls.size(), 1u) << prompt.errors().join('|').toStdString();
    EXPECT_TRUE(prompt.calls[0].options.filter.startsWith("CSV files|*.csv|All files|*.*|"));
    EXPECT_EQ(prompt.calls[0].options.defaultSuffix, "csv");
    // 7 x 5 by 2: 3 x 2 block means; the last row and column make no whole block.
    EXPECT_EQ(readAll(out), "5.5;7.5\r\n25.5;27.5\r\n45.5;47.5");

    // An ESRI grid's reduced copy carries the blocks' cell size and corner.
    std::ostringstream esri;
    esri << "ncols 5\nnrows 7\nxllcorner 1000\nyllcorner 2000\ncellsize 10\nNODATA_value -9999\n" << bare.str();
    std::string text = esri.str();
    std::replace(text.begin(), text.end(), ';', ' ');
    load(text);
    prompt.clear();
    decimate(out, "2", true);
    // The row left over is the bottom, southern one, so the lower left corner moves up by one old
    // cell, from 2000 to 2010. The column left over is on the right, so xllcorner stays 1000. Two
    // cells of 10 make the new cell size 20.
    EXPECT_EQ(readAll(out),
              "ncols        2\r\nnrows        3\r\nxllcorner    1000\r\nyllcorner    2010\r\ncellsize     20\r\n"
              "NODATA_value -3e+038\r\n5.5 7.5\r\n25.5 27.5\r\n45.5 47.5");
    EXPECT_EQ(w().dataSet().header.cellsize, 10.0f) << "the data set's own header is unchanged";
}

TEST_F(ExportCommandsTest, GridCommandsWaitWhileAFileIsWritten) {
    std::ostringstream s;
    for (int r = 0; r < 120; ++r) s << r << ";" << r + 1 << "\n";
    load(s.str());
    const geo::EditCellMatrix before = w().dataSet().grid.matrix;
    // With the whole grid selected a raise would have cells to change, so the unchanged matrix
    // checked below really shows a refusal.
    QTest::mouseClick(find<QPushButton>("btSelectAllTerrain"), Qt::LeftButton);

    bool ranDuringWrite = false;
    // Queued before the export starts, and fires when events are next processed, which is from
    // inside the writer. The flag catches the case in which the writer runs through without
    // processing events and none of these checks happen.
    QTimer::singleShot(0, &w(), [&] {
        ranDuringWrite = true;
        for (QWidget* b : {static_cast<QWidget*>(find<QPushButton>("btOpenFile")),
                           static_cast<QWidget*>(find<QPushButton>("btImportVector")),
                           static_cast<QWidget*>(find<QPushButton>("btExportSelection")),
                           static_cast<QWidget*>(find<QPushButton>("btRaiseTerrain")),
                           static_cast<QWidget*>(find<QPushButton>("btLowerTerrain")),
                           static_cast<QWidget*>(find<QPushButton>("btSetToDepth")),
                           static_cast<QWidget*>(find<QPushButton>("btResetTerrain")),
                           static_cast<QWidget*>(find<QPushButton>("btTranslate"))})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        for (QAction* a : {find<QAction>("FileOpen1"), find<QAction>("meCreateXYZFile"),
                           find<QAction>("meDecimateFile"), find<QAction>("miReverseHeightsDepths")})
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        // Reached anyway (the pop-up menus' items stay enabled): refused.
        for (const char* item : {"btReverseEW", "btReverseNS", "btRotateRight", "btReverseZ", "miAlter10"})
            find<QAction>(item)->trigger();
        EXPECT_EQ(w().dataSet().grid.matrix, before);
        // The rest of the window stays usable: the read-out follows the pointer.
        find<QLabel>("lbMousePosDepth")->setText(" ");
        QTest::mouseMove(overlay(), QPoint(5, 5));
        EXPECT_NE(find<QLabel>("lbMousePosDepth")->text(), " ");
    });
    const QString out = work.filePath("big.csv");
    exportTo(out);
    EXPECT_TRUE(ranDuringWrite) << "the writer lets events run";
    EXPECT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    EXPECT_TRUE(readAll(out).startsWith("0;1\r\n1;2\r\n"));
    for (QWidget* b : {static_cast<QWidget*>(find<QPushButton>("btOpenFile")),
                       static_cast<QWidget*>(find<QPushButton>("btExportSelection")),
                       static_cast<QWidget*>(find<QPushButton>("btSetToDepth")),
                       static_cast<QWidget*>(find<QPushButton>("btTranslate"))})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(find<QAction>("miReverseHeightsDepths")->isEnabled());
}

TEST_F(ExportCommandsTest, RangeChangedDuringAWriteDoesNotReachTheFile) {
    // Three columns, two exported: a reset of the range while the file is written must not
    // widen the rows still to come (nor, in xyz form, index past the points laid out).
    std::ostringstream s;
    for (int r = 0; r < 120; ++r) s << r << ";" << r + 1 << ";" << r + 2 << "\n";
    load(s.str());
    for (const bool xyz : {false, true}) {
        SCOPED_TRACE(xyz ? "xyz" : "grid");
        // Typed again in each pass, because the first pass ends with the range reset to all three
        // columns.
        setRange("0", "1", "0", "119");
        bool reset = false;
        QTimer::singleShot(0, &w(), [&] {
            reset = true;
            QTest::mouseClick(find<QPushButton>("btResetRange"), Qt::LeftButton);
        });
        const QString out = work.filePath(xyz ? "part.xyz" : "part.csv");
        prompt.fileAnswers.push_back(out);
        if (xyz)
            chooseFromMenuBar(find<QMenuBar>("MainMenu1"), find<QMenu>("Tools1"), find<QAction>("meCreateXYZFile"));
        else
            QTest::mouseClick(find<QPushButton>("btExportSelection"), Qt::LeftButton);
        EXPECT_TRUE(reset) << "the writer lets events run";
        EXPECT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
        const QStringList lines = readAll(out).split("\r\n");
        // No line end follows the last line, so the split gives no empty extra piece: 120 rows as
        // a grid, and 2 columns x 120 rows = 240 points as xyz.
        ASSERT_EQ(lines.size(), xyz ? 240 : 120);
        if (!xyz) {
            // Two columns have one separator between them; a row widened by the reset would have
            // two.
            for (const QString& line : lines) EXPECT_EQ(line.count(';'), 1) << line.toStdString();
        }
        prompt.clear();
    }
}

}  // namespace
}  // namespace geoui::test
