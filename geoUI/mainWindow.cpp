/*
 * Ties the window's controls, the edit history and the tools working on the grid together. Most
 * user actions go to commands_, while mouse events on the picture are offered to the navigator,
 * the brush and the selection in turn. Edits come back as signals of history_, from which the
 * title, the recovery journal, the difference view, the design tools and the spike review are
 * brought up to date. At start the picture is drawn by a timer after the first showing; at the end
 * closeEvent asks about unsaved edits, stores the settings and removes the journal.
 */
#include "mainWindow.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include "command.h"
#include "depthImage.h"
#include "depthViews.h"
#include "editLog.h"
#include "errors.h"
#include "gridEdits.h"
#include "numberFormat.h"
#include "qtProgress.h"
#include "vectorImportDialog.h"

namespace geoui {

// The parts are built on one another: the controls come before the panels, navigator and picture
// that show things in them, and these before the commands and tools that use them. The brush gets
// a function instead of a mapping, because the mapping changes with zoom and pan and has to be
// asked for at the moment of use.
MainWindow::MainWindow(Prompt& prompt, SplashWindow* splash, QWidget* parent)
    : QMainWindow(parent),
      prompt_(prompt),
      history_(document_),
      widgets_(buildMainWindowWidgets(*this)),
      panels_(widgets_),
      navigator_(widgets_, data_.grid),
      picture_(widgets_, data_, selection_, navigator_),
      commands_(*this, widgets_, prompt, data_, location_, history_, settings_, selection_, navigator_, picture_,
                panels_),
      difference_(*this, widgets_, prompt, document_, selection_, panels_),
      design_(*this, widgets_, prompt, data_, selection_, commands_, difference_),
      spikes_(*this, widgets_, prompt, data_, selection_, commands_, navigator_),
      brush_(*this, widgets_, prompt, data_, commands_, [this] { return picture_.mapping(); }) {
    setObjectName(QStringLiteral("MainForm"));
    updateTitle();
    // The splash window is held by the picture until drawFirstImage releases it.
    picture_.setFirstImageSplash(splash);
    picture_.setDifferenceView(&difference_);
    picture_.setLocationChoice(&location_);
    connectControls();
    setAcceptDrops(true);
    resize(1190, 855);
    picture_.showZoom(navigator_.zoomText());
    // Installed on the application, the filter sees key events before whichever widget has the
    // focus; eventFilter therefore checks that the widget belongs to this window.
    qApp->installEventFilter(this);
    commands_.updateCommandStates();
}

// Taken off before the members are destroyed, since eventFilter uses the navigator and the
// controls.
MainWindow::~MainWindow() { qApp->removeEventFilter(this); }

// The import dialog gets its colours in onFirstShow, which runs once, so it has to be set before
// the window is first shown.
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
    return {picture_.isShaded(),      picture_.shading(),        navigator_.zoomCellPixels(),
            picture_.colourScheme(), picture_.showsIsobaths(), picture_.isobathLevels()};
}

// Takes what viewSettings returned and brings the menu checks in line with it as well as the
// picture.
void MainWindow::applyViewSettings(const ViewSettings& settings) {
    applyColourScheme(settings.colours);
    picture_.setIsobaths(settings.isobaths, settings.isobathLevels);
    {
        // The action's toggled signal is connected to picture_.setIsobaths, which has just been
        // called; blocked, it does not set the isobaths a second time.
        const QSignalBlocker quiet(widgets_.isobathsAction);
        widgets_.isobathsAction->setChecked(settings.isobaths);
    }
    commands_.setShading(settings.shadedRelief, settings.shading);
    navigator_.setZoomCellPixels(settings.zoomCellPixels);
}

