#include "mainWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QWheelEvent>

#include "command.h"
#include "depthImage.h"
#include "depthViews.h"
#include "gridEdits.h"
#include "vectorImportDialog.h"

namespace geoui {

MainWindow::MainWindow(Prompt& prompt, SplashWindow* splash, QWidget* parent)
    : QMainWindow(parent),
      prompt_(prompt),
      widgets_(buildMainWindowWidgets(*this)),
      panels_(widgets_),
      navigator_(widgets_, data_.grid),
      picture_(widgets_, data_, selection_, navigator_),
      commands_(*this, widgets_, prompt, data_, selection_, navigator_, picture_, panels_) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Depthforge"));
    picture_.setFirstImageSplash(splash);
    connectControls();
    resize(1190, 855);
    picture_.showZoom(navigator_.zoomText());
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow() { qApp->removeEventFilter(this); }

void MainWindow::setDialogs(AboutDialog* about, OptionsDialog* options, DataReductionDialog* dataReduction,
                            VectorImportDialog* vectorImport) {
    commands_.setDialogs(about, options, dataReduction, vectorImport);
}

void MainWindow::setHelpFile(const QString& file) { commands_.setHelpFile(file); }
void MainWindow::setOpenDialogFolder(const QString& folder) { commands_.setOpenDialogFolder(folder); }
QString MainWindow::openDialogFolder() const { return commands_.openDialogFolder(); }
void MainWindow::setMillisecondClock(SelectionController::MillisecondClock clock) {
    selection_.setClock(std::move(clock));
}
HelpWindow* MainWindow::helpWindow() const { return commands_.helpWindow(); }

MainWindow::ViewSettings MainWindow::viewSettings() const {
    return {picture_.isShaded(), picture_.shading(), navigator_.zoomCellPixels()};
}

void MainWindow::applyViewSettings(const ViewSettings& settings) {
    commands_.setShading(settings.shadedRelief, settings.shading);
    navigator_.setZoomCellPixels(settings.zoomCellPixels);
}

void MainWindow::connectControls() {
    const MainWindowWidgets& ui = widgets_;
    // Command connections end with the command handler, which goes before the controls.
    MainWindowCommands* c = &commands_;
    connect(ui.openRasterButton, &QPushButton::clicked, c, [c] { c->openRaster(); });
    connect(ui.importVectorButton, &QPushButton::clicked, c, [c] { c->importVector(); });
    connect(ui.resetRangeButton, &QPushButton::clicked, c, [c] { c->resetRange(); });
    connect(ui.exportButton, &QPushButton::clicked, c,
            [c] { c->exportSelection(MainWindowCommands::ExportForm::grid); });
    connect(ui.translateButton, &QPushButton::clicked, c, [c] { c->showTranslateMenu(); });
    connect(ui.raiseButton, &QPushButton::clicked, c, [c] { c->showRaiseMenu(); });
    connect(ui.lowerButton, &QPushButton::clicked, c, [c] { c->showLowerMenu(); });
    connect(ui.selectAllButton, &QPushButton::clicked, c, [c] { c->selectAll(); });
    connect(ui.resetEditsButton, &QPushButton::clicked, c, [c] { c->resetEdits(); });
    connect(ui.setDepthButton, &QPushButton::clicked, c, [c] { c->setDepth(); });

    connect(ui.openRasterAction, &QAction::triggered, c, [c] { c->openRaster(); });
    connect(ui.exitAction, &QAction::triggered, this, [this] { close(); });
    connect(ui.saveXyzAction, &QAction::triggered, c, [c] { c->exportSelection(MainWindowCommands::ExportForm::xyz); });
    connect(ui.saveReducedAction, &QAction::triggered, c, [c] { c->saveReduced(); });
    connect(ui.reverseHeightsAction, &QAction::triggered, c, [c] { c->reverseHeights(); });
    connect(ui.optionsAction, &QAction::triggered, c, [c] { c->showOptions(); });
    connect(ui.aboutAction, &QAction::triggered, c, [c] { c->showAbout(); });
    connect(ui.helpAction, &QAction::triggered, c, [c] { c->showHelp(); });
    connect(ui.reverseHeightsItem, &QAction::triggered, c, [c] { c->reverseHeights(); });
    connect(ui.mirrorEastWestItem, &QAction::triggered, c, [c] { c->mirrorEastWest(); });
    connect(ui.mirrorNorthSouthItem, &QAction::triggered, c, [c] { c->mirrorNorthSouth(); });
    connect(ui.rotateClockwiseItem, &QAction::triggered, c, [c] { c->rotateClockwise(); });
    connect(ui.alterTerrainMenu, &QMenu::triggered, c, [c](QAction* a) { c->alterTerrain(a); });

    ViewNavigator* view = &navigator_;
    connect(ui.zoomInAction, &QAction::triggered, view, [view] { view->zoomIn(); });
    connect(ui.zoomOutAction, &QAction::triggered, view, [view] { view->zoomOut(); });
    connect(ui.zoomFitAction, &QAction::triggered, view, [view] { view->fit(); });
    connect(ui.zoomOneToOneAction, &QAction::triggered, view, [view] { view->oneToOne(); });
    connect(ui.shadedReliefAction, &QAction::toggled, c, [c](bool on) { c->setShadedRelief(on); });
    connect(ui.shadingOptionsAction, &QAction::triggered, c, [c] { c->showShadingOptions(); });
    connect(view, &ViewNavigator::viewChanged, this, [this] {
        picture_.updateOverlay();
        picture_.showZoom(navigator_.zoomText());
        picture_.followPointer();
    });

    // Enter acts on the edit box it is typed in (Set depth, the range); elsewhere it
    // presses the default button, as in a dialog, or the button that has the focus.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, [this] { pressEnter(); });
    }
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, c, [c] { c->showHelp(); });

    // The picture and the overlay lying over it pass their mouse events on alike.
    connect(ui.depthImage, &DepthImageView::mouseDown, this, [this](QMouseEvent* e) { pictureMousePress(e); });
    connect(ui.depthImage, &DepthImageView::mouseMove, this, [this](QMouseEvent* e) { pictureMouseMove(e); });
    connect(ui.depthImage, &DepthImageView::mouseUp, this, [this](QMouseEvent* e) { pictureMouseRelease(e); });
    connect(ui.overlay, &PictureOverlay::mouseDown, this, [this](QMouseEvent* e) { pictureMousePress(e); });
    connect(ui.overlay, &PictureOverlay::mouseMove, this, [this](QMouseEvent* e) { pictureMouseMove(e); });
    connect(ui.overlay, &PictureOverlay::mouseUp, this, [this](QMouseEvent* e) { pictureMouseRelease(e); });
    connect(ui.depthImage, &DepthImageView::wheel, view, [view](QWheelEvent* e) { view->wheel(e); });
    connect(ui.overlay, &PictureOverlay::wheel, view, [view](QWheelEvent* e) { view->wheel(e); });

    connect(ui.columns, &QSplitter::splitterMoved, this, [this] { redrawAfterColumnResize(); });
    connect(ui.firstImageTimer, &QTimer::timeout, this, [this] { drawFirstImage(); });
}

