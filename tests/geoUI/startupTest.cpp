// Start-up as a user sees it: with the start-up grid in the working directory and without.

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>

#include <cstdlib>

#include "depthViews.h"
#include "errorLog.h"
#include "guiFixture.h"
#include "mainWindow.h"
#include "splashWindow.h"
#include "startup.h"
#include "numberText.h"

namespace geoui::test {
namespace {

// Order is kept, so the first and last texts belong to the first and last label of the scale.
QStringList labelTexts(const std::vector<QLabel*>& labels) {
    QStringList out;
    for (const QLabel* l : labels) out << l->text();
    return out;
}

// Reads whatever path errorLogPath() gives at the moment of the call. A file that does not open
// records a failure without ending the test; the text is then empty, so the checks on its content
// fail too.
QString newestLogText() {
    QFile f(QString::fromStdString(errorLogPath()));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << errorLogPath();
    return QString::fromUtf8(f.readAll());
}

// The help file beside the program first (a build folder), else where make install puts
// it beside the program's bin folder.
TEST(HelpFile, BesideTheProgramThenInstalled) {
    // The three expectations build on one another in this order: no help file, then the installed
    // one alone, then both.
    QTemporaryDir root;
    const QString bin = root.filePath("bin"), share = root.filePath("share/depthforge");
    QDir().mkpath(bin);
    QDir().mkpath(share);
    const QString beside = bin + "/Vantor help.html", installed = share + "/Vantor help.html";
    EXPECT_EQ(helpFileFor(bin), beside) << "neither: the place the message names";
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement. Presence alone decides the choice here, not content.
    QFile(installed).open(QIODevice::WriteOnly);
    EXPECT_EQ(helpFileFor(bin), installed);
    QFile(beside).open(QIODevice::WriteOnly);
    EXPECT_EQ(helpFileFor(bin), beside);
}

// Two stages: what the window holds after creation, then what it shows once the first image is
// there. The checks before showAndWaitForFirstImage() would not hold after it.
TEST_F(GuiTest, StartsOnTheStartupGrid) {
    MainWindow& w = start(true);
    EXPECT_TRUE(prompt.calls.empty()) << prompt.errors().join(' ').toStdString();
    ASSERT_NE(program->splashWindow(), nullptr) << "the splash stays until the first image";
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(find<QLabel>("lbFieldsPerLine")->text(), "x fields: 168 ");
    EXPECT_EQ(find<QLabel>("lbTotLines")->text(), "y lines: 168 ");
    EXPECT_EQ(find<QLineEdit>("edSubx0")->text(), "0");
    // The boxes hold the first and last cell index, so 168 fields end at 167.
    EXPECT_EQ(find<QLineEdit>("edSubx1")->text(), "167");
    EXPECT_EQ(find<QLineEdit>("edSuby0")->text(), "0");
    EXPECT_EQ(find<QLineEdit>("edSuby1")->text(), "167");
    EXPECT_TRUE(find<QFrame>("pnESRI")->isHidden()) << "a bare matrix has no header panel";
    EXPECT_EQ(find<QTextEdit>("reFilePreview")->document()->blockCount(), 50);
    EXPECT_TRUE(find<QTextEdit>("reFilePreview")->document()->firstBlock().text().startsWith("1210,1217,1222"));
    EXPECT_TRUE(scaleLabels().empty()) << "no image before the window is shown";

    showAndWaitForFirstImage();
    // The bitmap has one pixel a cell; the widget's own size, checked below, is independent of it.
    EXPECT_EQ(depthImage()->bitmap().size(), QSize(168, 168));
    EXPECT_TRUE(depthImage()->hasPicture());
    EXPECT_TRUE(depthImage()->isVisible());
    EXPECT_TRUE(overlay()->isVisible());
    EXPECT_EQ(overlay()->geometry(), depthImage()->geometry());
    // Full width of the middle column, square cells.
    EXPECT_EQ(depthImage()->width(), find<PictureColumn>("pnMiddle")->width());
    // The grid is 168 x 168, so square cells make the whole picture square.
    EXPECT_EQ(depthImage()->height(), depthImage()->width());
    // Depths 4592 m down to heights of 916 m: round labels, the last whole within the column.
    const QStringList labels = labelTexts(scaleLabels());
    // Stops the test here on too few labels, because front() and back() on an empty list are
    // undefined.
    ASSERT_GE(labels.size(), 3);
    EXPECT_EQ(labels.front(), "4000 m");
    EXPECT_EQ(labels.back(), "0 m");
    EXPECT_LE(scaleLabels().back()->geometry().right(), find<QWidget>("pnMiddleBottom")->width());
    EXPECT_FALSE(find<QPushButton>("btSetToDepth")->isEnabled());

    // The Leave line shows that the traced creation also came to its end, not just that it began.
    const QString log = newestLogText();
    EXPECT_TRUE(log.contains("Enter Main window creation")) << log.toStdString();
    EXPECT_TRUE(log.contains("Leave Main window creation"));
    EXPECT_TRUE(QString::fromStdString(errorLogPath()).contains("/Vantor Ltd/Logs/"));
}

// A failed load is reported once and leaves a usable window with an empty grid and no picture.
TEST_F(GuiTest, StartsWithoutTheStartupFile) {
    MainWindow& w = start(false);
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].kind, ScriptedPrompt::Kind::error);
    EXPECT_TRUE(prompt.calls[0].text.contains("GB-IRL.csv")) << prompt.calls[0].text.toStdString();
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(find<QFrame>("pnESRI")->isHidden()) << "the failed load ends the creation before the panel is hidden";
    EXPECT_EQ(w.dataSet().grid.matrix.rows(), 0);