// Each connection names a context object, the third argument, and Qt drops the connection when
// that object is destroyed; the lambdas can therefore hold plain pointers to it.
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
    connect(ui.saveAction, &QAction::triggered, c, [c] { c->save(); });
    connect(ui.saveAsAction, &QAction::triggered, c, [c] { c->saveAs(); });
    connect(ui.saveEditLogAction, &QAction::triggered, c, [c] { c->saveEditLog(); });
    connect(ui.undoAction, &QAction::triggered, c, [c] { c->undo(); });
    connect(ui.redoAction, &QAction::triggered, c, [c] { c->redo(); });
    // The menu check and the dock follow each other. This does not go round in circles, because
    // setting a state that already holds sends no new signal.
    connect(ui.undoHistoryAction, &QAction::toggled, ui.undoHistoryDock, &QDockWidget::setVisible);
    connect(ui.undoHistoryDock, &QDockWidget::visibilityChanged, ui.undoHistoryAction, &QAction::setChecked);
    connect(&history_, &EditHistory::savedChanged, this, [this] {
        updateTitle();
        updateJournal();
    });
    // QLineEdit::setText clears the box's undo and redo history even when the text is the same,
    // which is what setting each box to its own text below is for.
    connect(&history_, &EditHistory::changed, this, [this] {
        updateTitle();
        updateJournal();
        // An edit applied from a box ends the box's own text history: from here Ctrl+Z
        // and Ctrl+Y undo and redo edits.
        for (QLineEdit* edit : {widgets_.depthEdit, widgets_.firstColumnEdit, widgets_.lastColumnEdit,
                                widgets_.firstRowEdit, widgets_.lastRowEdit})
            if (edit->isUndoAvailable() || edit->isRedoAvailable()) edit->setText(edit->text());
    });
    // A newly started history means another data set, so the command states are worked out again
    // along with the title and the journal.
    connect(&history_, &EditHistory::started, this, [this] {
        updateTitle();
        updateJournal();
        commands_.updateCommandStates();
    });
    connect(&history_, &EditHistory::stepsDropped, this, [this](int count) { showStepsDropped(count); });
    connect(ui.exitAction, &QAction::triggered, this, [this] { close(); });
    connect(ui.saveXyzAction, &QAction::triggered, c, [c] { c->exportSelection(MainWindowCommands::ExportForm::xyz); });
    connect(ui.saveReducedAction, &QAction::triggered, c, [c] { c->saveReduced(); });
    connect(ui.reverseHeightsAction, &QAction::triggered, c, [c] { c->reverseHeights(); });
    connect(ui.fillHolesAction, &QAction::triggered, c, [c] { c->fillHoles(); });
    connect(ui.fillSmallHolesAction, &QAction::triggered, c, [c] { c->fillSmallHoles(); });
    connect(ui.smoothAction, &QAction::triggered, c, [c] { c->smooth(false); });
    connect(ui.smoothShoalSafeAction, &QAction::triggered, c, [c] { c->smooth(true); });
    connect(ui.limitRx0Action, &QAction::triggered, c, [c] { c->limitRx0(); });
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
    connect(ui.isobathsAction, &QAction::toggled, this, [this](bool on) {
        picture_.setIsobaths(on, picture_.isobathLevels());
    });
    connect(ui.isobathOptionsAction, &QAction::triggered, this, [this] { chooseIsobathLevels(); });
    for (QAction* a : ui.colourRangeActions)
        connect(a, &QAction::triggered, this, [this, a] { chooseColourRange(a); });
    for (QAction* a : ui.paletteActions)
        connect(a, &QAction::triggered, this, [this, a] {
            geo::ColourScheme scheme = picture_.colourScheme();
            // The action carries the palette's name as its data; a name that cannot be parsed
            // falls back to the specified palette.
            scheme.palette = geo::parsePalette(a->data().toString().toStdString()).value_or(geo::Palette::specified);
            applyColourScheme(scheme);
        });
    // The difference view switched or its reference changed: only the picture changes, as
    // with the shaded relief. The volumes follow every redraw and every new region.
    connect(&difference_, &DifferenceView::pictureChanged, this, [this] {
        // Nothing is redrawn before a grid and a first picture exist; the first picture is left to
        // the timer.
        runCommand(this, prompt_, "miDifferenceView", [this] {
            if (geo::acceptsEdits(data_.grid) && widgets_.depthImage->hasPicture())
                commands_.redrawPicture(std::nullopt);
        });
    });
    DifferenceView* difference = &difference_;
    // The difference view measures from the grid as last saved, else as loaded; another
    // data set on screen starts again from its loaded values.
    connect(&history_, &EditHistory::savedToFile, this, [this] { difference_.setReferenceToCurrentGrid(); });
    // No reference stands for the values as loaded.
    connect(&history_, &EditHistory::started, this, [this] { difference_.setReference(std::nullopt); });
    connect(&history_, &EditHistory::changed, this, [this](const std::vector<HistoryChange>& changes) {
        for (const HistoryChange& change : changes)
            // A transform moves the cells under a saved or compared grid: back to the loaded values,
            // which move with them.
            if (change.kind != HistoryChange::Kind::edit) difference_.setReference(std::nullopt);
    });
    connect(&picture_, &DepthPicturePresenter::redrawn, difference, [difference] { difference->showVolumes(); });
    connect(&picture_, &DepthPicturePresenter::regionShown, difference, [difference] { difference->showVolumes(); });
    // The region's area and cells beside its volumes.
    DesignTools* design = &design_;
    // The region's size is shown again after a redraw, a new region, a new data set and a change
    // in the history, as each may alter the region or the values under it.
    connect(&picture_, &DepthPicturePresenter::redrawn, design, [design] { design->showRegionSize(); });
    connect(&picture_, &DepthPicturePresenter::regionShown, design, [design] { design->showRegionSize(); });
    connect(&history_, &EditHistory::started, design, [design] { design->showRegionSize(); });
    connect(&history_, &EditHistory::changed, design, [design] { design->showRegionSize(); });
    // The profile follows the grid, its reference and another data set.
    connect(&history_, &EditHistory::started, design, [design] { design->followDataSet(true); });
    // A takeOver among the changes is passed on as true, just as a newly started history is; other
    // edits and transforms pass false.
    connect(&history_, &EditHistory::changed, design, [design](const std::vector<HistoryChange>& changes) {
        design->followDataSet(std::any_of(changes.begin(), changes.end(), [](const HistoryChange& c) {
            return c.kind == HistoryChange::Kind::takeOver;
        }));
    });
    connect(&history_, &EditHistory::savedToFile, design, [design] { design->followDataSet(); });
    connect(&difference_, &DifferenceView::pictureChanged, design, [design] { design->followDataSet(); });
    connect(design, &DesignTools::pointMarked, this,
            [this](std::optional<geo::GridPosition> at) { picture_.setMarkedPoint(at); });
    // The suspects found anew after an edit, an undo or a new data set.
    SpikeReview* spikes = &spikes_;
    connect(&history_, &EditHistory::changed, spikes, [spikes] { spikes->gridChanged(); });
    connect(&history_, &EditHistory::started, spikes, [spikes] {
        spikes->gridChanged();
        spikes->updateStates();
    });
    BrushTool* brush = &brush_;
    connect(&history_, &EditHistory::started, brush, [brush] { brush->updateStates(); });
    connect(widgets_.overlay, &PictureOverlay::pointerLeft, brush, [brush] { brush->pointerLeft(); });
    // Whatever moved the view, the overlay has to be laid over the new mapping, and the cell under
    // a resting pointer may be another one.
    connect(view, &ViewNavigator::viewChanged, this, [this] {
        picture_.updateOverlay();
        picture_.showZoom(navigator_.zoomText());
        picture_.followPointer();
    });

    // Enter acts on the edit box it is typed in (Set depth, the range); elsewhere it
    // presses the default button, as in a dialog, or the button that has the focus.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        // Return and the keypad's Enter are two keys to Qt, so each needs its own shortcut.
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
    // The timer is started in onFirstShow and stopped by drawFirstImage, so the first picture is
    // drawn once.
    connect(ui.firstImageTimer, &QTimer::timeout, this, [this] { drawFirstImage(); });
}

