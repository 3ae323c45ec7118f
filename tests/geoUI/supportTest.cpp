// The window's support pieces: the progress adapter's pace, the error log's archive, the
// file-dialog filters.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>

#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "errorLog.h"
#include "prompt.h"
#include "qtProgress.h"

namespace geoui::test {
namespace {

// Counts how many times pending events ran: each run handles the one posted call and
// posts the next. The posted call ends with the counter, so that it does not outlive it
// and fire into later tests.
struct EventTurns {
    int turns = 0;
    QObject context;
    void post() {
        QTimer::singleShot(0, &context, [this] {
            ++turns;
            post();
        });
    }
};

TEST(QtProgress, ThrottledCheckpointsRunEventsOnlyAtStepBoundariesOrAfterThePeriod) {
    QProgressBar bar;
    QtProgress progress(&bar);
    progress.setEventPeriodMs(60'000);  // no period passes during the test
    EventTurns events;
    events.post();

    progress.report(0, 100);  // the first report always runs events
    const int afterFirst = events.turns;
    EXPECT_GE(afterFirst, 1);
    for (int i = 0; i < 100000; ++i) progress.report(i % 100, 100);
    EXPECT_EQ(events.turns, afterFirst) << "cheap checkpoints inside one step";
    EXPECT_EQ(bar.value(), 0) << "the widget shows what the last event run saw";

    progress.report(99, 100, "next step");
    EXPECT_GT(events.turns, afterFirst) << "a step boundary runs events at once";
    EXPECT_EQ(bar.value(), 99);

    QtProgress every(&bar, nullptr, {}, QtProgress::Pace::everyCheckpoint);
    every.setEventPeriodMs(60'000);
    const int before = events.turns;
    for (int i = 0; i < 3; ++i) every.report(i, 3);
    EXPECT_GE(events.turns, before + 3);
}

// The window chooses how its bar shows each piece of work: the file bar shows in its
// colour while the work reports and hides at its end, and steps round while the total is
// not known; the import dialog's bar keeps its place and only takes known totals.
TEST(QtProgress, EachPieceOfWorkHasItsLook) {
    QProgressBar bar;
    bar.hide();
    QtProgress counting(&bar, nullptr, {QColor(0, 255, 0)});
    counting.report(0, 0);
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(bar.palette().color(QPalette::Highlight), QColor(0, 255, 0));
    EXPECT_EQ(bar.maximum(), 50);
    std::vector<int> positions;
    for (int i = 1; i <= 7; ++i) {
        counting.report(i * 100, 0);
        positions.push_back(counting.position());
    }
    EXPECT_EQ(positions, (std::vector<int>{10, 20, 30, 40, 50, 0, 10})) << "past the maximum the bar starts again";
    counting.end();
    EXPECT_TRUE(bar.isHidden());

    QtProgress filling(&bar, nullptr, {QColor(0, 0, 255)});
    filling.report(0, 3000);
    filling.report(2950, 3000);
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(bar.palette().color(QPalette::Highlight), QColor(0, 0, 255));
    EXPECT_EQ(filling.maximum(), 3000);
    EXPECT_EQ(filling.position(), 2950);
    filling.end();
    EXPECT_TRUE(bar.isHidden());

    QProgressBar dialogBar;
    QLabel line;
    dialogBar.setRange(0, 100);
    dialogBar.setValue(40);
    QtProgress import(&dialogBar, &line, {std::nullopt, false, false});
    import.report(0, 0, "Rationalising shapes");
    EXPECT_EQ(line.text(), "Rationalising shapes");
    EXPECT_EQ(dialogBar.value(), 40) << "an unknown total leaves the bar";
    EXPECT_TRUE(dialogBar.isHidden()) << "the dialog shows its bar itself";
    import.report(300, 1000);
    EXPECT_EQ(dialogBar.maximum(), 1000);
    EXPECT_EQ(dialogBar.value(), 300);
    EXPECT_FALSE(import.cancelled());
    import.cancel();
    EXPECT_TRUE(import.cancelled());
}

TEST(ErrorLog, ArchivesOnlyFilesOlderThanSevenDays) {
    namespace fs = std::filesystem;
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    auto write = [&](const char* name, const std::string& text, int ageDays) {
        std::ofstream(folder / name) << text;
        fs::last_write_time(folder / name, fs::file_time_type::clock::now() - std::chrono::hours(24 * ageDays));
    };
    write("old.log", "an old record\n", 8);
    write("recent.log", "a recent record\n", 6);
    write("notes.txt", "not a log\n", 30);
    EXPECT_EQ(archiveOldLogs(folder.string(), 7), 1);
    EXPECT_FALSE(fs::exists(folder / "old.log"));
    EXPECT_TRUE(fs::exists(folder / "recent.log"));
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    gzFile gz = gzopen((folder / "old.log.gz").string().c_str(), "rb");
    ASSERT_NE(gz, nullptr);
    char buf[64] = {};
    const int n = gzread(gz, buf, sizeof buf - 1);
    gzclose(gz);
    EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "an old record\n");
}

TEST(ErrorLog, RaisedErrorsAreRecordedWithTheirStack) {
    QTemporaryDir dir;
    const std::string file = startErrorLog(dir.path().toStdString());
    try {
        throw std::out_of_range("Range check error: row 7");
    } catch (const std::exception&) {
    }
    {
        LogScope scope("SomeCommand");
    }
    stopErrorLog();
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(log.contains("Exception raised: std::out_of_range: Range check error: row 7")) << log.toStdString();
    EXPECT_TRUE(log.contains("#1 ")) << "with its stack";
    EXPECT_TRUE(log.contains("[trace] Enter SomeCommand"));
    EXPECT_TRUE(log.contains("[trace] Leave SomeCommand"));
}

TEST(FileDialogs, FiltersInQtForm) {
    // "*.*" shows every file, also those without an extension.
    EXPECT_EQ(qtFileFilter("All files|*.*|CSV files|*.csv"), "All files (*);;CSV files (*.csv)");
    EXPECT_EQ(qtFileFilter("XYZ files|*.xyz|All files|*.*|"), "XYZ files (*.xyz);;All files (*)");
    EXPECT_EQ(qtFileFilter("Grids|*.asc;*.csv"), "Grids (*.asc *.csv)");
}

// The save dialog takes only a file in a folder that exists: another name is answered
// with a warning and the dialog comes back.
TEST(FileDialogs, SaveAsksAgainForAFolderThatDoesNotExist) {
    QTemporaryDir dir;
    const QString missing = dir.filePath("no/such/x.csv"), good = dir.filePath("ok.csv");
    QString warning;
    int step = 0;
    QTimer driver;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (clock.elapsed() > 20000) {  // never hang the run: give up on the dialogs
            if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
            return;
        }
        auto* files = qobject_cast<QFileDialog*>(modal);
        auto* box = qobject_cast<QMessageBox*>(modal);
        auto typeAndAccept = [&](const QString& path) {
            auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            edit->setText(path);
            QMetaObject::invokeMethod(files, "accept");  // as its Save button does
        };
        if (step == 0 && files) {
            step = 1;
            typeAndAccept(missing);
        } else if (step == 1 && box) {
            step = 2;
            warning = box->text();
            box->accept();
        } else if (step == 2 && files) {
            step = 3;
            typeAndAccept(good);
        }
    });
    driver.start(20);
    FileDialogOptions options;
    options.caption = QStringLiteral("Save As");
    options.filter = QStringLiteral("CSV files|*.csv|All files|*.*|");
    options.defaultSuffix = QStringLiteral("csv");
    options.directory = dir.path();
    QtPrompt prompt;
    const QString chosen = prompt.saveFileName(nullptr, options);
    driver.stop();
    EXPECT_EQ(step, 3);
    EXPECT_EQ(warning, QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(dir.filePath("no/such"))));
    EXPECT_EQ(chosen, good);
}

}  // namespace
}  // namespace geoui::test
