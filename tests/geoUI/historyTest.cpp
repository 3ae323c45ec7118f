// The edit history as a user meets it: every kind of step undone and redone to the exact
// cells, through the Edit menu's shortcuts and the history list; the title's mark; the
// question before unsaved edits are put aside, with each of its answers, on Open and on
// closing; Save and Save as; the history's memory bound; the edit log saved by the
// window and replayed by depthforge-cli to the bytes of the window's export.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QUndoView>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>

#include "editLog.h"
#include "guiFixture.h"
#include "mainWindow.h"
#include "vectorImportDialog.h"
#include "xyzFormatDialog.h"

namespace geoui::test {
namespace {

// Four columns by three rows, with one cell without data in row 1, column 1. The unequal sides
// make a rotation show in the header and the size texts, and the empty cell carries a NaN through
// the steps.
const char* kEsri =
    "ncols 4\nnrows 3\nxllcorner 1000\nyllcorner 2000\ncellsize 10\nNODATA_value -9999\n"
    "1 2 3 4\n5 -9999 7 8\n9 10 11 12.5\n";

// What a step may change: the cells bit for bit (NaN and the sign of zero too), the
// header, and the size the panels show.
struct Snapshot {
    geo::EditCellMatrix cells;
    std::int32_t ncols = 0, nrows = 0;
    bool esri = false;
    QString sizeText;
};

::testing::AssertionResult same(const Snapshot& a, const Snapshot& b) {
    // The shapes are compared first, because the memcmp below takes its length from a alone and
    // would read past the end of a smaller b.
    if (a.cells.rows() != b.cells.rows() || a.cells.cols() != b.cells.cols())
        return ::testing::AssertionFailure() << a.cells.rows() << "x" << a.cells.cols() << " vs " << b.cells.rows()
                                             << "x" << b.cells.cols();
    // Bytes are compared because as floats a NaN differs from itself and -0 equals 0: an untouched
    // cell without data would look changed, and a lost sign would go unseen. The size test keeps
    // memcmp away from the data pointer of an empty matrix.
    if (a.cells.size() > 0 && std::memcmp(a.cells.data(), b.cells.data(), a.cells.size() * sizeof(geo::EditCell)) != 0)
        return ::testing::AssertionFailure() << "cells differ";
    if (a.ncols != b.ncols || a.nrows != b.nrows || a.esri != b.esri)
        return ::testing::AssertionFailure() << "headers differ";
    if (a.sizeText != b.sizeText)
        return ::testing::AssertionFailure() << a.sizeText.toStdString() << " vs " << b.sizeText.toStdString();
    return ::testing::AssertionSuccess();
}

// Adds to the shown window the ways a user reaches the history: shortcuts, menu actions, the list
// of steps, exports and the command line tool. Most helpers click through the real controls, so a
// command that is disabled when a test needs it shows up as a missing change.
class HistoryTest : public ShownWindowTest {
protected:
    void SetUp() override {
        ShownWindowTest::SetUp();
        QApplication::setActiveWindow(&w());
    }