    showAndWaitForFirstImage();
    // Still the one call from the creation: showing the window neither repeats the error nor adds
    // another.
    EXPECT_EQ(prompt.calls.size(), 1u) << "the error is shown once";
    EXPECT_FALSE(depthImage()->hasPicture());
    EXPECT_TRUE(scaleLabels().empty());
    EXPECT_EQ(find<QLabel>("lbMousePosDepth")->text(), " ");
    // The raised error was logged with its stack.
    const QString log = newestLogText();
    EXPECT_TRUE(log.contains("Exception raised: std::system_error")) << log.toStdString();
    EXPECT_TRUE(log.contains("#1 "));
    EXPECT_TRUE(log.contains("Loading the start-up grid failed"));
}

TEST_F(GuiTest, LogFolderThatCannotBeCreatedIsReportedAndStartUpGoesOn) {
    // The environment belongs to the whole process, so the value has to be put back for the tests
    // that follow.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // A file where the data folder should be: no folder can be made below it.
    const QString blocker = writeFile("not-a-folder", "x");
    qputenv("XDG_DATA_HOME", blocker.toUtf8());
    MainWindow& w = start(true);
    // Restored before the first assertion: a failing ASSERT leaves the function at once and would
    // otherwise pass the blocked folder on to later tests.
    qputenv("XDG_DATA_HOME", saved);
    const QStringList infos = prompt.informations();
    ASSERT_EQ(infos.size(), 2) << infos.join('|').toStdString();
    // A path that runs through a regular file fails with ENOTDIR, and the message ends in that
    // number.
    EXPECT_EQ(infos[0], "Temp directory add failed with error : " + QString::number(ENOTDIR));
    EXPECT_TRUE(infos[1].startsWith("Logs directory create at " + blocker +
                                    "/Vantor Ltd/Logs/ failed. Error "
                                    "logging will not function and may cause further unhandled errors. Error : "))
        << infos[1].toStdString();
    // The grid is loaded in full although there is nowhere to log.
    EXPECT_EQ(w.dataSet().grid.matrix.rows(), 168);
}

}  // namespace
}  // namespace geoui::test
