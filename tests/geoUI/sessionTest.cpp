// From one run to the next. Crash recovery: the real editor, started as a user starts it
// on a file, makes edits and is killed outright (SIGKILL, as a crash or a power cut ends
// it); the next start offers the session back and restores the cells with their undo
// history. Journals that cannot be restored, or that the user declines, are kept and not
// offered again. The start on a file named on the command line, on the most recent file,
// or on the start-up grid; files dropped on the window; settings remembered.

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTest>
#include <QUndoView>
#include <QUrl>

#include <csignal>
#include <cstring>
#include <functional>
#include <optional>

#include <signal.h>

#include "editLog.h"
#include "guiFixture.h"
#include "mainWindow.h"
#include "optionsDialog.h"
#include "rasterLoader.h"

namespace geoui::test {
namespace {

// 5 rows, 7 columns with a header, one cell without data.
const char* kSurvey =
    "ncols 7\nnrows 5\nxllcorner 1000\nyllcorner 2000\ncellsize 10\nNODATA_value -9999\n"
    "1 2 3 4 5 6 7\n"
    "8 9 -9999 11 12 13 14\n"
    "15 16 17 18 19 20 21\n"
    "22 23 24 25 26 27 28\n"
    "29 30 31 32 33 34 35.5\n";

const std::vector<geo::GridEdit> kSteps = {
    geo::ChangeHeight{10, {{1, 1}, {6, 1}, {6, 4}, {1, 4}}},
    geo::RotateClockwise{},
    geo::SetDepth{-2.5, {{0, 0}, {3, 0}, {3, 3}}},
};

class SessionTest : public GuiTest {
protected:
    QString home() const { return work.filePath(QStringLiteral("home")); }
    QString recoveryFolder() const { return home() + QStringLiteral("/data/Vantor Ltd/Recovery"); }
    QStringList journals(const QString& pattern = QStringLiteral("session-*.json")) const {
        return QDir(recoveryFolder()).entryList({pattern}, QDir::Files, QDir::Name);
    }
    // The survey as the editor loads it (default limits, no zone), and its log with kSteps.
    geo::DataSet load(const QString& path, geo::EditLog* log = nullptr) {
        geo::DataSet data;
        geo::RasterLoadOptions options;
        geo::CollectedMessages messages;
        const std::string file = QFile::encodeName(path).toStdString();
        geo::loadRasterFile(file, options, data, geo::noProgress(), geo::noProgress(), messages);
        if (log) *log = geo::EditLog{geo::rasterSource(file, options, {}, data.location, data), kSteps};
        return data;
    }
    geo::EditCellMatrix edited(const QString& path) {
        geo::DataSet data = load(path);
        geo::replaySteps(kSteps, data.grid);
        return data.grid.matrix;
    }
    // A journal left by a session that ended without saving, as the editor writes it.
    QString leaveJournal(const QString& source) {
        geo::EditLog log;
        load(source, &log);
        QDir().mkpath(recoveryFolder());
        const QString path = recoveryFolder() + QStringLiteral("/session-1-20260101000000000.json");
        geo::writeEditLogFile(QFile::encodeName(path).toStdString(), geo::editLogText(log));
        return path;
    }
};

// Equal bit for bit: NaN cells are equal to NaN cells.
::testing::AssertionResult sameCells(const geo::EditCellMatrix& a, const geo::EditCellMatrix& b) {
    if (a.rows() != b.rows() || a.cols() != b.cols() ||
        (a.size() > 0 && std::memcmp(a.data(), b.data(), a.size() * sizeof(geo::EditCell)) != 0))
        return ::testing::AssertionFailure() << "cells differ";
    return ::testing::AssertionSuccess();
}

std::optional<geo::EditLog> readJournal(const QString& path) {
    try {
        return geo::readEditLogFile(QFile::encodeName(path).toStdString());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

TEST_F(SessionTest, AKilledEditorsEditsAreRestoredAtTheNextStart) {
    const QString survey = writeFile("survey.asc", kSurvey);
    // The steps the first editor makes, given to it as an edit log.
    geo::EditLog steps;
    load(survey, &steps);
    const QString stepsFile = work.filePath("steps.json");
    geo::writeEditLogFile(QFile::encodeName(stepsFile).toStdString(), geo::editLogText(steps));

    QProcess editor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_DATA_HOME", home() + "/data");
    env.insert("XDG_CONFIG_HOME", home() + "/config");
    env.insert("LC_ALL", "C.UTF-8");
    env.insert("DEPTHFORGE_TEST_STEPS", stepsFile);
    editor.setProcessEnvironment(env);
    editor.setWorkingDirectory(work.path());
    editor.setProgram(QStringLiteral(DF_DEPTHFORGE_PATH));
    editor.setArguments({survey});
    editor.start();
    ASSERT_TRUE(editor.waitForStarted(10000));

    // Each step is journalled as it is made: wait for the third.
    QString journal;
    const bool journalled = QTest::qWaitFor(
        [&] {
            for (const QString& name : journals()) {
                const std::optional<geo::EditLog> log = readJournal(recoveryFolder() + "/" + name);
                if (log && log->steps.size() == kSteps.size()) {
                    journal = recoveryFolder() + "/" + name;
                    return true;
                }
            }
            return editor.state() == QProcess::NotRunning;
        },
        30000);
    ASSERT_TRUE(journalled && !journal.isEmpty()) << editor.readAllStandardError().toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(editor.processId()), SIGKILL), 0);
    ASSERT_TRUE(editor.waitForFinished(10000));
    EXPECT_EQ(editor.exitStatus(), QProcess::CrashExit);
    ASSERT_TRUE(QFile::exists(journal)) << "a killed editor leaves its journal";

    // The next start, on the same settings and data folders, offers the session back.
    prompt.confirmAnswers.push_back(true);
    MainWindow& w = start(false);
    ASSERT_EQ(prompt.calls.size(), 1u) << prompt.errors().join('|').toStdString();
    EXPECT_EQ(prompt.calls[0].kind, ScriptedPrompt::Kind::confirm);
    EXPECT_TRUE(prompt.calls[0].text.contains("survey.asc (3 steps)")) << prompt.calls[0].text.toStdString();
    EXPECT_TRUE(sameCells(w.dataSet().grid.matrix, edited(survey))) << "the restored cells";
    EXPECT_TRUE(w.isWindowModified());
    EXPECT_EQ(find<QLabel>("lbFieldsPerLine")->text(), "x fields: 5 ") << "the panels show the rotated grid";
    // The undo history comes back with it: all the way to the file as loaded.
    const QAbstractItemModel* history = find<QUndoView>("lvUndoHistory")->model();
    EXPECT_EQ(history->rowCount(), 4);
    EXPECT_EQ(history->index(2, 0).data().toString(), "Rotate clockwise");
    EXPECT_FALSE(QFile::exists(journal)) << "the old journal is done with";
    EXPECT_TRUE(w.journal().exists()) << "this session journals the restored edits";
    showAndWaitForFirstImage();
    for (int i = 0; i < 3; ++i) find<QAction>("miUndo")->trigger();
    EXPECT_TRUE(sameCells(w.dataSet().grid.matrix, load(survey).grid.matrix));
    EXPECT_FALSE(w.isWindowModified());
}

TEST_F(SessionTest, AJournalThatCannotBeRestoredOrIsDeclinedIsKeptAndNotOfferedAgain) {
    const QString survey = writeFile("survey.asc", kSurvey);
    struct Case {
        const char* name;
        std::function<void()> before;
        bool answer;
        const char* keptAs;
        const char* says;  // in the information shown, if any
    };
    const Case cases[] = {
        {"source changed", [&] { writeFile("survey.asc", std::string(kSurvey) + "\n"); }, true, ".refused.json",
         "is not the file the edit log was made on"},
        {"source gone", [&] { QFile::remove(survey); }, true, ".refused.json", "survey.asc"},
        {"declined", [] {}, false, ".declined.json", nullptr},
        {"not a log", [&] { writeFile("home/data/Vantor Ltd/Recovery/session-1-20260101000000000.json", "{"); },
         true, ".refused.json", "cannot be read"},
    };
    for (const Case& c : cases) {
        writeFile("survey.asc", kSurvey);
        const QString journal = leaveJournal(survey);
        c.before();
        prompt.clear();
        if (std::string(c.name) != "not a log") prompt.confirmAnswers.push_back(c.answer);
        program.reset();
        start(true);  // with the start-up grid, which the editor then starts on
        EXPECT_TRUE(prompt.confirmAnswers.empty()) << c.name;
        EXPECT_FALSE(QFile::exists(journal)) << c.name;
        const QString kept = journal.chopped(5) + c.keptAs;
        EXPECT_TRUE(QFile::exists(kept)) << c.name;
        if (c.says) {
            ASSERT_EQ(prompt.informations().size() + prompt.errors().size(), 1) << c.name;
            const QString shown = (prompt.informations() + prompt.errors()).first();
            EXPECT_TRUE(shown.contains(c.says)) << c.name << ": " << shown.toStdString();
            EXPECT_TRUE(shown.contains(QDir::toNativeSeparators(kept))) << "says where the log is kept";
        }
        EXPECT_EQ(w().dataSet().grid.matrix.rows(), 168) << c.name << ": the start goes on as usual";

        // Not offered again.
        prompt.clear();
        program.reset();
        start(true);
        EXPECT_TRUE(prompt.texts(ScriptedPrompt::Kind::confirm).isEmpty()) << c.name;
        QFile::remove(kept);
    }
}

TEST_F(SessionTest, StartsOnTheFileNamedOrTheMostRecentOneElseTheStartupGrid) {
    const QString survey = writeFile("survey.asc", kSurvey);
    const QString other = writeFile("other.csv", "1;2\n3;4\n");
    // Named on the command line: that file, shown as Open shows it.
    program = std::make_unique<Editor>(prompt, survey);
    EXPECT_TRUE(prompt.calls.empty()) << prompt.errors().join('|').toStdString();
    EXPECT_EQ(w().dataSet().grid.matrix.rows(), 5);
    EXPECT_FALSE(find<QFrame>("pnESRI")->isHidden()) << "its header shown";
    EXPECT_EQ(w().windowTitle(), "survey.asc[*] - Depthforge");

    // Opened files become recent files, newest first, at most eight.
    for (int i = 0; i < 9; ++i) {
        prompt.fileAnswers.push_back(writeFile(QStringLiteral("g%1.csv").arg(i), "1;2\n"));
        find<QPushButton>("btOpenFile")->click();
    }
    openRaster(other);
    auto* recent = find<QMenu>("miRecentFiles");
    QStringList names;
    for (QAction* a : recent->actions()) names << a->text();
    EXPECT_EQ(names, QStringList({"&1 other.csv", "&2 g8.csv", "&3 g7.csv", "&4 g6.csv", "&5 g5.csv", "&6 g4.csv",
                                  "&7 g3.csv", "&8 g2.csv"}));
    // A recent file opens as Open opens it.
    recent->findChild<QAction*>("miRecentFile3")->trigger();
    EXPECT_EQ(w().windowTitle(), "g7.csv[*] - Depthforge");
    EXPECT_EQ(find<QMenu>("miRecentFiles")->actions().first()->text(), "&1 g7.csv");

    // Without a file named, the next start opens the most recent one that still exists.
    QFile::remove(work.filePath("g7.csv"));
    program.reset();
    start(true);
    EXPECT_TRUE(prompt.errors().isEmpty());
    EXPECT_EQ(w().windowTitle(), "other.csv[*] - Depthforge");
    // A recent file that is gone is said so and leaves the list.
    prompt.clear();
    find<QMenu>("miRecentFiles")->findChild<QAction*>("miRecentFile2")->trigger();
    ASSERT_EQ(prompt.informations().size(), 1);
    EXPECT_TRUE(prompt.informations()[0].contains("g7.csv")) << prompt.informations()[0].toStdString();
    EXPECT_EQ(find<QMenu>("miRecentFiles")->actions().size(), 7);

    // With no recent file left, the start-up grid of the working directory.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Vantor Ltd", "Depthforge").remove("recentFiles");
    program.reset();
    start(true);
    EXPECT_EQ(w().dataSet().grid.matrix.rows(), 168);
    EXPECT_TRUE(find<QFrame>("pnESRI")->isHidden());
}

TEST_F(SessionTest, AFileDroppedOnTheWindowIsOpened) {
    start(false);
    showAndWaitForFirstImage();
    prompt.clear();
    const QString survey = writeFile("survey.asc", kSurvey);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(survey)});
    QWidget* target = depthImage();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w(), &enter);
    EXPECT_TRUE(enter.isAccepted()) << "a file is welcome";
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w(), &drop);
    ASSERT_TRUE(QTest::qWaitFor([this] { return w().dataSet().grid.matrix.rows() == 5; }, 5000));
    EXPECT_TRUE(prompt.calls.empty()) << prompt.errors().join('|').toStdString();
    EXPECT_EQ(w().windowTitle(), "survey.asc[*] - Depthforge");
    // Text that is no file is not taken.
    QMimeData text;
    text.setText("ncols 7");
    QDragEnterEvent other(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w(), &other);
    EXPECT_FALSE(other.isAccepted());
}