    // Expects no error message, and clears the record so that the test's own prompt calls start at
    // index 0. If there are unsaved edits, the caller must queue a save choice first, as the open
    // command asks about them.
    void open(const QString& path) {
        openRaster(path);
        ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
        prompt.clear();
    }
    // Copies the matrix, so the result stays as it was while later steps change the grid.
    Snapshot snapshot() {
        const geo::DataSet& d = w().dataSet();
        return {d.grid.matrix, d.header.ncols, d.header.nrows, d.header.isEsri,
                find<QLabel>("lbFieldsPerLine")->text() + find<QLabel>("lbTotLines")->text()};
    }
    QAction* action(const char* name) { return find<QAction>(name); }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers) {
        // The offscreen platform does not give a window back its activation after a
        // command disabled it; a desktop does.
        QApplication::setActiveWindow(&w());
        QTest::keyClick(&w(), k, modifiers);
    }
    void undo() { key(Qt::Key_Z, Qt::ControlModifier); }
    void redo() { key(Qt::Key_Y, Qt::ControlModifier); }
    void selectAll() { find<QPushButton>("btSelectAllTerrain")->click(); }
    // Both the raise and the lower button open the same pop-up menu, so the button clicked decides
    // the direction. The metres must match one of its items, which are named miAlter followed by
    // the number.
    void alterTerrain(const char* button, int metres) {
        QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton);
        clickMenuItem(find<QMenu>("puAlterTerrain"),
                      find<QMenu>("puAlterTerrain")->findChild<QAction*>(QStringLiteral("miAlter%1").arg(metres)));
    }
    // A right drag over part of the picture: a rectangular edit region.
    void rightDrag(QPoint from, QPoint to) {
        QTest::mousePress(overlay(), Qt::RightButton, {}, from);
        QTest::mouseMove(overlay(), to);
        QTest::mouseRelease(overlay(), Qt::RightButton, {}, to);
    }
    // "Import vector file" with the xyz file: target length, header line skipped, OK.
    void importXyz(const QString& path, int targetLength) {
        // Two modal dialogs are nested here. The outer callback runs while the import dialog is
        // open; it queues the file and arms the inner callback before clicking btOpenXYZ, because
        // that click does not return until the format dialog has been closed. Then the import
        // dialog's own OK is clicked.
        VectorImportDialog& d = *program->vectorImportDialog();
        XyzFormatDialog& format = *program->xyzFormatDialog();
        // The path and the length are captured by value, as this callback runs later from a timer;
        // the references it takes are to this function's locals, which live on while the click at
        // the end blocks.
        whenVisible(&d, [&, path, targetLength] {
            d.edNXY->setText(QString::number(targetLength));
            prompt.fileAnswers.push_back(path);
            whenVisible(&format, [&] {
                auto* lines = findIn<QTableWidget>(&format, "sg");
                // The click on the table's second row, item(1, 1), makes the file's second line
                // the first one read, which leaves out the "x,y,z" header.
                QTest::mouseClick(lines->viewport(), Qt::LeftButton, {},
                                  lines->visualItemRect(lines->item(1, 1)).center());
                findIn<QPushButton>(&format, "btOK")->click();
            });
            QTest::mouseClick(d.btOpenXYZ, Qt::LeftButton);
            d.btOK->click();
        });
        QTest::mouseClick(find<QPushButton>("btImportVector"), Qt::LeftButton);
    }
    QUndoView* historyList() { return find<QUndoView>("lvUndoHistory"); }
    // Row 0 of a QUndoView stands for the state before the first step, so callers use mid(1) to
    // get the steps alone. Row n is the state after n steps.
    QStringList historyTexts() {
        QStringList texts;
        const QAbstractItemModel* m = historyList()->model();
        for (int i = 0; i < m->rowCount(); ++i) texts << m->index(i, 0).data().toString();
        return texts;
    }
    // Goes through the window's export command with the range as it stands, so that the text can
    // be compared with the command line tool's file byte for byte.
    QString exported(const QString& name) {
        prompt.fileAnswers.push_back(work.filePath(name));
        find<QPushButton>("btExportSelection")->click();
        QFile f(work.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        return QString::fromLatin1(f.readAll());
    }
    // depthforge-cli apply FILE LOG OUT; its exit code.
    int cliApply(const QString& source, const QString& log, const QString& out) {
        // The paths are put in single quotes so that the shell keeps each one as a single
        // argument. Error output goes to cli.err in the working directory, where it stays out of
        // the test's own output.
        const QString command = QStringLiteral("'%1' apply '%2' '%3' '%4' 2>'%5'")
                                    .arg(QStringLiteral(DF_CLI_PATH), source, log, out, work.filePath("cli.err"));
        const int status = std::system(("LC_ALL=C " + command).toLocal8Bit().constData());
        // The status from std::system holds more than the exit code and has to be unpacked; a tool
        // ended by a signal gives -1, which no test takes for success.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

}  // namespace

// Runs twelve steps in a row and checks each one as it is made, by undo and by both redo
// shortcuts, then walks the whole chain back and forth. The second walk finds steps that restore
// correctly on their own but disturb the ones kept before them.
TEST_F(HistoryTest, UndoAndRedoRestoreTheExactCellsOfEveryKindOfStep) {
    open(writeFile("grid.csv", numberedGrid(6, 9)));
    const QString esri = writeFile("other.asc", kEsri);
    const QString points = writeFile("points.xyz", "x,y,z\n0,0,1\n40,0,2\n0,20,3\n40,20,5\n20,10,4\n");
    struct Case {
        const char* step;  // as the Edit menu names it
        std::function<void()> act;
    };
    // The order matters, as each step starts from the result of the one before. "Set depth" and
    // "Reset edits" work on the region that the right drag chose, and the reset has something to
    // do only because of the edits above it. Opening and importing find unsaved edits and so need
    // a queued choice. After the import the region is selected anew, while edHeight still holds
    // 7.5.
    const Case cases[] = {
        {"Raise 10 m", [&] { selectAll(), alterTerrain("btRaiseTerrain", 10); }},
        {"Lower 100 m", [&] { rightDrag({40, 40}, {250, 180}), alterTerrain("btLowerTerrain", 100); }},
        {"Set depth 7.5 m", [&] {
             find<QLineEdit>("edHeight")->setText("7.5");
             find<QPushButton>("btSetToDepth")->click();
         }},
        {"Reset edits", [&] { find<QPushButton>("btResetTerrain")->click(); }},
        {"Raise 1 m", [&] { selectAll(), alterTerrain("btRaiseTerrain", 1); }},
        {"Reverse heights and depths", [&] { action("miReverseHeightsDepths")->trigger(); }},
        {"Mirror east-west", [&] { action("btReverseEW")->trigger(); }},
        {"Mirror north-south", [&] { action("btReverseNS")->trigger(); }},
        {"Rotate clockwise", [&] { action("btRotateRight")->trigger(); }},
        {"Open other.asc", [&] {
             prompt.saveChoices.push_back(SaveChoice::discard);
             openRaster(esri);
         }},
        {"Import points.xyz", [&] {
             prompt.saveChoices.push_back(SaveChoice::discard);
             importXyz(points, 8);
         }},
        {"Set depth 7.5 m", [&] {
             selectAll();
             find<QPushButton>("btSetToDepth")->click();
         }},
    };
    // Holds the loaded grid at index 0 and the result of step n at index n, so twelve steps make
    // thirteen states.
    std::vector<Snapshot> states{snapshot()};
    for (const Case& c : cases) {
        c.act();
        ASSERT_TRUE(prompt.errors().isEmpty()) << c.step << ": " << prompt.errors().join('|').toStdString();
        const Snapshot before = states.back(), after = snapshot();
        // Without this a step that did nothing would pass the undo and redo checks below.
        EXPECT_FALSE(same(before, after)) << c.step << " changed nothing";
        EXPECT_EQ(action("miUndo")->text(), QStringLiteral("Undo ") + c.step);
        undo();
        EXPECT_TRUE(same(snapshot(), before)) << "undo " << c.step;
        EXPECT_EQ(action("miRedo")->text(), QStringLiteral("Redo ") + c.step);
        redo();
        EXPECT_TRUE(same(snapshot(), after)) << "redo " << c.step;
        // The other redo shortcut.
        undo();
        // Comes after another undo, so that this shortcut has a step to redo.
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(same(snapshot(), after)) << "Ctrl+Shift+Z " << c.step;
        states.push_back(after);
    }
    // All the way back, then forward again: each state on the way is the one it was.
    for (auto s = states.rbegin() + 1; s != states.rend(); ++s) {
        // The walk starts one before the last state, because the last is the one on show. With
        // thirteen states the first undo must give index 11, and the printed number is rend() - s
        // - 1 = 12 - 1 = 11.
        undo();
        EXPECT_TRUE(same(snapshot(), *s)) << "state " << (states.rend() - s - 1);
    }
    // Nothing is left to undo exactly when the loaded grid is reached, so no step was recorded
    // twice or on the side.
    EXPECT_FALSE(action("miUndo")->isEnabled());
    for (std::size_t s = 1; s < states.size(); ++s) {
        redo();
        EXPECT_TRUE(same(snapshot(), states[s])) << "state " << s;
    }
    EXPECT_FALSE(action("miRedo")->isEnabled());
}

// The list both shows the steps and moves through them, so the test compares the data set after
// each click as well as the texts. The 5 x 7 grid becomes 7 x 5 when rotated, which lets the row
// count tell on which side of the rotation the history stands.
TEST_F(HistoryTest, TheHistoryListShowsTheStepsAndJumpsToOne) {
    open(writeFile("grid.csv", numberedGrid(5, 7)));
    action("miUndoHistory")->trigger();
    EXPECT_TRUE(find<QDockWidget>("dkUndoHistory")->isVisible());
    const Snapshot loaded = snapshot();
    selectAll();
    alterTerrain("btRaiseTerrain", 10);
    const Snapshot raised = snapshot();
    action("btRotateRight")->trigger();
    alterTerrain("btLowerTerrain", 1);
    EXPECT_EQ(historyTexts().mid(1), QStringList({"Raise 10 m", "Rotate clockwise", "Lower 1 m"}));

    // A click on a row brings the data set to the state after that step.
    QUndoView* list = historyList();
    // Works out the row's place at the moment of the click, since the list's contents change as
    // steps are added and dropped.
    auto clickRow = [&](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
    };
    clickRow(1);
    EXPECT_TRUE(same(snapshot(), raised));
    // The grid before the rotation has five rows, so the last row index is 4; the rotated one has
    // seven, and a range left behind would read 6.
    EXPECT_EQ(find<QLineEdit>("edSuby1")->text(), "4") << "the range follows the grid's shape back";
    clickRow(0);
    EXPECT_TRUE(same(snapshot(), loaded));
    // Jumps forward over three steps in one click, from the loaded grid to the last state, and the
    // rotated shape with its seven rows is back.
    clickRow(3);
    EXPECT_EQ(w().dataSet().grid.matrix.rows(), 7);
    EXPECT_EQ(action("miUndo")->text(), "Undo Lower 1 m");

    // A new step after an undo takes the place of the steps undone.
    undo();
    undo();
    // Two undos have taken back "Lower 1 m" and "Rotate clockwise", so just the raise is left
    // under the new step.
    action("btReverseEW")->trigger();
    EXPECT_EQ(historyTexts().mid(1), QStringList({"Raise 10 m", "Mirror east-west"}));
    // The same action that showed the panel hides it again.
    action("miUndoHistory")->trigger();
    EXPECT_FALSE(find<QDockWidget>("dkUndoHistory")->isVisible());
}

// Follows the title, the modified flag and the recovery journal through one edit, its undo, its
// redo and a save. The three must agree: a journal exists exactly while there are unsaved edits.
TEST_F(HistoryTest, TheTitleNamesTheFileAndMarksUnsavedEdits) {
    EXPECT_EQ(w().windowTitle(), "Depthforge");
    open(writeFile("survey.csv", numberedGrid(3, 4)));
    // The [*] is Qt's placeholder for the unsaved mark. windowTitle() returns it as it stands,
    // whether or not the mark is shown, which is why the flag is tested on its own.
    EXPECT_EQ(w().windowTitle(), "survey.csv[*] - Depthforge");
    EXPECT_FALSE(w().isWindowModified());
    EXPECT_FALSE(w().journal().exists());
    selectAll();
    alterTerrain("btRaiseTerrain", 1);
    EXPECT_TRUE(w().isWindowModified());
    EXPECT_TRUE(w().journal().exists()) << "unsaved edits are journalled";
    // The flush brings the file on disk up to date with the journal before it is read back; the
    // file then holds the single raise.
    w().journal().flush();
    EXPECT_EQ(geo::readEditLogFile(QFile::encodeName(w().journal().path()).toStdString()).steps.size(), 1u);
    undo();
    EXPECT_FALSE(w().isWindowModified()) << "back to the file as loaded";
    EXPECT_FALSE(w().journal().exists());
    // Flushed here too, so that the removal has reached the disk before the file's absence is
    // checked.
    w().journal().flush();
    EXPECT_FALSE(QFile::exists(w().journal().path()));
    // Puts the edit back, so that the save below has something unsaved to clear.
    redo();
    // Saved: the title names the file saved to, without the mark.
    prompt.fileAnswers.push_back(work.filePath("saved.csv"));
    action("miSaveAs")->trigger();
    EXPECT_EQ(w().windowTitle(), "saved.csv[*] - Depthforge");
    EXPECT_FALSE(w().isWindowModified());
    EXPECT_FALSE(w().journal().exists());
}

// Each round opens first.csv, edits it and tries to open second.csv with one of the three answers.
// The number of rows tells which grid is loaded afterwards: 3 for the first file, 2 for the
// second.
TEST_F(HistoryTest, OpenAsksBeforeUnsavedEditsArePutAside) {
    const QString first = writeFile("first.csv", numberedGrid(3, 4));
    const QString second = writeFile("second.csv", numberedGrid(2, 2));
    struct Case {
        const char* name;
        SaveChoice answer;
        bool opened;
    };
    for (const Case& c : {Case{"Cancel", SaveChoice::cancel, false}, Case{"Discard", SaveChoice::discard, true},
                          Case{"Save", SaveChoice::save, true}}) {
        // The round before ends with the edited grid back in place, so opening first.csv would ask
        // its own question. That one is answered here, outside the part under test.
        if (w().isWindowModified()) prompt.saveChoices.push_back(SaveChoice::discard);
        open(first);
        selectAll();
        alterTerrain("btRaiseTerrain", 10);
        const Snapshot edited = snapshot();
        prompt.clear();
        prompt.saveChoices.push_back(c.answer);
        const QString savedTo = work.filePath(QStringLiteral("saved-%1.csv").arg(c.name));
        // File answers are used in the order queued: the save dialog comes before the open dialog,
        // so the name to save to has to go in first.
        if (c.answer == SaveChoice::save) prompt.fileAnswers.push_back(savedTo);  // Save as, first
        if (c.opened) prompt.fileAnswers.push_back(second);
        find<QPushButton>("btOpenFile")->click();

        ASSERT_TRUE(prompt.errors().isEmpty()) << c.name << prompt.errors().join('|').toStdString();
        ASSERT_FALSE(prompt.calls.empty());
        EXPECT_EQ(prompt.calls[0].kind, ScriptedPrompt::Kind::saveChanges) << c.name;
        EXPECT_TRUE(prompt.calls[0].text.contains("first.csv")) << prompt.calls[0].text.toStdString();
        EXPECT_TRUE(prompt.calls[0].text.endsWith("Save changes?")) << prompt.calls[0].text.toStdString();
        EXPECT_EQ(w().dataSet().grid.matrix.rows(), c.opened ? 2 : 3) << c.name;
        // Both dialogs must have been asked for; an answer left over would mean that the save or
        // the open was skipped.
        EXPECT_TRUE(prompt.fileAnswers.empty()) << c.name << ": a dialog was not asked for";
        if (c.answer == SaveChoice::save) {
            QFile saved(savedTo);
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << c.name;
            // The first row held 1, 2, 3 and 4, and raising by 10 takes 10 off each depth, so the
            // file starts with -9, -8 and -7.
            EXPECT_EQ(saved.readAll().left(8), "-9;-8;-7") << "the edits are in the saved file";
        }
        // Whatever the answer, the edited data set is a step back in the history.
        if (c.opened) undo();
        // After Cancel the edited grid is still on show. After the other two answers one undo
        // takes back the open and must bring the edits with it, the discarded ones as well.
        EXPECT_TRUE(same(snapshot(), edited)) << c.name;
        prompt.saveChoices.clear();
        prompt.clear();
    }
}

// The window object outlives its closing, so one test can go through all the answers by opening
// the file and showing the window again. Cancel must leave the window open with its journal, while
// Discard and Save close it and remove the journal.
TEST_F(HistoryTest, ClosingAsksBeforeUnsavedEditsAreLost) {
    const QString grid = writeFile("grid.csv", numberedGrid(3, 4));
    open(grid);
    // Nothing unsaved: no question.
    EXPECT_TRUE(w().close());
    EXPECT_TRUE(prompt.calls.empty());

    struct Case {
        const char* name;
        SaveChoice answer;
        bool closes;
        bool journalKept;
    };
    for (const Case& c : {Case{"Cancel", SaveChoice::cancel, false, true},
                          Case{"Discard", SaveChoice::discard, true, false},
                          Case{"Save", SaveChoice::save, true, false}}) {
        if (w().isWindowModified()) prompt.saveChoices.push_back(SaveChoice::discard);
        // Works on the closed window too, because openRaster calls click() on the button and needs
        // no mouse event; the window is shown again just below.
        open(grid);
        w().show();
        selectAll();
        alterTerrain("btRaiseTerrain", 10);
        ASSERT_TRUE(w().journal().exists());
        // The path is taken while the journal exists, so that the check after closing looks at the
        // same file.
        const QString journal = w().journal().path();
        prompt.clear();
        prompt.saveChoices.push_back(c.answer);
        const QString savedTo = work.filePath(QStringLiteral("closing-%1.csv").arg(c.name));
        if (c.answer == SaveChoice::save) prompt.fileAnswers.push_back(savedTo);
        // File > Exit closes the window as its close box does.
        action("FileExit1")->trigger();
        // Whether the journal file is kept or removed can be read from the disk only after its
        // pending work has been carried out.
        w().journal().flush();
        EXPECT_EQ(w().isVisible(), !c.closes) << c.name;
        // Exactly one question per close: the record was cleared after the open, so the choice
        // queued for that cannot be counted here.
        ASSERT_EQ(prompt.texts(ScriptedPrompt::Kind::saveChanges).size(), 1) << c.name;
        EXPECT_EQ(QFile::exists(journal), c.journalKept) << c.name;
        EXPECT_EQ(QFile::exists(savedTo), c.answer == SaveChoice::save) << c.name;
        prompt.clear();
    }
}

// Goes through Save without a file to write to, Save as over the source with both answers, and
// Save again once a file is known. The source may change only after the confirmation has been
// answered with yes.
TEST_F(HistoryTest, SaveWritesTheGridWithItsEditsAndNeverTheSourceUnasked) {
    const QString source = writeFile("survey.asc", kEsri);
    open(source);
    selectAll();
    alterTerrain("btRaiseTerrain", 1);
    // Save without a file saved to asks for one, beside the source under a name of its own.
    prompt.fileAnswers.push_back(QString());
    action("miSave")->trigger();
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].kind, ScriptedPrompt::Kind::saveFile);
    EXPECT_EQ(prompt.calls[0].options.directory, work.filePath("survey-edited.asc"));
    // The grid's own text form first; GeoTIFF and NetCDF after it where GDAL is built.
    EXPECT_TRUE(prompt.calls[0].options.filter.startsWith("ESRI ASCII grids|*.asc|All files|*.*"))
        << prompt.calls[0].options.filter.toStdString();
    EXPECT_TRUE(w().isWindowModified()) << "cancelled: still unsaved";