// Reads one answer as either an interval or a list of depths, told apart by the separator: with a
// comma as separator, 10 is an interval and 10,20 a list. Where numbers are written with a decimal
// comma the separator is a semicolon, so that 2,5 stays one number.
void MainWindow::chooseIsobathLevels() {
    const geo::NumberFormat format = systemNumberFormat();
    const QString separator = format.readsComma() ? QStringLiteral(";") : QStringLiteral(",");
    const geo::ContourLevels now = picture_.isobathLevels();
    // The box opens with what is in force, the list if there is one and the interval otherwise.
    const QString initial = QString::fromStdString(now.levels.empty() ? geo::floatToText(now.interval, format)
                                                                      : geo::contourLevelsText(now.levels, format));
    const QString text = prompt_.askText(
        this,
        QStringLiteral("Isobaths every how many metres? Or the depths to draw, separated by \"%1\" "
                       "(one depth alone followed by \"%1\")")
            .arg(separator),
        initial);
    // A cancelled box and a blank answer both leave the isobaths as they are.
    if (text.trimmed().isEmpty()) return;
    runCommand(this, prompt_, "miIsobathOptions", [&] {
        geo::ContourLevels levels;
        if (text.contains(separator))
            levels.levels = geo::parseContourLevels(text.toStdString(), format);
        else
            levels.interval = geo::textToFloat(text.trimmed().toStdString(), format);
        // An answer holding separators but no depth would otherwise be taken for an interval the
        // user never typed.
        if (levels.levels.empty() && text.contains(separator)) throw geo::Error("No isobath depth was given");
        // Checked before the picture is touched, so that a refused answer leaves the present
        // isobaths in place.
        geo::checkContourLevels(levels);
        if (!levels.levels.empty()) levels.interval = now.interval;  // kept for a later interval
        // Choosing the depths is asking to see them.
        picture_.setIsobaths(true, levels);
        const QSignalBlocker quiet(widgets_.isobathsAction);
        widgets_.isobathsAction->setChecked(true);
    });
}