TEST_F(SessionTest, RemembersTheZoneLimitsFoldersLayoutAndViewOptions) {
    start(false);
    showAndWaitForFirstImage();
    find<QLineEdit>("edMaxImportDepth")->setText("500");
    find<QLineEdit>("edMaxImportHeight")->setText("80");
    OptionsDialog& options = *program->optionsDialog();
    whenVisible(&options, [&] {
        findIn<QLineEdit>(&options, "edUTMZ")->setText("30U");
        findIn<QCheckBox>(&options, "cbDegrees")->setChecked(true);
        findIn<QPushButton>(&options, "btOK")->click();
    });
    find<QAction>("miOptions")->trigger();
    geo::ReliefShading shading;
    shading.sunAzimuth = 200.0;
    shading.verticalExaggeration = 3.0;
    MainWindow::ViewSettings view;
    view.shadedRelief = true;
    view.shading = shading;
    view.colours = {{geo::ColourRangeKind::percentiles, 2, 98}, geo::Palette::ocean};
    w().applyViewSettings(view);
    find<QAction>("miIsobaths")->trigger();
    auto* columns = find<QSplitter>("spMain");
    columns->setSizes({300, 600, 200});
    const QList<int> sizes = columns->sizes();
    prompt.fileAnswers.push_back(writeFile("grid.csv", "1;2\n3;4\n"));
    find<QPushButton>("btOpenFile")->click();
    EXPECT_TRUE(w().close());

    program.reset();
    start(false);
    program->show(false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w()));
    EXPECT_EQ(find<QLineEdit>("edMaxImportDepth")->text(), "500");
    EXPECT_EQ(find<QLineEdit>("edMaxImportHeight")->text(), "80");
    EXPECT_EQ(w().dataSet().location.zoneText(), "30U");
    EXPECT_TRUE(w().dataSet().location.positionsInDegrees);
    EXPECT_EQ(w().openDialogFolder(), QFileInfo(work.path()).absoluteFilePath());
    EXPECT_EQ(find<QSplitter>("spMain")->sizes(), sizes);
    EXPECT_TRUE(find<QAction>("miShadedRelief")->isChecked());
    EXPECT_EQ(w().viewSettings().shading, shading);
    EXPECT_TRUE(find<QAction>("miRangePercentiles")->isChecked());
    EXPECT_TRUE(find<QAction>("miPaletteOcean")->isChecked());
    EXPECT_TRUE(find<QAction>("miIsobaths")->isChecked());
    EXPECT_EQ(w().windowTitle(), "grid.csv[*] - Depthforge") << "and the most recent file";
}