    // Chosen over the source: only on a Yes.
    for (const bool replace : {false, true}) {
        prompt.clear();
        prompt.fileAnswers.push_back(source);
        prompt.confirmAnswers.push_back(replace);
        action("miSaveAs")->trigger();
        ASSERT_EQ(prompt.texts(ScriptedPrompt::Kind::confirm).size(), 1);
        EXPECT_TRUE(prompt.texts(ScriptedPrompt::Kind::confirm)[0].startsWith("survey.asc is the file these edits"));
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Reads both ways: on a no the source must be byte for byte what it was, on a yes it must
        // differ. The modified flag follows the same rule, as a refused save leaves the edits
        // unsaved.
        EXPECT_EQ(f.readAll() == QByteArray(kEsri), !replace);
        EXPECT_EQ(w().isWindowModified(), !replace);
    }
    // Saved once, Save writes there again without asking.
    alterTerrain("btRaiseTerrain", 1);
    prompt.clear();
    action("miSave")->trigger();
    EXPECT_TRUE(prompt.calls.empty());
    EXPECT_FALSE(w().isWindowModified());
    QFile saved(source);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The first row 1 2 3 4 has been raised by 1 twice, once before and once after the first save,
    // which gives -1 0 1 2. The spaces and the \r\n show the ESRI text form.
    EXPECT_TRUE(saved.readAll().contains("\r\n-1 0 1 2\r\n")) << "raised twice, written as the export writes";
}

