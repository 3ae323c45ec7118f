#pragma once
// Shared set-up of the window tests: a working directory of its own (with or without the
// start-up grid), the scripted prompt, and the program started as main() starts it.

#include <gtest/gtest.h>

#include <QDir>
#include <QColor>
#include <QPoint>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QSplitterHandle;
class QWidget;

#include "depthViews.h"
#include "mainWindow.h"
#include "scriptedPrompt.h"
#include "startup.h"

namespace geoui::test {

// A bare grid of rows x cols cells, value 10 * row + column + 1: not square, so that a
// rotation and a swapped index show.
std::string numberedGrid(int rows, int cols);

// The child of parent (a window, a dialog) with that objectName; a test without it fails.
template <class T = QWidget>
T* findIn(QObject* parent, const char* name) {
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    if (!found) {
        ADD_FAILURE() << "no " << name;
        throw std::runtime_error(std::string("no control ") + name);
    }
    return found;
}

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program; withStartupFile puts GB-IRL.csv into the working directory first.
    MainWindow& start(bool withStartupFile = false);
    MainWindow& w() { return program->mainWindow(); }
    // A control of the main window by its objectName.
    template <class T = QWidget>
    T* find(const char* name) {
        return findIn<T>(&program->mainWindow(), name);
    }
    // The two controls the mouse tests work on most: imgDepths and PaintBox over it.
    DepthImageView* depthImage() { return find<DepthImageView>("imgDepths"); }
    PictureOverlay* overlay() { return find<PictureOverlay>("PaintBox"); }
    // The depth scale's labels, depthLabel0 (left) onwards.
    std::vector<QLabel*> scaleLabels();
    // Lays the window out with the middle column `width` pixels wide (the side columns at
    // their least widths) and the window `height` high, so that the whole picture lies on
    // the offscreen screen, where the pointer can reach it.
    void layOutMiddleColumn(int width, int height);
    // Drags a splitter's handle by dx pixels and lets it go.
    void dragSplitter(QSplitterHandle* handle, int dx);
    // Shows the main window and waits until the first image has been drawn.
    void showAndWaitForFirstImage();
    // A file of the working directory with the given text.
    QString writeFile(const QString& name, const std::string& text);
    // Answers the open dialog with path and clicks "Import raster file".
    void openRaster(const QString& path);

    QTemporaryDir work;
    QString previousDir;
    ScriptedPrompt prompt;
    std::unique_ptr<Editor> program;
};

// The program started without a start-up grid, its main window shown with its first
// (empty) image, and no prompt calls recorded yet: where the editing tests begin.
class ShownWindowTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        start(false);
        showAndWaitForFirstImage();
        prompt.clear();
    }
};

// A shown window whose mouse clock the test sets (`now`), with a grid laid out 400 pixels
// wide in a window 900 high: the ground of the picture, region and view tests.
class PictureTest : public ShownWindowTest {
protected:
    void SetUp() override {
        ShownWindowTest::SetUp();
        w().setMillisecondClock([this] { return now; });
    }
    // Loads the text as a bare matrix and shows it 400 pixels wide.
    void load(const std::string& text) {
        openRaster(writeFile("grid.csv", text));
        ASSERT_TRUE(prompt.calls.size() == 1) << prompt.errors().join('|').toStdString();
        prompt.clear();
        layOutMiddleColumn(400, 900);
        ASSERT_EQ(depthImage()->width(), 400);
    }
    void drag(Qt::MouseButton button, QPoint from, QPoint to);
    float value(int row, int column) { return w().dataSet().grid.matrix.at(row, column).val(); }
    static bool isOrange(QRgb p) { return qRed(p) == 255 && qGreen(p) == 165 && qBlue(p) == 0; }

    std::uint32_t now = 100000;
};

// Settings (QSettings) and the application-data folder (logs, recovery journals) in
// folders under home, as a fresh user account has them.
void isolate(const QString& home);

// Runs act once the widget (a dialog about to be shown modally) is visible: the way to
// answer a dialog that a command opens with exec().
void whenVisible(QWidget* widget, std::function<void()> act);
// Clicks an item of a pop-up menu once it is open.
void clickMenuItem(QMenu* menu, QAction* item);
// Opens a menu of the menu bar with a click and clicks one of its items.
void chooseFromMenuBar(QMenuBar* bar, QMenu* menu, QAction* item);

}  // namespace geoui::test