void MainWindow::pressEnter() {
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused)) focused = nullptr;
    const MainWindowWidgets& ui = widgets_;
    if (focused == ui.depthEdit) {
        commands_.setDepth();
        return;
    }
    for (QWidget* rangeEdit : {ui.firstColumnEdit, ui.lastColumnEdit, ui.firstRowEdit, ui.lastRowEdit}) {
        if (focused == rangeEdit) {
            commands_.applyRange();
            return;
        }
    }
    auto* focusedButton = qobject_cast<QAbstractButton*>(focused);
    QAbstractButton* button = focusedButton ? focusedButton : ui.importVectorButton;
    if (button->isEnabled()) button->click();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Space) return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target->window() != this) return false;
    if (type == QEvent::KeyPress) {
        if (navigator_.isSpaceHeld()) return true;  // its repeats
        // Over the picture Space is the pan's key, not a press of the focused button.
        if (!widgets_.overlay->isVisible() || !widgets_.overlay->underMouse()) return false;
        navigator_.setSpaceHeld(true);
        return true;
    }
    if (!navigator_.isSpaceHeld()) return false;
    if (!key->isAutoRepeat()) navigator_.setSpaceHeld(false);
    return true;
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // A Space let go in another window is never seen here.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) navigator_.setSpaceHeld(false);
}