// Each range action carries its range as text in its data; the one with empty data asks the user
// for a range. All ways out end in applyColourScheme, because the click may already have moved the
// menu's check marks.
void MainWindow::chooseColourRange(QAction* action) {
    geo::ColourScheme scheme = picture_.colourScheme();
    QString text = action->data().toString();
    if (text.isEmpty()) {
        // Typed: two depths, the shallower (or the height, negative) first.
        const geo::ColourRange now = scheme.range;
        // A fixed range is offered as it is. Otherwise the span now shown is offered, rounded
        // outwards to whole metres: 3.2 to 47.6 becomes 3 to 48.
        const QString initial = now.kind == geo::ColourRangeKind::fixed
                                    ? QString::fromStdString(geo::colourRangeText(now))
                                    : QString::fromStdString(geo::colourRangeText(
                                          {geo::ColourRangeKind::fixed, std::floor(picture_.colourSpan().minimum),
                                           std::ceil(picture_.colourSpan().maximum)}));
        text = prompt_.askText(this,
                               QStringLiteral("Colour range: the smallest and greatest depth in metres, "
                                              "heights negative (for example 50,55)"),
                               initial);
        if (text.isEmpty()) {
            // The scheme is unchanged here, so this call sets the checks again and returns before
            // redrawing.
            applyColourScheme(scheme);  // cancelled: the checks as they were
            return;
        }
    }
    try {
        // When parsing throws, the assignment does not happen and scheme still holds the old
        // range, which the call after the catch then applies.
        scheme.range = geo::parseColourRange(text.toStdString());
    } catch (const geo::Refusal& e) {
        prompt_.error(this, QString::fromStdString(e.what()));
    }
    applyColourScheme(scheme);
}

// The one way the window changes the colours: picture, menu checks and redraw stay in step. The
// checks are set even for an unchanged scheme, which chooseColourRange relies on after a cancelled
// or refused answer.
void MainWindow::applyColourScheme(const geo::ColourScheme& scheme) {
    // Compared before the picture takes the scheme, as afterwards the two would be equal.
    const bool changed = scheme != picture_.colourScheme();
    picture_.setColourScheme(scheme);
    const QString range = QString::fromStdString(geo::colourRangeText(scheme.range));
    // setChecked sends no triggered signal, so these loops do not start another colour change.
    for (QAction* a : widgets_.colourRangeActions)
        a->setChecked(a->data().toString() == range ||
                      (a->data().toString().isEmpty() && scheme.range.kind == geo::ColourRangeKind::fixed));
    for (QAction* a : widgets_.paletteActions)
        a->setChecked(a->data().toString() == QString::fromUtf8(geo::paletteName(scheme.palette).data(),
                                                                static_cast<qsizetype>(geo::paletteName(scheme.palette).size())));
    if (!changed) return;
    // Only the picture changes, as with the shaded relief.
    runCommand(this, prompt_, "miColourRange", [this] {
        if (geo::acceptsEdits(data_.grid) && widgets_.depthImage->hasPicture()) commands_.redrawPicture(std::nullopt);
    });
}