// Saves the log and the window's export from the same state, then lets the command line tool apply
// the log to the untouched source. Equal bytes mean that the log holds all the tool needs, the
// edit region among it. The same is done with a vector import as the source, and then again from
// before the import.
TEST_F(HistoryTest, TheEditLogReplaysToTheBytesOfTheWindowsExport) {
    // A raster source: edits in a region, a rotation, a depth; then an imported grid as
    // the source of the next log.
    const QString source = writeFile("survey.asc", kEsri);
    open(source);
    rightDrag({10, 10}, {200, 150});
    alterTerrain("btLowerTerrain", 100);
    action("btRotateRight")->trigger();
    selectAll();
    find<QLineEdit>("edHeight")->setText("-2.5");
    find<QPushButton>("btSetToDepth")->click();
    prompt.fileAnswers.push_back(work.filePath("survey-edits.json"));
    action("miSaveEditLog")->trigger();
    // Taken without any edit after the log was saved, so that both describe the same grid.
    const QString windowExport = exported("window.asc");
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    ASSERT_EQ(cliApply(source, work.filePath("survey-edits.json"), work.filePath("cli.asc")), 0);
    QFile cli(work.filePath("cli.asc"));
    ASSERT_TRUE(cli.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(cli.readAll()), windowExport);
    const geo::EditLog log = geo::readEditLogFile(work.filePath("survey-edits.json").toStdString());
    // The steps are the lowering, the rotation and the depth. Choosing a region makes no step of
    // its own.
    EXPECT_EQ(log.steps.size(), 3u);

    const QString points = writeFile("points.xyz", "x,y,z\n0,0,1\n40,0,2\n0,20,3\n40,20,5\n20,10,4\n");
    prompt.saveChoices.push_back(SaveChoice::discard);
    importXyz(points, 8);
    // A fresh region is needed for the raise below, as the import has replaced the grid.
    action("btReverseNS")->trigger();
    selectAll();
    alterTerrain("btRaiseTerrain", 1);
    prompt.fileAnswers.push_back(work.filePath("import-edits.json"));
    action("miSaveEditLog")->trigger();
    const QString importExport = exported("import-window.asc");
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    ASSERT_EQ(cliApply(points, work.filePath("import-edits.json"), work.filePath("import-cli.asc")), 0);
    QFile importCli(work.filePath("import-cli.asc"));
    ASSERT_TRUE(importCli.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(importCli.readAll()), importExport);
    const geo::EditLog importLog = geo::readEditLogFile(work.filePath("import-edits.json").toStdString());
    EXPECT_EQ(importLog.source.kind, geo::EditLogSource::Kind::vectorImport);
    EXPECT_EQ(importLog.steps.size(), 2u) << "only the steps since the import";

    // Undo past the import: the log is the raster file's again.
    for (int i = 0; i < 3; ++i) undo();
    prompt.fileAnswers.push_back(work.filePath("again.json"));
    action("miSaveEditLog")->trigger();
    // Three undos take back the raise, the mirroring and the import itself. The history stands
    // again after the three steps on survey.asc, so the log must equal the first one saved.
    EXPECT_EQ(geo::readEditLogFile(work.filePath("again.json").toStdString()).steps, log.steps);
}

