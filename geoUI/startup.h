#pragma once
// The editor's start-up, in the order the user sees it: the splash window, the
// application title, the main window and its creation steps (error log, the user's number
// format, the help file, the settings of the last run, the offer to restore a session
// that ended without saving, then the grid to start on, loaded with the splash window's
// progress), then the dialogs. The first picture follows the main window's first showing.
//
// The grid to start on: the file named on the command line; else the most recent file
// that still exists; else the start-up grid "GB-IRL.csv" of the working directory. A
// restored session takes the place of all three.

#include <QPointer>
#include <QString>
#include <memory>

namespace geoui {

class AboutDialog;
class DataReductionDialog;
class FieldChooserDialog;
class MainWindow;
class OptionsDialog;
class Prompt;
class SplashWindow;
class VectorImportDialog;
class XyzFormatDialog;

class Editor {
public:
    // Needs the QApplication. Runs every start-up step up to the event loop; fileToOpen is
    // the file named on the command line, if any.
    explicit Editor(Prompt& prompt, const QString& fileToOpen = {});
    ~Editor();

    // Shows the main window (maximized unless asked otherwise, or as the last run left
    // it); its first showing starts the timer of the first picture.
    void show(bool maximized = true);

    MainWindow& mainWindow() { return *mainWindow_; }
    // Until the first picture frees it.
    SplashWindow* splashWindow() const;
    AboutDialog* aboutDialog() const { return about_; }
    VectorImportDialog* vectorImportDialog() const { return vectorImport_; }
    FieldChooserDialog* fieldChooserDialog() const { return fieldChooser_; }
    XyzFormatDialog* xyzFormatDialog() const { return xyzFormat_; }
    DataReductionDialog* dataReductionDialog() const { return dataReduction_; }
    OptionsDialog* optionsDialog() const { return options_; }

private:
    QPointer<SplashWindow> splash_;
    std::unique_ptr<MainWindow> mainWindow_;
    // Children of the main window.
    AboutDialog* about_ = nullptr;
    VectorImportDialog* vectorImport_ = nullptr;
    FieldChooserDialog* fieldChooser_ = nullptr;
    XyzFormatDialog* xyzFormat_ = nullptr;
    DataReductionDialog* dataReduction_ = nullptr;
    OptionsDialog* options_ = nullptr;
};

}  // namespace geoui