void MainWindow::pressEnter() {
    QWidget* focused = QApplication::focusWidget();
    // isAncestorOf is false for a widget in another window; a focus there counts as none, and
    // Enter then goes to the default button.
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
    // qobject_cast gives null for no focus and for a widget that is no button; the import button
    // is the default in both cases.
    QAbstractButton* button = focusedButton ? focusedButton : ui.importVectorButton;
    if (button->isEnabled()) button->click();
}

// Sees the key events of the whole program and returns true for those it keeps from their widget.
// Two things are handled: undo and redo keys typed in a line edit, and Space as the key held for
// panning the picture.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride) {
        // A line edit claims Ctrl+Z and Ctrl+Y for its own text even when it has nothing
        // left to undo: then they reach the edit history (a user's report: Ctrl+Z after
        // "Set depth" with Enter undid the box's text and left the grid edited).
        auto* edit = qobject_cast<QLineEdit*>(watched);
        // Line edits in other windows, such as dialogs, keep their usual undo keys.
        if (!edit || edit->window() != this) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // True takes the event away before the box can claim the key, leaving it to the window's
        // undo action; while the box has text to undo, it keeps the key.
        if (key->matches(QKeySequence::Undo)) return !edit->isUndoAvailable();
        if (key->matches(QKeySequence::Redo) || key->keyCombination() == QKeyCombination(Qt::CTRL | Qt::Key_Y))
            return !edit->isRedoAvailable();
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Space) return false;
    auto* target = qobject_cast<QWidget*>(watched);
    // Space typed in another window stays an ordinary key.
    if (!target || target->window() != this) return false;
    if (type == QEvent::KeyPress) {
        if (navigator_.isSpaceHeld()) return true;  // its repeats
        // Over the picture Space is the pan's key, not a press of the focused button.
        if (!widgets_.overlay->isVisible() || !widgets_.overlay->underMouse()) return false;
        // From here on further presses are swallowed until the release, even when the pointer
        // leaves the picture meanwhile.
        navigator_.setSpaceHeld(true);
        return true;
    }
    // A Space whose press went to a widget must have its release go there too, or a focused button
    // would stay pressed.
    if (!navigator_.isSpaceHeld()) return false;
    // Auto-repeat can send releases while the key is still down; only a real one ends the pan.
    if (!key->isAutoRepeat()) navigator_.setSpaceHeld(false);
    return true;
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // A Space let go in another window is never seen here.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) navigator_.setSpaceHeld(false);
}

bool MainWindow::loadStartFile(const QString& fileName, geo::Progress& progress) {
    // The window takes no input during the load, as a click handled meanwhile could act on a
    // half-loaded data set.
    DisabledInScope disabled(this);
    return runCommand(this, prompt_, "Loading the file named at start",
                      [&] { commands_.loadRasterFile(fileName, progress, true); });
}

bool MainWindow::loadStartupGrid(const QString& fileName, geo::Progress& progress) {
    bool loaded = false;
    {
        // The inner scope ends the disabling before the header panel is dealt with.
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
    // Qt sends a show event each time the window is shown again, but the first picture is to be
    // set up once.
    if (!shownOnce_) {
        shownOnce_ = true;
        onFirstShow();
    }
}

// Hands the colours to the import dialog, if one was set, and starts the timer that leads to
// drawFirstImage. Drawing in the timer's event instead of here lets the window appear before the
// picture is worked out.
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
    // Stopped first, so that a slow drawing cannot be followed by a second timeout.
    widgets_.firstImageTimer->stop();
    redrawAfterColumnResize();
    // The splash window never outlives the first picture, even when it failed.
    picture_.releaseSplash();
}