// The repair tools from the Tools menu: each works inside the edit region, undoes and redoes
// cell for cell, and its saved log replays through the CLI to the bytes of the window's
// export.
TEST_F(HistoryTest, RepairToolsUndoRedoAndReplay) {
    // Without the holes the cells would count 1 to 30 row by row, an even slope, so a good fill
    // gives back the missing numbers: 8, 16 and 17. The corner (0,0) lies on the border. Cell
    // (1,1) touches it just diagonally and is still filled, so diagonal neighbours do not join
    // holes.
    const QString source = writeFile("holes.asc",
                                     "ncols 6\nnrows 5\nxllcorner 1000\nyllcorner 2000\ncellsize 10\n"
                                     "NODATA_value -9999\n"
                                     "-9999 2 3 4 5 6\n7 -9999 9 10 11 12\n13 14 15 -9999 -9999 18\n"
                                     "19 20 21 22 23 24\n25 26 27 28 29 30\n");
    open(source);
    EXPECT_FALSE(action("miFillHoles")->isEnabled()) << "no edit region yet";
    selectAll();
    ASSERT_TRUE(action("miFillHoles")->isEnabled());
    const Snapshot loaded = snapshot();

    // Holes of at most 1 cell: (1,1) only; a typed size that is no whole number is refused.
    prompt.textAnswers = {"1.5"};
    action("miFillSmallHoles")->trigger();
    // value(0) gives an empty string when no message came, so a missing refusal fails the
    // comparison instead of reading past the list's end.
    EXPECT_EQ(prompt.informations().value(0), QStringLiteral("Enter a whole number of cells of at least 1"));
    EXPECT_TRUE(same(snapshot(), loaded));
    prompt.clear();
    prompt.textAnswers = {"1"};
    action("miFillSmallHoles")->trigger();
    const Snapshot small = snapshot();
    EXPECT_NEAR(small.cells(1, 1).val(), 8.0f, 1e-3);
    // The two empty cells side by side form one hole of 2 cells, above the limit of 1, so it has
    // to stay open here.
    EXPECT_TRUE(std::isnan(small.cells(2, 3).val()));
    EXPECT_EQ(action("miUndo")->text(), QStringLiteral("Undo Fill holes up to 1 cell"));
    action("miFillHoles")->trigger();
    const Snapshot all = snapshot();
    // The fill is computed, so it is compared within a tolerance; the undo and redo checks use the
    // exact bytes.
    EXPECT_NEAR(all.cells(2, 3).val(), 16.0f, 1e-3);
    EXPECT_NEAR(all.cells(2, 4).val(), 17.0f, 1e-3);
    EXPECT_TRUE(std::isnan(all.cells(0, 0).val())) << "open to the border";
    undo();
    EXPECT_TRUE(same(snapshot(), small));
    undo();
    EXPECT_TRUE(same(snapshot(), loaded));
    action("miRedo")->trigger();
    action("miRedo")->trigger();
    // Undone with the shortcut and redone with the menu action, so both routes are used. The
    // filled state is left in place for the smoothing.
    EXPECT_TRUE(same(snapshot(), all));

    // Smoothing, plain and shoal-safe: the shoal-safe one makes no cell deeper.
    prompt.textAnswers = {"0"};
    action("miSmooth")->trigger();
    EXPECT_EQ(prompt.informations().value(0), QStringLiteral("The smoothing radius must be from 1 to 1000 cells, and a "
                                                             "strength after it above 0 and at most 1"));
    EXPECT_TRUE(same(snapshot(), all));
    prompt.clear();
    prompt.textAnswers = {"1"};
    action("miSmoothShoalSafe")->trigger();
    EXPECT_EQ(action("miUndo")->text(), QStringLiteral("Undo Smooth 1 cell, shoal-safe"));
    const Snapshot safe = snapshot();
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 6; ++c)
            if (!std::isnan(all.cells(r, c).val())) {
                // Values are depths, so "no deeper" means less than or equal. Cells without data
                // are left out, as a comparison with NaN is false and would fail.
                EXPECT_LE(safe.cells(r, c).val(), all.cells(r, c).val()) << r << "," << c;
            }
    // The radius comes first and the strength after the semicolon; the earlier answers without one
    // leave the strength out of the step's name.
    prompt.textAnswers = {"2; 0.5"};
    action("miSmooth")->trigger();
    EXPECT_EQ(action("miUndo")->text(), QStringLiteral("Undo Smooth 2 cells, strength 0.5"));
    EXPECT_FALSE(same(snapshot(), safe));
    undo();
    EXPECT_TRUE(same(snapshot(), safe));
    // Redone so that the step is part of the state that is limited next and of the log saved at
    // the end.
    action("miRedo")->trigger();

    // Slopes limited to rx0 0.05, shoal-safe: no wet pair steeper, no cell deeper.
    prompt.textAnswers = {"1.5"};
    action("miLimitRx0")->trigger();
    EXPECT_EQ(prompt.informations().value(0), QStringLiteral("The rx0 limit must lie between 0 and 1 (0.2 is common)"));
    prompt.clear();
    const Snapshot smoothed = snapshot();
    // The option follows the limit after a colon, and both turn up in the step's name.
    prompt.textAnswers = {"0.05:shoal-safe"};
    action("miLimitRx0")->trigger();
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    // Checked on the whole grid and not just where cells changed, since easing one pair of
    // neighbours can steepen the next.
    EXPECT_LE(geo::largestRx0(snapshot().cells), 0.05);
    EXPECT_EQ(action("miUndo")->text(), QStringLiteral("Undo Limit rx0 to 0.05, shoal-safe"));
    undo();
    EXPECT_TRUE(same(snapshot(), smoothed));
    action("miRedo")->trigger();

    prompt.fileAnswers.push_back(work.filePath("repair.json"));
    action("miSaveEditLog")->trigger();
    const QString windowExport = exported("repair-window.asc");
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    ASSERT_EQ(cliApply(source, work.filePath("repair.json"), work.filePath("repair-cli.asc")), 0);
    QFile cli(work.filePath("repair-cli.asc"));
    ASSERT_TRUE(cli.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(cli.readAll()), windowExport);
    // Two fills, two smoothings and the slope limit. The three refused entries have left no step
    // in the log, and the undone steps count once as they were redone.
    EXPECT_EQ(geo::readEditLogFile(work.filePath("repair.json").toStdString()).steps.size(), 5u);
}

