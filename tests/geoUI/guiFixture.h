#pragma once
// Shared set-up of the window tests: a working directory of its own (with or without the
// start-up grid), the scripted prompt, and the program started as main() starts it.

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

#include "scriptedPrompt.h"
#include "startup.h"

namespace geoui::test {

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program; withStartupFile puts GB-IRL.csv into the working directory first.
    MainWindow& start(bool withStartupFile = false);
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
    MainWindow& w() { return program->mainForm(); }
};

// Runs act once the widget (a dialog about to be shown modally) is visible: the way to
// answer a dialog that a command opens with exec().
void whenVisible(QWidget* widget, std::function<void()> act);
// Clicks an item of a pop-up menu once it is open.
void clickMenuItem(QMenu* menu, QAction* item);
// Opens a menu of the menu bar with a click and clicks one of its items.
void chooseFromMenuBar(QMenuBar* bar, QMenu* menu, QAction* item);

template <class T>
T* child(QObject* parent, const char* name) {
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << "no " << name;
    return w;
}

}  // namespace geoui::test