void MainWindow::redrawImage() { commands_.redrawImage(); }

// Draws the picture for the present size of its column. It serves the first picture as well as a
// moved splitter.
void MainWindow::redrawAfterColumnResize() {
    runCommand(this, prompt_, "spMoved", [this] {
        // The old picture was made for the former width and is dropped before the new one is
        // drawn.
        picture_.clearPicture();
        commands_.redrawPicture(std::nullopt);
    });
}

// ---------------------------------------------------------------------------------------
// The mouse on the picture: nothing happens while there is no grid.

void MainWindow::pictureMousePress(QMouseEvent* event) {
    if (!geo::acceptsEdits(data_.grid)) return;
    // The first taker wins: the navigator for panning, then the brush, then the selection. A press
    // taken earlier must not reach the later ones, or panning would also select cells.
    if (navigator_.press(event)) return;
    const QPoint at = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    if (brush_.press(button, at)) return;
    runCommand(this, prompt_, "imgDepthsMouseDown",
               [&] { showSelectionUpdate(selection_.press(button, at, picture_.mapping())); });
}

void MainWindow::pictureMouseMove(QMouseEvent* event) {
    if (!geo::acceptsEdits(data_.grid)) return;
    const QPoint at = event->position().toPoint();
    runCommand(this, prompt_, "imgDepthsMouseMove", [&] {
        // The same order as for a press, but without leaving early: the readout below follows the
        // pointer during a pan or a brush stroke as well.
        if (!navigator_.move(event) && !brush_.move(at)) showSelectionUpdate(selection_.move(at, picture_.mapping()));
        picture_.showReadout(at);
    });
}

void MainWindow::pictureMouseRelease(QMouseEvent* event) {
    if (!geo::acceptsEdits(data_.grid)) return;
    // Offered in the order of the press, so that the tool which began a drag also gets to end it
    // before the selection sees the release.
    if (navigator_.release(event)) return;
    const QPoint at = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    if (brush_.release(button, at)) return;
    runCommand(this, prompt_, "imgDepthsMouseUp",
               [&] { showSelectionUpdate(selection_.release(button, at, picture_.mapping())); });
}

// An update names what the mouse event changed, and only those parts are refreshed: the range
// boxes, the shown region, the overlay. A move that changed nothing costs no drawing.
void MainWindow::showSelectionUpdate(const SelectionController::Update& update) {
    if (update.rangeFields) panels_.showSizeAndRange(data_.grid.matrix, selection_.exportRange());
    if (update.region) commands_.showRegion(*update.region);
    if (update.overlay) picture_.updateOverlay();
}

// ---------------------------------------------------------------------------------------
// Unsaved edits: the title, the journal, and the question before they are put aside

void MainWindow::updateTitle() {
    // Once saved, the data set goes by the file it was saved to; before that by the name it came
    // with.
    const DataSetOrigin& origin = history_.origin();
    const QString file = origin.savedPath.empty() ? QString::fromStdString(origin.name)
                                                  : QFileInfo(QString::fromStdString(origin.savedPath)).fileName();
    // Qt replaces [*] with its mark for unsaved changes while windowModified is set, and shows
    // nothing there otherwise.
    setWindowTitle(file.isEmpty() ? QStringLiteral("Depthforge") : file + QStringLiteral("[*] - Depthforge"));
    // Without a source there is no data set whose edits could be lost, so the mark stays off.
    setWindowModified(!history_.isSaved() && origin.source.has_value());
}

void MainWindow::updateJournal() {
    // Editing goes on when the journal cannot be written; the user hears of it at the
    // next step.
    try {
        // Throws here when an earlier write failed, so a failure is reported at the next history
        // signal and not by the write call itself.
        journal_.rethrowWriteFailure();
    } catch (const std::exception& e) {
        statusBar()->showMessage(QStringLiteral("The recovery journal could not be written: ") +
                                     QString::fromLocal8Bit(e.what()),
                                 10000);
    }
    // The journal exists only while there are unsaved edits to a known source. Each write hands
    // over the whole log text, so the file does not depend on earlier writes having succeeded.
    if (history_.isSaved() || !history_.origin().source)
        journal_.remove();
    else
        journal_.write(history_.logText());
}

