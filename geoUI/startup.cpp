#include "startup.h"

#include <QApplication>

#include "aboutDialog.h"
#include "dataReductionDialog.h"
#include "fieldChooserDialog.h"
#include "vectorImportDialog.h"
#include "importLocation.h"
#include "mainWindow.h"
#include "optionsDialog.h"
#include "splashWindow.h"
#include "xyzFormatDialog.h"

namespace geoui {

Editor::Editor(Prompt& prompt) {
    auto* splash = new SplashWindow();
    splash_ = splash;
    splash->show();
    // Painted at once: the event loop does not run until the start-up grid is loaded.
    splash->repaint();
    QApplication::processEvents();

    // The application title. Not the display name: Qt would add that to every window's
    // title ("About — Depthforge") where the dialogs have captions of their own.
    QApplication::setApplicationName(QStringLiteral("Depthforge"));

    mainForm_ = std::make_unique<MainWindow>(prompt, header_, geo::importedLocation, splash);
    MainWindow* main = mainForm_.get();
    aboutBox = new AboutDialog(main);
    importVectorForm = new VectorImportDialog(prompt, main, &main->location());
    fieldChooser = new FieldChooserDialog(main);
    xyzChooser = new XyzFormatDialog(main);
    dataReduction = new DataReductionDialog(prompt, main);
    optionsForm = new OptionsDialog(geo::importedLocation, main);
    main->setDialogs(aboutBox, optionsForm, dataReduction);
    importVectorForm->setChoosers(fieldChooser, xyzChooser);
    main->setImportDialog(importVectorForm);
}

Editor::~Editor() {
    mainForm_.reset();
    // Freed with the first image; still here only when the window was never shown.
    delete splash_.data();
}

SplashWindow* Editor::splashForm() const { return splash_; }

void Editor::show(bool maximized) {
    if (maximized)
        mainForm_->showMaximized();
    else
        mainForm_->show();
}

}  // namespace geoui