TEST_F(HistoryTest, PastItsMemoryBoundTheOldestStepsAreDroppedButStayInTheLog) {
    // 1 MB of history; a "Select all" edit of this grid keeps 600 kB.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Vantor Ltd", "Depthforge")
        .setValue("history/memoryLimitMB", 1);
    // The limit is read when the program starts, so the program is ended and started again after
    // the setting is written. The old one goes first, so that two editors do not exist side by
    // side.
    program.reset();
    start(false);
    showAndWaitForFirstImage();
    prompt.clear();
    // 300 x 500 cells of 4 bytes are 600 kB, so one step fits into 1 MB and two, at 1.2 MB, do
    // not.
    open(writeFile("big.csv", numberedGrid(300, 500)));
    const Snapshot loaded = snapshot();
    selectAll();
    alterTerrain("btRaiseTerrain", 1);
    const Snapshot once = snapshot();
    // The starting state and one step: the first raise is still within the bound.
    EXPECT_EQ(historyTexts().size(), 2);
    alterTerrain("btRaiseTerrain", 10);
    EXPECT_EQ(historyTexts().mid(1), QStringList({"Raise 10 m"})) << "the oldest step went";
    EXPECT_TRUE(w().statusBar()->currentMessage().contains("dropped")) << w().statusBar()->currentMessage().toStdString();
    EXPECT_LE(w().history().memoryUsed(), w().history().memoryLimit());
    undo();
    // The undo ends at the state after the first raise, not at the loaded grid, because the step
    // that led there is no longer held.
    EXPECT_TRUE(same(snapshot(), once));
    EXPECT_FALSE(action("miUndo")->isEnabled()) << "no way back past a dropped step";
    EXPECT_TRUE(w().isWindowModified()) << "the file as loaded cannot be reached: unsaved";
    redo();
    // The log still holds both raises.
    const std::optional<geo::EditLog> log = w().history().log();
    ASSERT_TRUE(log);
    ASSERT_EQ(log->steps.size(), 2u);
    geo::DataSet replayed;
    // Replayed from the cells as loaded. If the log had lost the dropped raise of 1 along with its
    // undo data, the result would be 1 too deep everywhere.
    replayed.grid.matrix = loaded.cells;
    geo::replaySteps(log->steps, replayed.grid);
    EXPECT_EQ(replayed.grid.matrix, w().dataSet().grid.matrix);
}