void MainWindow::showStepsDropped(int count) {
    // The shift by 20 turns bytes into MB: 268435456 becomes 256.
    statusBar()->showMessage(
        QStringLiteral("The %1 oldest undo steps were dropped to keep the history within %2 MB")
            .arg(count)
            .arg(history_.memoryLimit() >> 20),
        10000);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A file being written lets events run: the window waits for it.
    if (commands_.busy() || !commands_.confirmUnsavedEdits()) {
        // An ignored close event keeps the window open, with its edits and journal untouched.
        event->ignore();
        return;
    }
    // Read from the controls while they still exist, and only once the close is certain.
    saveSettings();
    // Saved or discarded: nothing is left to restore.
    journal_.remove();
    // The removal has to be finished before the program ends, or the next start would find the
    // journal and offer to restore edits already dealt with.
    journal_.flush();
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // Judged by the first item alone, and only a local file is taken; without this acceptance Qt
    // sends no drop.
    if (!urls.isEmpty() && urls.first().isLocalFile()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) return;
    event->acceptProposedAction();
    // Taken out now, since the event is gone by the time the file is opened.
    const QString file = urls.first().toLocalFile();
    // Opened once the drop has ended: the drag's source waits for it meanwhile.
    QTimer::singleShot(0, &commands_, [this, file] { commands_.openRasterFile(file); });
}

// ---------------------------------------------------------------------------------------
// Remembered settings

void MainWindow::applySettings() {
    // A setting that was never stored is empty, and the box then keeps the text it was built with.
    // The same goes for the height and the folder below.
    if (const QString depth = settings_.maxImportDepth(); !depth.isEmpty()) widgets_.maxImportDepthEdit->setText(depth);
    if (const QString height = settings_.maxImportHeight(); !height.isEmpty())
        widgets_.maxImportHeightEdit->setText(height);
    location_.setZoneFromText(settings_.zone().toStdString());
    location_.positionsInDegrees = settings_.positionsInDegrees();
    if (const QString folder = settings_.openFolder(); !folder.isEmpty()) commands_.setOpenDialogFolder(folder);
    // The limit caps the memory of the undo steps; showStepsDropped tells the user when old steps
    // had to go.
    history_.setMemoryLimit(settings_.historyMemoryLimit());
    commands_.setShading(settings_.shadedRelief(), settings_.shading());
    applyColourScheme(settings_.colourScheme());
    picture_.setIsobaths(settings_.isobaths(), settings_.isobathLevels());
    {
        // As in applyViewSettings, the picture already has the setting and the check only shows
        // it.
        const QSignalBlocker quiet(widgets_.isobathsAction);
        widgets_.isobathsAction->setChecked(settings_.isobaths());
    }
    commands_.showRecentFiles();
}

void MainWindow::restoreLayout() {
    // An empty state means nothing was stored, and the built-in sizes stay.
    if (const QByteArray geometry = settings_.windowGeometry(); !geometry.isEmpty()) restoreGeometry(geometry);
    if (const QByteArray columns = settings_.columnsState(); !columns.isEmpty()) widgets_.columns->restoreState(columns);
    // The splitter is looked up by its object name and skipped when there is none, as in
    // saveSettings; the name must be the same in both.
    if (auto* sections = findChild<QSplitter*>(QStringLiteral("spLeftSections")))
        if (const QByteArray state = settings_.sectionsState(); !state.isEmpty()) sections->restoreState(state);
}

// Stores what applySettings and restoreLayout read back, except the open folder and the history
// limit, which are not written here.
void MainWindow::saveSettings() {
    auto* sections = findChild<QSplitter*>(QStringLiteral("spLeftSections"));
    settings_.setWindowLayout(saveGeometry(), widgets_.columns->saveState(),
                              sections ? sections->saveState() : QByteArray());
    settings_.setImportLimits(widgets_.maxImportDepthEdit->text(), widgets_.maxImportHeightEdit->text());
    settings_.setLocation(QString::fromStdString(location_.zoneText()), location_.positionsInDegrees);
    settings_.setView(picture_.isShaded(), picture_.shading());
    settings_.setColourScheme(picture_.colourScheme());
    settings_.setIsobaths(picture_.showsIsobaths(), picture_.isobathLevels());
}

