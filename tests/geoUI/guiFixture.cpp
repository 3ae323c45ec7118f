/*
 * Gives each window test a temporary working directory with settings of its own, starts the
 * program in it with a scripted prompt, and plays the user's clicks and drags. SetUp has to come
 * before start(), as the program must find the isolated settings, and TearDown destroys the
 * program before it leaves the directory. Answers are queued before the click that needs them.
 * Modal dialogs are answered by whenVisible, set up before the command that opens the dialog.
 */
#include "guiFixture.h"

#include <QAction>
#include <QLabel>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QSplitterHandle>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <sstream>

#include "mainWindow.h"
#include "splashWindow.h"

namespace geoui::test {

// Values repeat once there are more than ten columns: row 0, column 10 and row 1, column 0 both
// hold 11.
std::string numberedGrid(int rows, int cols) {
    std::ostringstream s;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) s << (c ? "," : "") << 10 * r + c + 1;
        s << "\n";
    }
    return s.str();
}

void GuiTest::SetUp() {
    ASSERT_TRUE(work.isValid());
    previousDir = QDir::currentPath();
    QDir::setCurrent(work.path());
    // Settings, logs and recovery journals of this test alone.
    isolate(work.filePath(QStringLiteral("home")));
}

// Acts on the whole process and is not undone; the next test's SetUp points everything at its own
// folders. QSettings::setPath affects only QSettings objects made afterwards, so this must run
// before the program starts.
void isolate(const QString& home) {
    QDir().mkpath(home + QStringLiteral("/config"));
    QDir().mkpath(home + QStringLiteral("/data"));
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, home + QStringLiteral("/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/data")));
}

void GuiTest::TearDown() {
    program.reset();
    QDir::setCurrent(previousDir);
}

MainWindow& GuiTest::start(bool withStartupFile) {
    if (withStartupFile && !QFile::exists(work.filePath("GB-IRL.csv"))) {
        EXPECT_TRUE(QFile::copy(QStringLiteral(DF_SHARED_DATA_DIR "/GB-IRL.csv"), work.filePath("GB-IRL.csv")));
    }
    // The new Editor is built before the old one is destroyed, so a test that restarts the program
    // resets it first.
    program = std::make_unique<Editor>(prompt);
    return program->mainWindow();
}

void GuiTest::showAndWaitForFirstImage() {
    program->show(false);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&program->mainWindow()));
    QTRY_VERIFY_WITH_TIMEOUT(program->splashWindow() == nullptr, 5000);
}

QString GuiTest::writeFile(const QString& name, const std::string& text) {
    const QString path = work.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

void PictureTest::drag(Qt::MouseButton button, QPoint from, QPoint to) {
    QTest::mousePress(overlay(), button, {}, from);
    QTest::mouseMove(overlay(), to);
    QTest::mouseRelease(overlay(), button, {}, to);
}

void GuiTest::openRaster(const QString& path) {
    prompt.fileAnswers.push_back(path);
    find<QPushButton>("btOpenFile")->click();
}

// Stops at the first number without a label, so the labels must be numbered from 0 without gaps.
std::vector<QLabel*> GuiTest::scaleLabels() {
    std::vector<QLabel*> labels;
    for (int i = 0;; ++i) {
        auto* label = w().findChild<QLabel*>(QStringLiteral("depthLabel%1").arg(i));
        if (!label) return labels;
        labels.push_back(label);
    }
}

void GuiTest::layOutMiddleColumn(int width, int height) {
    auto* columns = find<QSplitter>("spMain");
    QWidget* leftColumn = find<QWidget>("pnLeft");
    QWidget* rightColumn = find<QWidget>("pnRight");
    const int left = qMax(leftColumn->minimumWidth(), leftColumn->minimumSizeHint().width());
    const int right = qMax(rightColumn->minimumWidth(), rightColumn->minimumSizeHint().width());
    // Three columns have two handles between them, which must be added for the middle one to get
    // exactly its width.
    w().resize(left + width + right + 2 * columns->handleWidth(), height);
    columns->setSizes({left, width, right});
    ASSERT_TRUE(QTest::qWaitFor([&] { return find<PictureColumn>("pnMiddle")->width() == width; }, 2000));
    const QPoint farCorner = find<PictureColumn>("pnMiddle")->mapToGlobal(QPoint(width, 0));
    ASSERT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(farCorner)) << farCorner.x();
}

void GuiTest::dragSplitter(QSplitterHandle* handle, int dx) {
    const QPoint from = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    QTest::mouseMove(handle, from + QPoint(dx, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, from + QPoint(dx, 0));
}

// Polls with a zero-interval timer, which also fires inside the nested event loop of a modal
// dialog's exec(). A widget that is destroyed, or not shown within 10 seconds, is reported as a
// failure and act is not run.
void whenVisible(QWidget* widget, std::function<void()> act) {
    auto* timer = new QTimer;
    auto* waited = new QElapsedTimer;
    waited->start();
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, waited, w = QPointer<QWidget>(widget), act] {
        const bool gone = !w || waited->elapsed() > 10000;
        if (!gone && !w->isVisible()) return;
        // Stopped before act(), which may open another dialog with an event loop of its own, where
        // the timer would fire again.
        timer->stop();
        timer->deleteLater();
        delete waited;
        if (gone) {
            ADD_FAILURE() << "the dialog was never shown";
            return;
        }
        act();
    });
    timer->start();
}

// The click returns after the item's command has run, so a command that opens dialogs needs its
// answers prepared beforehand.
void clickMenuItem(QMenu* menu, QAction* item) {
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) << menu->objectName().toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    EXPECT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 2000));
}

void chooseFromMenuBar(QMenuBar* bar, QMenu* menu, QAction* item) {
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    clickMenuItem(menu, item);
}

}  // namespace geoui::test