// The spike finder's panel: the suspects listed, choosing one centres the zoomed view on
// it, removing one and then all are steps that undo and redo, and the saved log replays
// through the CLI to the bytes of the window's export.
TEST_F(HistoryTest, SpikesFoundSteppedThroughRemovedAndReplayed) {
    QString text = "ncols 14\nnrows 12\nxllcorner 5000\nyllcorner 7000\ncellsize 10\nNODATA_value -9999\n";
    for (int r = 0; r < 12; ++r) {
        for (int c = 0; c < 14; ++c) {
            // An even slope, so the value expected at any cell is known exactly. The spikes are
            // put in at (4,3), where 22.75 becomes 25.75, and at (9,8), where 26.5 becomes 24: one
            // too deep, one too shallow.
            double z = 20 + 0.5 * c + 0.25 * r;
            if (c == 4 && r == 3) z += 3;
            if (c == 9 && r == 8) z -= 2.5;
            text += QString::number(z) + (c < 13 ? " " : "\n");
        }
    }
    const QString source = writeFile("spiky.asc", text.toStdString());
    open(source);
    const Snapshot loaded = snapshot();
    action("miFindSpikes")->trigger();
    auto* list = find<QListWidget>("lwSpikes");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text().toStdString(), "Column 4, row 3: 25.75 m, expected 22.75 m");
    EXPECT_EQ(list->item(1)->text().toStdString(), "Column 9, row 8: 24 m, expected 26.5 m");
    // Making the row current is what moves the view; no button is needed.
    list->setCurrentRow(1);
    EXPECT_FALSE(w().view().isFitted()) << "zoomed in on the suspect";
    const geo::PictureMapping m = w().view().mapping();
    const QSize view = find<QWidget>("imgDepths")->size();
    // CellIndex takes the column first, while cells(row, column) takes the row first, so the same
    // suspect is {9, 8} here and cells(8, 9) below.
    EXPECT_EQ(m.cellAt(view.width() / 2, view.height() / 2), (geo::CellIndex{9, 8})) << "in the middle of the view";

    find<QPushButton>("btRemoveSpike")->click();
    EXPECT_TRUE(std::isnan(snapshot().cells(8, 9).val()));
    EXPECT_EQ(action("miUndo")->text(), QStringLiteral("Undo Remove the cell at column 9, row 8"));
    EXPECT_EQ(list->count(), 1) << "the list follows the grid";
    undo();
    EXPECT_TRUE(same(snapshot(), loaded));
    // The undo brings the suspect back into the list as well as into the grid.
    EXPECT_EQ(list->count(), 2);
    find<QPushButton>("btRemoveAllSpikes")->click();
    const Snapshot cleared = snapshot();
    EXPECT_TRUE(std::isnan(cleared.cells(3, 4).val()));
    EXPECT_TRUE(std::isnan(cleared.cells(8, 9).val()));
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(find<QPushButton>("btRemoveAllSpikes")->isEnabled());
    // Both removals are one step, so a single undo gives back the loaded grid.
    undo();
    EXPECT_TRUE(same(snapshot(), loaded));
    redo();
    EXPECT_TRUE(same(snapshot(), cleared));
    list->setCurrentRow(-1);

    // One removed by hand too, then the log replayed.
    undo();
    list->setCurrentRow(0);
    // The undo before this has refilled the list, so row 0 is the spike at column 4, row 3, and
    // the log ends up with this one removal.
    find<QPushButton>("btRemoveSpike")->click();
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    prompt.fileAnswers.push_back(work.filePath("spikes.json"));
    action("miSaveEditLog")->trigger();
    const QString windowExport = exported("spikes-window.asc");
    ASSERT_EQ(cliApply(source, work.filePath("spikes.json"), work.filePath("spikes-cli.asc")), 0);
    QFile cli(work.filePath("spikes-cli.asc"));
    ASSERT_TRUE(cli.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(cli.readAll()), windowExport);
    // The cell lies inside its row, so its value stands between two spaces.
    EXPECT_TRUE(windowExport.contains(QStringLiteral(" -3e+038 "))) << "the removed cell written without data";
}

