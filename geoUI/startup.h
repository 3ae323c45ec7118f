#pragma once
// The program's start-up: the splash window, the application title, the main window with
// its start-up grid, then the dialogs, in that order. Owns the raster header record of the
// run; the import location is the program's one importedLocation.

#include <QPointer>
#include <memory>

#include "rasterHeader.h"

namespace geoui {

class Prompt;
class AboutDialog;
class DataReductionDialog;
class VectorImportDialog;
class MainWindow;
class OptionsDialog;
class SplashWindow;
class FieldChooserDialog;
class XyzFormatDialog;

class Editor {
public:
    // Needs the QApplication. Runs every start-up step up to the event loop.
    explicit Editor(Prompt& prompt);
    ~Editor();

    // Shows the main window (maximized unless asked otherwise); its first showing starts
    // the timer of the first image.
    void show(bool maximized = true);

    MainWindow& mainForm() { return *mainForm_; }
    geo::RasterHeader& header() { return header_; }
    SplashWindow* splashForm() const;

    AboutDialog* aboutBox = nullptr;
    VectorImportDialog* importVectorForm = nullptr;
    FieldChooserDialog* fieldChooser = nullptr;
    XyzFormatDialog* xyzChooser = nullptr;
    DataReductionDialog* dataReduction = nullptr;
    OptionsDialog* optionsForm = nullptr;

private:
    geo::RasterHeader header_;
    QPointer<SplashWindow> splash_;
    std::unique_ptr<MainWindow> mainForm_;
};

}  // namespace geoui