// ---------------------------------------------------------------------------------------
// Crash recovery

bool MainWindow::offerToRestoreSession(geo::Progress& progress) {
    // The journals are offered one at a time. An unreadable, declined or failed one is put aside
    // and the next is tried; the first restored ends the loop, and any after it stay untouched for
    // a later start. True means that a session was restored.
    std::vector<SessionJournal::Unfinished> journals = SessionJournal::unfinished();
    for (SessionJournal::Unfinished& journal : journals) {
        geo::EditLog log;
        try {
            log = geo::readEditLogFile(QFile::encodeName(journal.path).toStdString());
        } catch (const std::exception& e) {
            // Put aside and not deleted, so that the user still has the edits; the message names
            // where they are.
            const QString kept = SessionJournal::setAside(journal, QStringLiteral("refused"));
            prompt_.information(this, QStringLiteral("The edits of a session that ended without saving cannot be "
                                                     "read: ") +
                                          QString::fromLocal8Bit(e.what()) + QStringLiteral("\nThey are kept in ") +
                                          QDir::toNativeSeparators(kept));
            continue;
        }
        const QString name = QFileInfo(QString::fromStdString(log.source.files.at(0).path)).fileName();
        const QString question =
            QStringLiteral("Depthforge ended on %1 without saving or discarding the edits to %2 (%3 steps). "
                           "Restore them?")
                .arg(QLocale().toString(journal.written, QLocale::ShortFormat), name)
                .arg(log.steps.size());
        if (!prompt_.confirm(this, question)) {
            // A declined journal is renamed as well, so the question does not come again at the
            // next start.
            const QString kept = SessionJournal::setAside(journal, QStringLiteral("declined"));
            spdlog::info("Restoring {} declined; kept as {}", journal.path.toStdString(), kept.toStdString());
            continue;
        }
        bool restored = false;
        {
            DisabledInScope disabled(this);
            // The first picture, after the window's first showing, draws what was restored.
            commands_.setPictureDeferred(true);
            // Two layers handle a failure: the inner catch puts the journal aside and throws again
            // with the new path in the message, and runCommand reports that and returns false.
            restored = runCommand(this, prompt_, "Restoring a session", [&] {
                try {
                    commands_.restoreSession(log, progress);
                } catch (const std::exception& e) {
                    // A source that changed or went since: the log stays for the user, as it is.
                    const QString kept = SessionJournal::setAside(journal, QStringLiteral("refused"));
                    throw geo::Refusal(std::string("The session cannot be restored: ") + e.what() +
                                       ". Its edit log is kept as " +
                                       QDir::toNativeSeparators(kept).toStdString());
                }
            });
            // Reached after a failure too, because runCommand returns false instead of letting the
            // exception through; otherwise later pictures would stay deferred.
            commands_.setPictureDeferred(false);
        }
        if (!restored) {
            // The inner catch has normally moved the file already. The check keeps it from being
            // moved twice and catches a journal still lying in its old place.
            if (QFileInfo::exists(journal.path)) SessionJournal::setAside(journal, QStringLiteral("refused"));
            continue;
        }
        // This session journals the restored edits from here on; the old journal goes
        // once the new one is on disk.
        updateJournal();
        // Should the program end between these steps, the edits are on disk twice and not missing.
        journal_.flush();
        SessionJournal::finish(journal);
        spdlog::info("Restored {} steps on {}", log.steps.size(), name.toStdString());
        return true;
    }
    return false;
}

// Applies the steps in order through the same command as the user's edits, so each enters the
// history and can be undone. An exception ends the loop, and the steps before it stay applied.
void MainWindow::applyEdits(const std::vector<geo::GridEdit>& edits) {
    for (const geo::GridEdit& edit : edits) commands_.applyEdit(edit);
}

}  // namespace geoui
