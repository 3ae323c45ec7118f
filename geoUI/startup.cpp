#include "startup.h"

#include <QApplication>

#include "about.h"
#include "dataReductionForm.h"
#include "fieldChooser.h"
#include "importVectorFrm.h"
#include "importLocation.h"
#include "mainForm.h"
#include "optionsFormUnit.h"
#include "splashFormUnit.h"
#include "xyzChooser.h"

namespace geoui {

TDepthforge::TDepthforge(Prompt& prompt) {
    auto* splash = new TSplashForm();
    splash_ = splash;
    splash->show();
    // Painted at once: the event loop does not run until the start-up grid is loaded.
    splash->repaint();
    QApplication::processEvents();

    // The application title. Not the display name: Qt would add that to every window's
    // title ("About — Depthforge") where the dialogs have captions of their own.
    QApplication::setApplicationName(QStringLiteral("Depthforge"));

    mainForm_ = std::make_unique<TMainForm>(prompt, header_, geo::importedLocation, splash);
    TMainForm* main = mainForm_.get();
    aboutBox = new TAboutBox(main);
    importVectorForm = new TImportVectorForm(prompt, main, &main->location());
    fieldChooser = new TchooseFieldForm(main);
    xyzChooser = new TxyzChooserFrm(main);
    dataReduction = new TDataReduction(prompt, main);
    optionsForm = new TOptionsForm(geo::importedLocation, main);
    main->setDialogs(aboutBox, optionsForm, dataReduction);
    importVectorForm->setChoosers(fieldChooser, xyzChooser);
    main->setImportDialog(importVectorForm);
}

TDepthforge::~TDepthforge() {
    mainForm_.reset();
    // Freed with the first image; still here only when the window was never shown.
    delete splash_.data();
}

TSplashForm* TDepthforge::splashForm() const { return splash_; }

void TDepthforge::show(bool maximized) {
    if (maximized)
        mainForm_->showMaximized();
    else
        mainForm_->show();
}

}  // namespace geoui