// A journal with a patch step names its survey without a path to open: the restore asks
// for the file (the very one: size and SHA-256) and makes the patch again; not given, the
// journal is kept and the start goes on.
TEST_F(SessionTest, ARestoredPatchAsksForItsSurvey) {
    const QString base = writeFile("base.asc", kSurvey);
    const QString survey = writeFile("patch.asc",
                                     "ncols 3\nnrows 2\nxllcorner 1020\nyllcorner 2010\ncellsize 10\n"
                                     "NODATA_value -9999\n40 41 42\n43 44 45\n");
    const QString log = work.filePath("patch.json"), out = work.filePath("patched.asc");
    const QString command = QStringLiteral("LC_ALL=C '%1' patch -q '%2' '%3' '%4' --log-out '%5' > /dev/null")
                                .arg(QStringLiteral(DF_CLI_PATH), base, survey, out, log);
    ASSERT_EQ(std::system(command.toLocal8Bit().constData()), 0);
    QDir().mkpath(recoveryFolder());
    const QString journal = recoveryFolder() + QStringLiteral("/session-1-20260101000000000.json");

    for (const bool given : {true, false}) {
        // Only this journal: not the one the session before left of the restored edits.
        for (const QString& name : QDir(recoveryFolder()).entryList(QDir::Files)) QFile::remove(recoveryFolder() + "/" + name);
        ASSERT_TRUE(QFile::copy(log, journal));
        prompt.clear();
        prompt.confirmAnswers.push_back(true);
        prompt.fileAnswers.push_back(given ? survey : QString());  // none: the dialog cancelled
        program.reset();
        MainWindow& w = start(true);
        if (given) {
            ASSERT_TRUE(prompt.errors().isEmpty() && prompt.informations().isEmpty())
                << (prompt.errors() + prompt.informations()).join('|').toStdString();
            EXPECT_FLOAT_EQ(w.dataSet().grid.matrix(2, 3).val(), load(out).grid.matrix(2, 3).val());
            EXPECT_FLOAT_EQ(w.dataSet().grid.matrix(2, 3).val(), 41.0f) << "the survey's cell";
            EXPECT_FALSE(QFile::exists(journal)) << "restored";
        } else {
            ASSERT_EQ(prompt.informations().size(), 1);
            EXPECT_TRUE(prompt.informations()[0].contains(QStringLiteral("needs the survey \"patch.asc\"")))
                << prompt.informations()[0].toStdString();
            EXPECT_TRUE(QFile::exists(journal.chopped(5) + ".refused.json")) << "kept";
            EXPECT_EQ(w.dataSet().grid.matrix.rows(), 168) << "the start goes on as usual";
        }
    }
}

}  // namespace geoui::test