// The brush: with Tools > Brush on, a left drag is a stroke (one step, undone and redone
// whole) and no export range; settings in metres follow the cell size; the saved log
// replays through the CLI to the bytes of the window's export.
TEST_F(HistoryTest, BrushStrokesUndoRedoAndReplay) {
    QString text = "ncols 40\nnrows 30\nxllcorner 5000\nyllcorner 7000\ncellsize 10\nNODATA_value -9999\n";
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 40; ++c) text += QString::number(20 + 0.25 * c) + (c < 39 ? " " : "\n");
    const QString source = writeFile("brush.asc", text.toStdString());
    open(source);
    const Snapshot loaded = snapshot();
    // Kept to show later that painting left it alone, since without the brush a left drag chooses
    // an export range.
    const geo::CellRange range = w().exportRange();
    action("miBrush")->trigger();
    ASSERT_TRUE(find<QDockWidget>("dkBrush")->isVisible());
    find<QComboBox>("cbBrushMode")->setCurrentIndex(0);  // raise
    // 30 m at a cell size of 10 m is a radius of 3 cells. The number is set before the unit, so it
    // must come through the change of unit unaltered.
    find<QDoubleSpinBox>("edBrushRadius")->setValue(30);
    find<QComboBox>("cbBrushRadiusUnit")->setCurrentIndex(1);  // metres: 3 cells
    find<QDoubleSpinBox>("edBrushStrength")->setValue(0.5);

    const geo::PictureMapping m = w().view().mapping();
    // Turns a place in the grid into a pixel of the picture. Whole numbers are cell edges, so
    // 10.5, 15.5 aims at the middle of column 10, row 15.
    const auto pixel = [&](double column, double row) { return QPoint(qRound(m.viewX(column)), qRound(m.viewY(row))); };
    QTest::mousePress(overlay(), Qt::LeftButton, {}, pixel(10.5, 15.5));
    QTest::mouseMove(overlay(), pixel(20.5, 15.5));
    QTest::mouseMove(overlay(), pixel(30.5, 15.5));
    QTest::mouseRelease(overlay(), Qt::LeftButton, {}, pixel(30.5, 15.5));
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    EXPECT_EQ(action("miUndo")->text(), QStringLiteral("Undo Brush: Raise"));
    const Snapshot raised = snapshot();
    // Cell (15,20) lies in the middle of the path, which runs along row 15 from column 10 to 30.
    // Raised terrain has a smaller depth, here by more than 0.4 m at strength 0.5.
    EXPECT_LT(raised.cells(15, 20).val(), loaded.cells(15, 20).val() - 0.4f) << "raised along the path";
    // Row 5 is ten rows from the path and the radius is 3 cells, so the value must be exactly the
    // loaded one.
    EXPECT_EQ(raised.cells(5, 20).val(), loaded.cells(5, 20).val()) << "beyond the brush";
    EXPECT_EQ(w().exportRange(), range) << "the drag painted, it chose no range";

    // Flatten to 22 m at full strength, then undo and redo each.
    find<QComboBox>("cbBrushMode")->setCurrentIndex(3);
    find<QDoubleSpinBox>("edBrushStrength")->setValue(1);
    find<QDoubleSpinBox>("edBrushDepth")->setValue(22);
    QTest::mousePress(overlay(), Qt::LeftButton, {}, pixel(5.5, 5.5));
    QTest::mouseMove(overlay(), pixel(5.5, 12.5));
    QTest::mouseRelease(overlay(), Qt::LeftButton, {}, pixel(5.5, 12.5));
    EXPECT_EQ(action("miUndo")->text(), QStringLiteral("Undo Brush: Flatten"));
    const Snapshot flattened = snapshot();
    // The stroke runs down column 5 from row 5 to row 12, so row 8 is on it. Its depth was 20 +
    // 0.25 * 5 = 21.25 and must now be the depth set for the brush.
    EXPECT_NEAR(flattened.cells(8, 5).val(), 22, 1e-3);
    undo();
    EXPECT_TRUE(same(snapshot(), raised));
    undo();
    EXPECT_TRUE(same(snapshot(), loaded));
    redo();
    redo();
    // The two strokes came back with one undo each and return with one redo each, however many
    // mouse moves they were made of.
    EXPECT_TRUE(same(snapshot(), flattened));

    action("miBrush")->trigger();
    EXPECT_FALSE(find<QDockWidget>("dkBrush")->isVisible());
    prompt.fileAnswers.push_back(work.filePath("brush.json"));
    action("miSaveEditLog")->trigger();
    const QString windowExport = exported("brush-window.asc");
    ASSERT_EQ(cliApply(source, work.filePath("brush.json"), work.filePath("brush-cli.asc")), 0);
    QFile cli(work.filePath("brush-cli.asc"));
    ASSERT_TRUE(cli.open(QIODevice::ReadOnly));
    // The strokes are computed once in the window and once by the tool from the log, so equal
    // bytes also mean that the path, the radius in metres and the strength were all saved.
    EXPECT_EQ(QString::fromLatin1(cli.readAll()), windowExport);
}

}  // namespace geoui::test