bool MainWindow::loadStartupGrid(const QString& fileName, geo::Progress& progress) {
    bool loaded = false;
    {
        DisabledInScope disabled(this);
        loaded = runCommand(this, prompt_, "Loading the start-up grid",
                            [&] { commands_.loadRasterFile(fileName, progress); });
    }
    // After the start-up grid the header panel waits for the next raster load with a
    // header, whatever the file was.
    if (loaded) panels_.hideHeader();
    return loaded;
}

// ---------------------------------------------------------------------------------------
// The first showing and the first picture

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        onFirstShow();
    }
}

void MainWindow::onFirstShow() {
    if (VectorImportDialog* importDialog = commands_.vectorImportDialog()) {
        importDialog->clLandStart = geo::kLandStartColour;
        importDialog->clLandEnd = geo::kLandEndColour;
        importDialog->clWaterStart = geo::kWaterStartColour;
        importDialog->clWaterEnd = geo::kWaterEndColour;
    }
    widgets_.depthImage->show();
    widgets_.firstImageTimer->start();
    // Fresh memory costs more to touch than to colour: make the first picture's memory
    // ready while the window waits for its first image.
    QTimer::singleShot(0, this, [this] { picture_.preparePictureMemory(); });
}

void MainWindow::drawFirstImage() {
    widgets_.firstImageTimer->stop();
    redrawAfterColumnResize();
    // The splash window never outlives the first picture, even when it failed.
    picture_.releaseSplash();
}

void MainWindow::redrawImage() { commands_.redrawImage(); }

void MainWindow::redrawAfterColumnResize() {
    runCommand(this, prompt_, "spMoved", [this] {
        picture_.clearPicture();
        commands_.redrawPicture(std::nullopt);
    });
}

// ---------------------------------------------------------------------------------------
// The mouse on the picture: nothing happens while there is no grid.

void MainWindow::pictureMousePress(QMouseEvent* event) {
    if (!geo::acceptsEdits(data_.grid)) return;
    if (navigator_.press(event)) return;
    const QPoint at = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    runCommand(this, prompt_, "imgDepthsMouseDown",
               [&] { showSelectionUpdate(selection_.press(button, at, picture_.mapping())); });
}

void MainWindow::pictureMouseMove(QMouseEvent* event) {
    if (!geo::acceptsEdits(data_.grid)) return;
    const QPoint at = event->position().toPoint();
    runCommand(this, prompt_, "imgDepthsMouseMove", [&] {
        if (!navigator_.move(event)) showSelectionUpdate(selection_.move(at, picture_.mapping()));
        picture_.showReadout(at);
    });
}

void MainWindow::pictureMouseRelease(QMouseEvent* event) {
    if (!geo::acceptsEdits(data_.grid)) return;
    if (navigator_.release(event)) return;
    const QPoint at = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    runCommand(this, prompt_, "imgDepthsMouseUp",
               [&] { showSelectionUpdate(selection_.release(button, at, picture_.mapping())); });
}

void MainWindow::showSelectionUpdate(const SelectionController::Update& update) {
    if (update.rangeFields) panels_.showSizeAndRange(data_.grid.matrix, selection_.exportRange());
    if (update.region) commands_.showRegion(*update.region);
    if (update.overlay) picture_.updateOverlay();
}

}  // namespace geoui
