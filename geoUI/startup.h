#pragma once
// The program's start-up: the splash window, the application title, the main window with
// its start-up grid, then the dialogs, in that order. Owns the raster header record of the
// run; the import location is the program's one importedLocation.

#include <QPointer>
#include <memory>

#include "rasterHeader.h"

namespace geoui {

class Prompt;
class TAboutBox;
class TDataReduction;
class TImportVectorForm;
class TMainForm;
class TOptionsForm;
class TSplashForm;
class TchooseFieldForm;
class TxyzChooserFrm;

class TDepthforge {
public:
    // Needs the QApplication. Runs every start-up step up to the event loop.
    explicit TDepthforge(Prompt& prompt);
    ~TDepthforge();

    // Shows the main window (maximized unless asked otherwise); its first showing starts
    // the timer of the first image.
    void show(bool maximized = true);

    TMainForm& mainForm() { return *mainForm_; }
    geo::RasterHeader& header() { return header_; }
    TSplashForm* splashForm() const;

    TAboutBox* aboutBox = nullptr;
    TImportVectorForm* importVectorForm = nullptr;
    TchooseFieldForm* fieldChooser = nullptr;
    TxyzChooserFrm* xyzChooser = nullptr;
    TDataReduction* dataReduction = nullptr;
    TOptionsForm* optionsForm = nullptr;

private:
    geo::RasterHeader header_;
    QPointer<TSplashForm> splash_;
    std::unique_ptr<TMainForm> mainForm_;
};

}  // namespace geoui
