/*
 * Carries out the menu and button commands of the main window on the one data set shown. Commands
 * are handed to run with a name and a Needs value, and the shown data set is read through a const
 * reference, so that it changes only through history_: start, replace, apply, undo and redo. The
 * history answers with its changed signal, and showChanges then brings the selection, the panels
 * and the picture into line. Saves and exports hold a FileWriting for as long as they write, and
 * updateCommandStates greys out what must wait. Loads and imports are first built in a data set of
 * their own, and the history takes them over only when they are complete.
 */
#include "mainWindowCommands.h"

#include <spdlog/spdlog.h>

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QUndoGroup>
#include <QUndoStack>
#include <QUndoView>

#include <cmath>
#include <string>
#include <vector>

#include "aboutDialog.h"
#include "dataReductionDialog.h"
#include "dataSetPanels.h"
#include "depthPicture.h"
#include "dataSet.h"
#include "dataSetFiles.h"
#include "sha256.h"
#include "depthImage.h"
#include "depthViews.h"
#include "editLog.h"
#include "editorSettings.h"
#include "errors.h"
#include "fileChecks.h"
#include "gridEdits.h"
#include "gridExport.h"
#include "helpWindow.h"
#include "mainWindowWidgets.h"
#include "numberFormat.h"
#include "numberText.h"
#include "optionsDialog.h"
#include "prompt.h"
#include "qtProgress.h"
#include "rasterLoader.h"
#include "shadingDialog.h"
#include "vectorImport.h"
#include "vectorImportDialog.h"
#include "viewNavigator.h"

namespace geoui {

namespace {

// A file name as the core opens it: the file system's own encoding.
std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

FileDialogOptions saveDialog(const QString& filter, const QString& suffix,
                             const QString& caption = QStringLiteral("Save As")) {
    FileDialogOptions options;
    options.caption = caption;
    options.filter = filter;
    options.defaultSuffix = suffix;
    options.promptOverwrite = true;
    return options;
}

}  // namespace

// While a file is written the writer lets events run: the commands that replace or edit
// the grid are disabled meanwhile (the writer works on its own copy of the values, but
// shares the header record and the progress bar with a load or an import).
class FileWriting {
public:
    // The write is counted before the states are updated, so that the update already sees it and
    // disables the commands. A count, not a flag, keeps the commands disabled until the last of
    // several overlapping writes has ended.
    explicit FileWriting(MainWindowCommands& commands) : commands_(&commands) {
        ++commands_->fileWrites_;
        commands_->updateCommandStates();
    }
    ~FileWriting() {
        // Events run during a write, so the commands object may be gone by the time the write
        // ends. The QPointer is then null and there is nothing left to count down or enable.
        if (!commands_) return;
        --commands_->fileWrites_;
        commands_->updateCommandStates();
    }
    // A copy would count the same write down twice.
    FileWriting(const FileWriting&) = delete;
    FileWriting& operator=(const FileWriting&) = delete;

private:
    QPointer<MainWindowCommands> commands_;
};

// The references are kept, not copied, so the objects passed in must outlive this one. The dialogs
// are not among them: they come later through setDialogs, and until then the commands that open
// them do nothing.
MainWindowCommands::MainWindowCommands(QWidget& window, const MainWindowWidgets& widgets, Prompt& prompt,
                                       const geo::DataSet& data, const geo::LocationChoice& location,
                                       EditHistory& history,
                                       EditorSettings& settings,
                                       SelectionController& selection, ViewNavigator& navigator,
                                       DepthPicturePresenter& picture, DataSetPanels& panels)
    : window_(window),
      widgets_(widgets),
      prompt_(prompt),
      data_(data),
      location_(location),
      history_(history),
      settings_(settings),
      selection_(selection),
      navigator_(navigator),
      picture_(picture),
      panels_(panels) {
    // The one route by which a change in the history reaches the screen. The commands that edit,
    // undo or redo therefore draw nothing themselves after calling the history.
    connect(&history_, &EditHistory::changed, this,
            [this](const std::vector<HistoryChange>& changes) { showChanges(changes); });
    connect(&history_, &EditHistory::stepFailed, this, [this](const QString& message) {
        prompt_.error(&window_, QStringLiteral("The step could not be undone or redone: ") + message);
    });
    // The group follows its active stack, so these connections hold whichever stack the history
    // makes active.
    QUndoGroup& group = history_.group();
    connect(&group, &QUndoGroup::canUndoChanged, this, [this] { updateCommandStates(); });
    connect(&group, &QUndoGroup::canRedoChanged, this, [this] { updateCommandStates(); });
    // The text is that of the step that would be undone next, so a step called Mirror gives "Undo
    // Mirror". With nothing to undo the text is empty and the plain word stands alone, without a
    // trailing space.
    connect(&group, &QUndoGroup::undoTextChanged, this, [this](const QString& text) {
        widgets_.undoAction->setText(text.isEmpty() ? QStringLiteral("Undo") : QStringLiteral("Undo ") + text);
    });
    connect(&group, &QUndoGroup::redoTextChanged, this, [this](const QString& text) {
        widgets_.redoAction->setText(text.isEmpty() ? QStringLiteral("Redo") : QStringLiteral("Redo ") + text);
    });
    // The group signals only when its texts change, so the starting texts are set by hand.
    widgets_.undoAction->setText(QStringLiteral("Undo"));
    widgets_.redoAction->setText(QStringLiteral("Redo"));
    widgets_.undoHistoryList->setGroup(&group);
}

// A pointer may be null: importVector, saveReduced, showOptions and showAbout each test theirs and
// do nothing without it.
void MainWindowCommands::setDialogs(AboutDialog* about, OptionsDialog* options, DataReductionDialog* dataReduction,
                                    VectorImportDialog* vectorImport) {
    about_ = about;
    options_ = options;
    dataReduction_ = dataReduction;
    vectorImport_ = vectorImport;
}

VectorImportDialog* MainWindowCommands::vectorImportDialog() const { return vectorImport_; }

// Null until showHelp has been called for the first time.
HelpWindow* MainWindowCommands::helpWindow() const { return helpWindow_; }

// Tells whether a command with these needs may run now. It asks the same two questions as
// updateCommandStates, whether a file is being written and whether the grid takes edits, so a
// change to one usually needs the same change in the other.
bool MainWindowCommands::meets(Needs needs) const {
    switch (needs) {
        case Needs::nothing:
            return true;
        case Needs::noFileBeingWritten:
            return !isWritingFile();
        case Needs::gridAndNoFileBeingWritten:
            return !isWritingFile() && geo::acceptsEdits(data_.grid);
    }
    // Reached only by a value outside the enumeration, which is refused. The switch has no
    // default, so that a compiler can warn when a new Needs value is not handled.
    return false;
}

// Works out the state of every command afresh from the data, the history, the selection and the
// write count, so it may be called at any time and any number of times. Whatever changes one of
// those four must be followed by a call, or the buttons show an old state.
void MainWindowCommands::updateCommandStates() {
    const bool idle = !isWritingFile();
    for (QWidget* w :
         {static_cast<QWidget*>(widgets_.openRasterButton), static_cast<QWidget*>(widgets_.importVectorButton),
          static_cast<QWidget*>(widgets_.exportButton), static_cast<QWidget*>(widgets_.translateButton)})
        w->setEnabled(idle);
    // These depend here on idleness alone. Those among them that also need a grid, saveReduced and
    // reverseHeights, ask for it through their Needs when they are run.
    for (QAction* a : {widgets_.openRasterAction, widgets_.saveXyzAction, widgets_.saveReducedAction,
                       widgets_.reverseHeightsAction, static_cast<QAction*>(widgets_.recentFilesMenu->menuAction())})
        a->setEnabled(idle);
    const bool grid = geo::acceptsEdits(data_.grid);
    widgets_.saveAction->setEnabled(idle && grid);
    widgets_.saveAsAction->setEnabled(idle && grid);
    // The log describes edits to a source, so without a recorded source there is nothing to write
    // it about. saveEditLog makes the same test.
    widgets_.saveEditLogAction->setEnabled(idle && history_.origin().source.has_value());
    widgets_.undoAction->setEnabled(idle && history_.stack().canUndo());
    widgets_.redoAction->setEnabled(idle && history_.stack().canRedo());
    // A click in the list undoes or redoes steps directly on the stack, past the Needs of undo and
    // redo, so the list itself has to be disabled during a write.
    widgets_.undoHistoryList->setEnabled(idle);
    // The region's commands need a region, which the picture then shows: none acts on a
    // region that is not drawn.
    const bool region = geo::acceptsEdits(data_.grid) && !selection_.editRegion().empty();
    for (QWidget* w :
         {static_cast<QWidget*>(widgets_.raiseButton), static_cast<QWidget*>(widgets_.lowerButton),
          static_cast<QWidget*>(widgets_.setDepthButton), static_cast<QWidget*>(widgets_.resetEditsButton)})
        w->setEnabled(idle && region);
    widgets_.fillHolesAction->setEnabled(idle && region);
    widgets_.fillSmallHolesAction->setEnabled(idle && region);
    widgets_.smoothAction->setEnabled(idle && region);
    widgets_.smoothShoalSafeAction->setEnabled(idle && region);
    widgets_.limitRx0Action->setEnabled(idle && region);
    // Stays enabled during a write: typing a depth changes no cell, and setDepth, which reads the
    // field, has to wait anyway.
    widgets_.depthEdit->setEnabled(region);
}

// Redraws the picture and then all that depends on it. The overlay is raised and the readout
// refreshed last, over the new image and from the new values. The region goes to the picture as
// given: nullopt names no style, as redrawImage and setShading do.
void MainWindowCommands::redrawPicture(std::optional<RegionStyle> region) {
    picture_.redraw(region);
    navigator_.update();
    updateCommandStates();
    picture_.raiseOverlay();
    picture_.refreshReadout();
}

// Draws only the region anew, not the image. The states are updated because the buttons for
// terrain edits depend on whether the region is empty.
void MainWindowCommands::showRegion(RegionStyle style) {
    picture_.showRegion(style);
    updateCommandStates();
}

void MainWindowCommands::redrawImage() {
    redrawPicture(std::nullopt);
    widgets_.depthImage->show();
}

// ---------------------------------------------------------------------------------------
// Loading

std::optional<MainWindowCommands::LoadedFile> MainWindowCommands::readRasterFile(const QString& fileName,
                                                                                geo::Progress& progress,
                                                                                const geo::RasterChoice& choice) {
    // Reads a file into a LoadedFile of its own and touches neither data_ nor the history. An
    // empty result means that the user chose to abort, so callers leave quietly. The caller's
    // progress object follows the reading, a second one on the same bar the counting.
    const std::string path = localPath(fileName);
    if (!geo::readsThroughGdal(path)) {
        // Only files that do not go through GDAL come here, and these are read as text. A file
        // that does not look like plain text is still loaded if the user declines to abort.
        geo::refuseMissingFormat(path);
        if (!geo::isPlainTextFile(path) &&
            prompt_.confirm(&window_, QStringLiteral("File is probably not ascii, abort loading file?")))
            return {};
    }
    geo::RasterLoadOptions options;
    options.limits = panels_.importLimits();
    options.numbers = systemNumberFormat();
    options.location = location_;

    QtProgress countProgress(widgets_.progressBar, nullptr, countingLook());
    PromptMessages messages(prompt_, &window_);
    spdlog::info("Loading raster file {}", path);
    // Read beside the data set on screen, which stays as it is should the load fail and
    // is kept by the history after it. The header record carries on from the data set on
    // screen, as the load expects of it.
    LoadedFile loaded;
    loaded.data.header = data_.header;
    const geo::RasterLoadResult result =
        geo::loadDataSetFile(path, options, choice, loaded.data, countProgress, progress, messages);
    // The edit log names the file by its place and checksum, taken now.
    const std::string absolute = localPath(QFileInfo(fileName).absoluteFilePath());
    // The location recorded is the one in the data set after the load, not location_ as it was
    // asked for, so it must be read after loadDataSetFile has returned.
    loaded.origin.source = geo::rasterSource(absolute, options, choice, loaded.data.location, loaded.data, progress);

    DataSetOrigin& origin = loaded.origin;
    origin.name = QFileInfo(fileName).fileName().toStdString();
    // A header: an ESRI grid's, or the placement of a raster GDAL read.
    origin.headerShown = loaded.data.header.isEsri;
    origin.headerRows = result.layout.rows;
    origin.headerColumns = result.layout.columns;
    origin.preview = result.preview;
    origin.previewShown = true;
    origin.locationNote = result.locationNote;
    spdlog::info("Loaded {} rows x {} columns", loaded.data.grid.matrix.rows(), loaded.data.grid.matrix.cols());
    return loaded;
}

// Opens a file as the start of a history, with start where openRaster uses replace. It does not
// ask about unsaved edits, so a caller that may have some must call confirmUnsavedEdits first.
// False means that the user aborted the load; a file that could not be read does not return
// normally.
bool MainWindowCommands::loadRasterFile(const QString& fileName, geo::Progress& progress, bool recent) {
    std::optional<LoadedFile> loaded = readRasterFile(fileName, progress);
    if (!loaded) return false;
    // The data set is moved away here, so nothing may read loaded after this line. The true marks
    // it as saved, since the grid is just what the file holds.
    history_.start(std::move(loaded->data), std::move(loaded->origin), true);
    showOrigin();
    if (recent) addRecentFile(fileName);
    return true;
}

// Makes the grid of a session again from its source file and then replays the logged steps in
// their order through the history, so that each of them can be undone as before. An exception
// halfway leaves the steps already applied in the history and skips showOrigin.
void MainWindowCommands::restoreSession(const geo::EditLog& log, geo::Progress& progress) {
    const geo::EditLogSource& source = log.source;
    PromptMessages messages(prompt_, &window_);
    spdlog::info("Restoring a session of {} steps on {}", log.steps.size(), source.files.at(0).path);
    geo::SourceData made = geo::loadSource(source, source.files.at(0).path, progress, messages, geo::sourceReaders());
    // Steps replayed on an empty grid would mean nothing, so a source that once had rows must have
    // them again. A session whose source had no rows passes.
    if (made.data.grid.matrix.rows() == 0 && source.rows > 0) throw geo::Error("The session's grid was not made again");
    DataSetOrigin origin;
    origin.name = QFileInfo(QString::fromStdString(source.files.at(0).path)).fileName().toStdString();
    origin.source = source;
    const bool raster = source.kind == geo::EditLogSource::Kind::raster;
    // Only a raster load fills in a layout; for an import the size comes from the header record.
    // Both are read before made.data is moved into the history.
    origin.headerRows = raster ? made.load.layout.rows : made.data.header.nrows;
    origin.headerColumns = raster ? made.load.layout.columns : made.data.header.ncols;
    origin.preview = made.load.preview;
    origin.previewShown = raster;
    origin.vectorImport = !raster;
    // The header panel of every format: a raster GDAL read has one as an ESRI grid has.
    origin.headerShown = made.data.header.isEsri;
    // The session's zone and degrees choice come back with it. A raster file as loaded is
    // saved; an imported grid is in no file.
    history_.start(std::move(made.data), std::move(origin), raster);
    // Each step is applied before the next is looked at, because a patch is bound to data_ as the
    // steps before it have left it.
    for (const geo::GridEdit& step : log.steps) {
        if (const auto* patch = std::get_if<geo::PatchSurveys>(&step)) {
            history_.apply(surveysOfRestoredPatch(*patch, progress, messages));
            continue;
        }
        history_.apply(step);
    }
    // Comes after the replay because it resets the export range to the whole grid: a quarter turn
    // among the steps swaps rows and columns, and the range must fit the final size.
    showOrigin();
}

// Asks for the file of each survey in turn and hands the list to bindSurveyFiles, which gets the
// fingerprints along with the patch. One cancelled dialog refuses the whole patch, as it could not
// be replayed with a survey left out.
geo::PatchSurveys MainWindowCommands::surveysOfRestoredPatch(const geo::PatchSurveys& patch, geo::Progress& progress,
                                                             geo::Messages& messages) {
    // The journal names its surveys but keeps neither their values nor (as any edit log)
    // a path we would open: the user points at each file, which must be the very one the
    // patch read (size and SHA-256).
    std::vector<std::string> paths;
    // Runs parallel to paths and to patch.surveys: entry i of each belongs to the same survey, so
    // the order of the loop must be kept.
    std::vector<geo::FileFingerprint> prints;
    for (const geo::PatchSurvey& survey : patch.surveys) {
        FileDialogOptions options;
        options.caption = QStringLiteral("Where is the survey \"%1\" the session patched in?")
                              .arg(QString::fromStdString(survey.label));
        options.directory = openDialogFolder_;
        options.filter = gridOpenFilter();
        const QString file = prompt_.openFileName(&window_, options);
        if (file.isEmpty())
            throw geo::Refusal("its patch needs the survey \"" + survey.label + "\", which was not given");
        paths.push_back(QFile::encodeName(file).toStdString());
        prints.push_back(geo::fingerprintFile(paths.back(), progress));
    }
    return geo::bindSurveyFiles(patch, paths, prints, systemNumberFormat(), data_, progress, messages);
}

// Brings the panels into line with the origin the history now holds. It must run after the history
// has taken the data set, since it reads both origin and data_ from there, and it discards any
// export range the user had set.
void MainWindowCommands::showOrigin() {
    const DataSetOrigin& origin = history_.origin();
    if (origin.headerShown)
        panels_.showHeader(data_, origin.headerRows, origin.headerColumns,
                           QString::fromStdString(origin.locationNote));
    else
        panels_.hideHeader();
    if (!origin.locationNote.empty()) widgets_.statusBar->showMessage(QString::fromStdString(origin.locationNote));
    panels_.showPreview(origin.preview);
    panels_.setPreviewVisible(origin.previewShown);
    resetRange();
}

// True means that the caller may go on and replace the data set. Commands that replace it ask this
// before they change anything.
bool MainWindowCommands::confirmUnsavedEdits() {
    // Nothing is asked when the edits are saved, or when the data set has no source, as before
    // anything has been opened.
    if (history_.isSaved() || !history_.origin().source) return true;
    const QString text = QStringLiteral("The edits to ") + QString::fromStdString(history_.origin().name) +
                         QStringLiteral(" are not saved. Save changes?");
    switch (prompt_.askSaveChanges(&window_, text)) {
        case SaveChoice::save:
            // A cancelled Save As dialog or a write that fails gives false, so the command that
            // asked stops and the edits stay on screen.
            return save();
        case SaveChoice::discard:
            spdlog::info("Unsaved edits to {} discarded", history_.origin().name);
            return true;
        case SaveChoice::cancel:
            break;
    }
    return false;
}

// Goes from the question about unsaved edits through the file dialog, the choice of a grid and the
// load to the history. Each step can end the command, and until replaceDataSet the data set on
// screen is untouched.
void MainWindowCommands::openRaster() {
    run("btOpenFileClick", Needs::noFileBeingWritten, [this] {
        if (!confirmUnsavedEdits()) return;
        FileDialogOptions options;
        options.caption = QStringLiteral("Open");
        options.directory = openDialogFolder_;
        options.filter = gridOpenFilter();
        options.filterIndex = 1;
        // Rasters GDAL reads follow their own sign convention, elevations up unless the
        // user says that the file holds depths (text grids hold depths always).
        if (geo::gdalFormatsAvailable()) {
            options.checkBoxText = QStringLiteral("The file holds depths (positive down), not elevations");
            options.checkBoxName = QStringLiteral("cbHoldsDepths");
            // The sign is a fact of one file: each Open starts from the files' own convention.
            options.checkBoxChecked = false;
        }
        const QString file = prompt_.openFileName(&window_, options);
        if (file.isEmpty()) return;
        // Remembered before the load, so the next Open starts in this folder even if the file
        // turns out to be unreadable.
        openDialogFolder_ = QFileInfo(file).absolutePath();
        openHoldsDepths_ = options.checkBoxChecked;
        settings_.setOpenFolder(openDialogFolder_);
        geo::RasterChoice choice;
        choice.fileHoldsDepths = openHoldsDepths_;
        // A file of several grids (NetCDF variables): the one to show.
        const std::vector<std::string> grids =
            geo::readsThroughGdal(localPath(file)) ? geo::gridsOfFile(localPath(file)) : std::vector<std::string>{};
        // A file with a single grid is read without a question. With several, the list counts from
        // 0 and the subdataset from 1: the second item is returned as 1 and asked for as "2". A
        // negative answer is a cancelled list.
        if (grids.size() > 1) {
            QStringList items;
            for (const std::string& g : grids) items << QString::fromStdString(g);
            const int chosen =
                prompt_.chooseItem(&window_, QStringLiteral("The file holds several grids: choose one"), items);
            if (chosen < 0) return;
            choice.subdataset = std::to_string(chosen + 1);
        }
        // Both objects last to the end of the command, so the window also stays disabled during a
        // second read further down.
        DisabledInScope button(widgets_.openRasterButton);
        DisabledInScope window(&window_);
        QtProgress progress(widgets_.progressBar, nullptr, fileLook());
        std::optional<LoadedFile> loaded = readRasterFile(file, progress, choice);
        if (!loaded) return;
        // Read as depths, a file that holds elevations turns into all land: ask before
        // showing that (a BAG ticked as depths became land without a word).
        if (choice.fileHoldsDepths && geo::readsThroughGdal(localPath(file))) {
            // Depths count positive down, so a greatest value of -3 means that no cell lies below
            // 0 m and the question is asked. A greatest value of 0.5 shows at least one wet cell
            // and is accepted. A NaN maximum gives nothing to judge by, so nothing is asked.
            const float deepest = geo::gridMaximum(loaded->data.grid.matrix);
            if (!std::isnan(deepest) && deepest <= 0.0f &&
                prompt_.confirm(&window_, QStringLiteral("Read as depths, every cell of this file is land (at or "
                                                         "above 0 m). Read it as elevations (positive up) instead?"))) {
                // The file is read again in full with the sign turned and the same subdataset,
                // instead of negating the values in memory. The origin then records the choice
                // that was really used, which writeDataSet and the edit log rely on.
                choice.fileHoldsDepths = false;
                loaded = readRasterFile(file, progress, choice);
                if (!loaded) return;
            }
        }
        // Set a second time because the answer above may have turned the choice since the dialog
        // closed.
        openHoldsDepths_ = choice.fileHoldsDepths;
        replaceDataSet(std::move(loaded->data), std::move(loaded->origin), true);
        addRecentFile(file);
    });
}

// Takes over a finished data set as a step in the history, so the previous one can come back by
// undo. The saved flag is false for a grid that exists in no file, which makes confirmUnsavedEdits
// ask about it later.
void MainWindowCommands::replaceDataSet(geo::DataSet incoming, DataSetOrigin origin, bool saved) {
    history_.replace(std::move(incoming), std::move(origin), saved);
}

// Opens a file by name, as the recent files menu does. No RasterChoice is passed on, so a depths
// tick or a grid number from an earlier Open has no effect here.
void MainWindowCommands::openRasterFile(const QString& fileName) {
    run("openRasterFile", Needs::noFileBeingWritten, [&] {
        // Tested before the question about unsaved edits, so nobody is asked to save for a file
        // that is gone. The entry is dropped and the menu rebuilt before the throw, which ends the
        // command.
        if (!QFileInfo(fileName).isFile()) {
            settings_.removeRecentFile(fileName);
            showRecentFiles();
            throw geo::Refusal("The file " + QDir::toNativeSeparators(fileName).toStdString() + " was not found");
        }
        if (!confirmUnsavedEdits()) return;
        DisabledInScope window(&window_);
        QtProgress progress(widgets_.progressBar, nullptr, fileLook());
        std::optional<LoadedFile> loaded = readRasterFile(fileName, progress);
        if (!loaded) return;
        replaceDataSet(std::move(loaded->data), std::move(loaded->origin), true);
        addRecentFile(fileName);
    });
}

// Runs the import dialog and turns its result into a data set with an origin. The dialog does the
// gridding; here the result is only taken out, checked for data and handed to the history.
void MainWindowCommands::importVector() {
    run("btImportVectorClick", Needs::noFileBeingWritten, [this] {
        if (!vectorImport_) return;
        if (!confirmUnsavedEdits()) return;
        // The folder goes into the dialog here and comes back after the take-over, so an import
        // that is cancelled or gives no data leaves the remembered folder alone.
        vectorImport_->openDialogFolder = openDialogFolder_;
        const int result = vectorImport_->exec();
        if (result != mrOk) return;
        geo::DataSet incoming;
        // The choice as the dialog applied it to the file (its own system weighed).
        incoming.location = vectorImport_->appliedLocation().choice;
        // Takes the grid out of the dialog, so this may be done once for each import. A grid
        // without rows ends the command without a message.
        geo::ImportedGrid imported = vectorImport_->takeImported();
        if (imported.depths.rows() == 0) return;
        // Taken over into a data set of its own first: an import without data is reported
        // and the data set on screen, with its edits, stays as it was.
        incoming.header = data_.header;
        PromptMessages messages(prompt_, &window_);
        if (!geo::takeOverImport(imported, incoming.grid.matrix, incoming.header, messages)) return;
        DataSetOrigin origin;
        const geo::VectorImportSettings settings = vectorImport_->importSettings();
        origin.name = QFileInfo(QString::fromStdString(settings.path)).fileName().toStdString();
        // The header panel describes the data set on screen, not the last raster file.
        origin.headerShown = true;
        origin.headerRows = incoming.header.nrows;
        origin.headerColumns = incoming.header.ncols;
        origin.vectorImport = true;
        origin.locationNote = vectorImport_->appliedLocation().note;
        {
            QtProgress progress(widgets_.progressBar, nullptr, fileLook());
            // Has to come before incoming is moved into the history, because the source record is
            // made from its values. The braces end this progress display before the new data set
            // is drawn.
            origin.source =
                geo::vectorSource(settings, incoming.location, vectorImport_->numberFormat, incoming, progress);
        }
        spdlog::info("Vector import taken over: {} rows x {} columns", incoming.grid.matrix.rows(),
                     incoming.grid.matrix.cols());
        // An imported grid is in no file until it is saved.
        replaceDataSet(std::move(incoming), std::move(origin), false);
        openDialogFolder_ = vectorImport_->openDialogFolder;
        settings_.setOpenFolder(openDialogFolder_);
    });
}

// ---------------------------------------------------------------------------------------
// Saving the data set and its edit log

bool MainWindowCommands::save() {
    // An empty path means that this data set has not been saved under any name yet, so one must be
    // asked for. Later saves go to the same file without a question.
    const QString path = QString::fromStdString(history_.origin().savedPath);
    if (path.isEmpty()) return saveAs();
    // Becomes true only when writeDataSet returns, so a command that is refused or fails reports
    // false to confirmUnsavedEdits.
    bool saved = false;
    run("miSaveClick", Needs::gridAndNoFileBeingWritten, [&] { saved = writeDataSet(path); });
    return saved;
}

// Proposes a name and a format, asks for the file and writes the whole grid to it. False covers a
// cancelled dialog, a declined replacement and a failed write alike.
bool MainWindowCommands::saveAs() {
    bool saved = false;
    run("miSaveAsClick", Needs::gridAndNoFileBeingWritten, [&] {
        const DataSetOrigin& origin = history_.origin();
        const bool esri = data_.header.isEsri;
        // The fallback formats: asc when there is an ESRI header to write, otherwise csv. The
        // source's own ending replaces them below if the grid can be saved in that format.
        QString suffix = esri ? QStringLiteral("asc") : QStringLiteral("csv");
        const QString filter = gridSaveFilter(esri ? ".asc" : ".csv");
        if (geo::gdalFormatsAvailable()) {
            // A GeoTIFF or NetCDF source is offered its own format.
            if (origin.source && !origin.vectorImport &&
                !geo::rasterFormatOfSave(origin.source->files.at(0).path, {}).empty())
                suffix = QFileInfo(QString::fromStdString(origin.source->files.at(0).path)).suffix();
        }
        FileDialogOptions options = saveDialog(filter, suffix);
        // A name of its own beside the source, so that the source is not replaced by a
        // slip of the Enter key.
        QString folder = settings_.saveFolder();
        if (folder.isEmpty() && origin.source) folder = QFileInfo(QString::fromStdString(origin.source->files.at(0).path)).absolutePath();
        const QString base =
            QFileInfo(QString::fromStdString(origin.savedPath.empty() ? origin.name : origin.savedPath)).completeBaseName();
        // A first save of bay.v2.tif proposes bay.v2-edited.tif, since completeBaseName cuts only
        // the last ending. A grid saved before keeps its name, so that "-edited" is not added
        // twice, and an import keeps its plain name because its source is not a grid file that
        // could be overwritten.
        const QString name = origin.savedPath.empty() && !origin.vectorImport ? base + QStringLiteral("-edited") : base;
        options.directory = QDir(folder).filePath((name.isEmpty() ? QStringLiteral("grid") : name) + QLatin1Char('.') + suffix);
        const QString file = prompt_.saveFileName(&window_, options);
        if (file.isEmpty()) return;
        settings_.setSaveFolder(QFileInfo(file).absolutePath());
        // Writing over the file the edits were made on replaces the original values with
        // the edited ones, rounded as the export rounds them: only on the user's word.
        if (origin.source && !origin.vectorImport) {
            const QFileInfo sourceFile(QString::fromStdString(origin.source->files.at(0).path));
            // Canonical paths see through links and different spellings of one file. They are
            // empty for a file that does not exist, so without the test of exists a source that
            // was deleted would compare equal to any new name.
            if (sourceFile.exists() && QFileInfo(file).canonicalFilePath() == sourceFile.canonicalFilePath() &&
                !prompt_.confirm(&window_, sourceFile.fileName() +
                                               QStringLiteral(" is the file these edits were made on. Replace it "
                                                              "with the edited grid? Its edit log will no longer "
                                                              "replay on it.")))
                return;
        }
        saved = writeDataSet(file);
    });
    return saved;
}

// Writes the whole grid, not the export range, and then tells the history. It returns true or
// leaves by an exception; there is no false.
bool MainWindowCommands::writeDataSet(const QString& path) {
    // Declared first and so destroyed last: the commands come back only after the progress display
    // has ended.
    FileWriting writing(*this);
    QtProgress progress(widgets_.progressBar, nullptr, fileLook());
    spdlog::info("Saving the data set to {}", path.toStdString());
    PromptMessages messages(prompt_, &window_);
    // The format of the name's ending: a GeoTIFF or NetCDF file stays one, with its values
    // exact and the sign convention it was read with.
    geo::GridSaveOptions options;
    options.text.decimals = exportDecimals_;
    const DataSetOrigin& origin = history_.origin();
    options.fileHoldsDepths = origin.source && origin.source->choice.fileHoldsDepths;
    // A copy, so that nothing the writer does to the header record reaches the data set on screen.
    geo::RasterHeader header = data_.header;
    geo::saveDataSetRange(localPath(path), geo::wholeGridRange(data_.grid.matrix), false, options, data_.grid, header,
                          systemNumberFormat(), progress, messages);
    // Only after the write has succeeded: an exception above skips this, and the edits still count
    // as unsaved.
    history_.markSaved(path);
    addRecentFile(path);
    return true;
}

// Writes the steps and not the grid, so it does not mark the history as saved: the question about
// unsaved edits still comes. A source called bay.tif gives the name bay-edits.json.
void MainWindowCommands::saveEditLog() {
    run("miSaveEditLogClick", Needs::noFileBeingWritten, [this] {
        if (!history_.origin().source) return;
        FileDialogOptions options = saveDialog(QStringLiteral("Edit logs|*.json|All files|*.*|"), QStringLiteral("json"),
                                               QStringLiteral("Save edit log"));
        const QString folder = settings_.saveFolder();
        options.directory = QDir(folder).filePath(QFileInfo(QString::fromStdString(history_.origin().name)).completeBaseName() +
                                                  QStringLiteral("-edits.json"));
        const QString file = prompt_.saveFileName(&window_, options);
        if (file.isEmpty()) return;
        settings_.setSaveFolder(QFileInfo(file).absolutePath());
        spdlog::info("Writing the edit log to {}", file.toStdString());
        geo::writeEditLogFile(localPath(file), history_.logText());
    });
}

void MainWindowCommands::addRecentFile(const QString& path) {
    settings_.addRecentFile(path);
    showRecentFiles();
}

// Rebuilds the menu from the settings, which hold the only lasting list. Whatever changes that
// list calls this afterwards.
void MainWindowCommands::showRecentFiles() {
    QMenu* menu = widgets_.recentFilesMenu;
    menu->clear();
    const QStringList files = settings_.recentFiles();
    for (int i = 0; i < files.size(); ++i) {
        // The ampersand makes the number the key of the entry, as in "1 bay.tif". The file name is
        // put in last, so a percent sign followed by a digit in it is not taken for a place
        // marker.
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(files[i]).fileName()));
        a->setObjectName(QStringLiteral("miRecentFile%1").arg(i + 1));
        a->setData(files[i]);
        a->setToolTip(QDir::toNativeSeparators(files[i]));
        // The connected function keeps its own copy of the path, because it runs long after the
        // loop and its list are gone.
        const QString file = files[i];
        connect(a, &QAction::triggered, this, [this, file] { openRasterFile(file); });
    }
    // After a save this runs while the FileWriting is still alive, so the menu is disabled here
    // and enabled by the destructor of that object a moment later.
    menu->menuAction()->setEnabled(!files.isEmpty() && !isWritingFile());
}

// ---------------------------------------------------------------------------------------
// The history

void MainWindowCommands::undo() {
    run("miUndoClick", Needs::noFileBeingWritten, [this] { history_.undo(); });
}

void MainWindowCommands::redo() {
    run("miRedoClick", Needs::noFileBeingWritten, [this] { history_.redo(); });
}

// Lets other code hand in any ready-made edit under the same conditions as the commands here.
void MainWindowCommands::applyEdit(const geo::GridEdit& edit) {
    run("applyEdit", Needs::gridAndNoFileBeingWritten, [&] { history_.apply(edit); });
}

// Shows a batch of history changes, such as the steps passed by one click in the undo list. The
// loop only collects what happened and moves the selection; the picture is drawn once at the end,
// by the widest change found: a new data set, then a transform, then edits. It has no Needs
// because the changes have already been made.
void MainWindowCommands::showChanges(const std::vector<HistoryChange>& changes) {
    runCommand(&window_, prompt_, "showChanges", [&] {
        bool replaced = false, wholeGrid = false, importTaken = false;
        for (const HistoryChange& change : changes) {
            switch (change.kind) {
                case HistoryChange::Kind::takeOver:
                    replaced = true;
                    // The last take-over in the batch decides. One that is undone brings back an
                    // earlier data set, which is not a fresh import even if its origin says
                    // vectorImport, so the edit region is not set to the whole grid.
                    importTaken = !change.undone;
                    break;
                case HistoryChange::Kind::transform:
                    wholeGrid = true;
                    // Called for each transform in its turn, not once for the batch, since each
                    // moves the selection that the one before it has left.
                    afterGridChanged(change);
                    break;
                case HistoryChange::Kind::edit:
                    break;
            }
        }
        importTaken = importTaken && history_.origin().vectorImport;
        // After the loop, so that the range of the new data set replaces whatever the transforms
        // made of the old one.
        if (replaced) showOrigin();
        // The panels and the selection are already up to date here, only the drawing is left out.
        // Whoever sets this flag has to redraw the picture afterwards.
        if (pictureDeferred_) {
            updateCommandStates();
            return;
        }
        if (replaced) {
            // A new data set is first shown whole; an imported grid is all edit region.
            navigator_.fit();
            if (importTaken) {
                selection_.resetEditRegion(data_.grid.matrix.rows(), data_.grid.matrix.cols());
                redrawPicture(kRegionOutline);
                widgets_.depthImage->show();
            } else {
                redrawImage();
            }
        } else if (wholeGrid) {
            redrawImage();
        } else {
            // Only cell values have changed, so the view is not fitted again and the region is
            // drawn closed.
            redrawPicture(kRegionClosed);
        }
    });
}

// Moves the selection with the cells of one transform. The sizes are those before the change,
// because the grid itself may already have its new shape, or that of a later step in the same
// batch.
void MainWindowCommands::afterGridChanged(const HistoryChange& change) {
    // The export range and the edit region follow their cells, done or undone; three
    // clockwise turns make one the other way.
    const int rows = change.rowsBefore, columns = change.columnsBefore;
    switch (geo::cellMoveOf(change.edit, change.undone)) {
        case geo::CellMove::none:
            break;
        case geo::CellMove::mirrorEastWest:
            selection_.mirrorEastWest(columns);
            break;
        case geo::CellMove::mirrorNorthSouth:
            selection_.mirrorNorthSouth(rows);
            break;
        case geo::CellMove::turnClockwise:
            selection_.rotateClockwise(rows);
            break;
        case geo::CellMove::turnAnticlockwise:
            // Each turn needs the row count of the grid it starts from, and a turn swaps rows and
            // columns. A grid of 3 rows and 5 columns becomes 5 by 3, then 3 by 5, then 5 by 3, so
            // the counts passed are 3, 5 and 3.
            selection_.rotateClockwise(rows);
            selection_.rotateClockwise(columns);
            selection_.rotateClockwise(rows);
            break;
    }
    // The range has moved in the selection only, so the fields are written from it again.
    // Otherwise the next export would read the old numbers back from them.
    showMovedSelection();
}

// ---------------------------------------------------------------------------------------
// Export

void MainWindowCommands::exportSelection(ExportForm form) {
    const bool asXyz = form == ExportForm::xyz;
    run(asXyz ? "meCreateXYZFileClick" : "btExportSelectionClick", Needs::noFileBeingWritten, [&] {
        // What the edits say is written, whatever was dragged; the frame shows it.
        selection_.setExportRange(panels_.exportRangeAsTyped(data_.grid.matrix));
        picture_.updateOverlay();

        const QString file = prompt_.saveFileName(
            &window_, asXyz ? saveDialog(fileFilter(".xyz"), QStringLiteral("xyz"),
                                         QStringLiteral("Save xyz file"))
                            : saveDialog(gridSaveFilter(".csv"), QStringLiteral("csv"), QStringLiteral("Export current selection")));
        if (file.isEmpty()) return;

        // Starts after the dialog, so the commands are held back only for the write itself.
        FileWriting writing(*this);
        QtProgress progress(widgets_.progressBar, nullptr, fileLook());
        PromptMessages messages(prompt_, &window_);
        spdlog::info("Writing {} as {}", file.toStdString(), asXyz ? "xyz" : "grid");
        geo::GridSaveOptions options;
        options.text.decimals = exportDecimals_;
        geo::RasterHeader header = data_.header;
        geo::saveDataSetRange(localPath(file), selection_.exportRange(), asXyz, options, data_.grid, header,
                              systemNumberFormat(), progress, messages);
    });
}

// Asks for the factor first and the file second; cancelling either writes nothing. The whole grid
// is reduced, whatever the export range is.
void MainWindowCommands::saveReduced() {
    run("meDecimateFileClick", Needs::gridAndNoFileBeingWritten, [this] {
        if (!dataReduction_) return;
        if (dataReduction_->exec() != mrOk) return;
        const QString file = prompt_.saveFileName(
            &window_, saveDialog(gridSaveFilter(".csv"), QStringLiteral("csv"), QStringLiteral("Save reduced version")));
        if (file.isEmpty()) return;
        const int factor = dataReduction_->factor();
        FileWriting writing(*this);
        QtProgress progress(widgets_.progressBar, nullptr, fileLook());
        PromptMessages messages(prompt_, &window_);
        spdlog::info("Writing {} reduced by {}", file.toStdString(), factor);
        geo::GridSaveOptions options;
        options.text.decimals = exportDecimals_;
        geo::saveDecimatedCopy(localPath(file), factor, options, data_.grid, data_.header, systemNumberFormat(),
                               progress, messages);
    });
}

// Sets the export range to the whole grid and shows it in the fields. This is the opposite
// direction to applyRange, which reads the fields into the selection.
void MainWindowCommands::resetRange() {
    selection_.setExportRange(geo::wholeGridRange(data_.grid.matrix));
    panels_.showSizeAndRange(data_.grid.matrix, selection_.exportRange());
    picture_.updateOverlay();
}

void MainWindowCommands::applyRange() {
    run("applyRange", Needs::nothing, [this] {
        // Checked as an export checks it: a refusal says which field is wrong.
        selection_.setExportRange(panels_.exportRangeAsTyped(data_.grid.matrix));
        picture_.updateOverlay();
    });
}

// ---------------------------------------------------------------------------------------
// Terrain edits inside the edit region

void MainWindowCommands::showRaiseMenu() {
    // Raising and lowering share one menu whose entries carry the amounts, so the sign is set each
    // time before it opens. Taking the absolute value first lets the two alternate freely: 5
    // becomes -5 for lowering and 5 again for raising.
    for (QAction* a : widgets_.alterTerrainMenu->actions()) a->setData(std::abs(a->data().toInt()));
    widgets_.alterTerrainMenu->popup(QCursor::pos());
}

void MainWindowCommands::showLowerMenu() {
    for (QAction* a : widgets_.alterTerrainMenu->actions()) a->setData(-std::abs(a->data().toInt()));
    widgets_.alterTerrainMenu->popup(QCursor::pos());
}

void MainWindowCommands::alterTerrain(QAction* amount) {
    // The amount already carries its sign from the menu that was opened: positive raises the
    // terrain and negative lowers it. A null action changes nothing.
    if (amount) changeDepth(amount->data().toInt());
}

void MainWindowCommands::changeDepth(double metres) {
    run("changeDepth", Needs::gridAndNoFileBeingWritten, [&] {
        history_.apply(geo::ChangeHeight{metres, selection_.editRegion()});
    });
}

void MainWindowCommands::setDepth() {
    run("btSetToDepthClick", Needs::gridAndNoFileBeingWritten, [this] {
        // Read with the number format of the system, and before the history is called, so a text
        // that cannot be read makes no step.
        const double depth = geo::depthFromText(widgets_.depthEdit->text().toStdString(), systemNumberFormat());
        history_.apply(geo::SetDepth{depth, selection_.editRegion()});
    });
}

void MainWindowCommands::selectAll() {
    // Needs nothing, since it changes the selection and no cell. The region it sets is what
    // enables the buttons for terrain edits.
    run("btSelectAllTerrainClick", Needs::nothing, [this] {
        selection_.selectWholeGrid(data_.grid.matrix.rows(), data_.grid.matrix.cols());
        showRegion(kRegionOutline);
    });
}

void MainWindowCommands::resetEdits() {
    run("btResetTerrainClick", Needs::gridAndNoFileBeingWritten, [this] {
        // Goes through the history as a step like the other edits and carries no region.
        history_.apply(geo::ResetEdits{});
    });
}

// ---------------------------------------------------------------------------------------
// Repair tools

void MainWindowCommands::fillHoles() {
    run("miFillHolesClick", Needs::gridAndNoFileBeingWritten, [this] {
        // The 0 stands where fillSmallHoles puts the greatest number of cells a hole may have; no
        // size is asked for here.
        history_.apply(geo::FillHoles{0, selection_.editRegion()});
    });
}

void MainWindowCommands::fillSmallHoles() {
    const QString text =
        prompt_.askText(&window_, QStringLiteral("Fill holes of at most how many cells?"), QStringLiteral("100"));
    // A cancelled prompt and an empty answer are treated alike: no command and no message.
    if (text.trimmed().isEmpty()) return;
    run("miFillSmallHolesClick", Needs::gridAndNoFileBeingWritten, [&] {
        geo::FillHoles fill;
        try {
            // The text is read by the same parser as a written operation, so the rules for the
            // count stay in one place. Its error is turned into a message that speaks of the field
            // the user filled in.
            fill = geo::FillHoles::fromOperation("fill", text.trimmed().toStdString(), {}).value();
        } catch (const std::invalid_argument&) {
            throw geo::Refusal("Enter a whole number of cells of at least 1");
        }
        // The operation text has no room for a region, so it is added after parsing.
        fill.region = selection_.editRegion();
        history_.apply(fill);
    });
}

// Serves both smoothing commands, which differ in the shoalSafe flag and in the name they run
// under.
void MainWindowCommands::smooth(bool shoalSafe) {
    const QString text = prompt_.askText(
        &window_,
        QStringLiteral("Smooth over how many cells around each cell? (After a semicolon, a strength from 0 to 1 "
                       "moves each cell that part of the way to the mean: \"2; 0.5\")"),
        QStringLiteral("2"));
    if (text.trimmed().isEmpty()) return;
    run(shoalSafe ? "miSmoothShoalSafeClick" : "miSmoothClick", Needs::gridAndNoFileBeingWritten, [&] {
        geo::Smooth smooth;
        // The answer is rewritten into the form the parser takes: "2; 0.5" becomes "2:0.5", and
        // "2" stays "2". The semicolon leaves the comma free as a decimal sign.
        const QStringList parts = text.split(QLatin1Char(';'));
        QString operation = parts.value(0).trimmed();
        if (parts.size() == 2) operation += QLatin1Char(':') + parts[1].trimmed();
        try {
            // Thrown inside the try, so that an answer such as "2; 0.5; 1" ends in the same
            // message as a number out of range.
            if (parts.size() > 2) throw std::invalid_argument("too many parts");
            smooth = geo::Smooth::fromOperation("smooth", operation.toStdString(), systemNumberFormat()).value();
        } catch (const std::exception&) {
            throw geo::Refusal("The smoothing radius must be from 1 to " + std::to_string(geo::Smooth::kMostRadius) +
                               " cells, and a strength after it above 0 and at most 1");
        }
        // Either one is enough: the menu command or the parsed text can ask for shoal-safe
        // smoothing, and neither can switch it off for the other.
        smooth.shoalSafe = smooth.shoalSafe || shoalSafe;
        smooth.region = selection_.editRegion();
        history_.apply(smooth);
    });
}

void MainWindowCommands::limitRx0() {
    const QString text = prompt_.askText(
        &window_,
        QStringLiteral("Limit rx0 of neighbouring wet cells to? (add \":shoal-safe\" to make no cell deeper)"),
        QStringLiteral("0.2"));
    if (text.trimmed().isEmpty()) return;
    run("miLimitRx0Click", Needs::gridAndNoFileBeingWritten, [&] {
        geo::LimitSlope limit;
        try {
            // The text goes to the parser whole, because the choice of a shoal-safe limit is part
            // of it, as in "0.2:shoal-safe", and not a separate command as for smoothing.
            limit = geo::LimitSlope::fromOperation("limit-rx0", text.trimmed().toStdString(), systemNumberFormat()).value();
        } catch (const std::exception&) {
            throw geo::Refusal("The rx0 limit must lie between 0 and 1 (0.2 is common)");
        }
        limit.region = selection_.editRegion();
        history_.apply(limit);
    });
}

// ---------------------------------------------------------------------------------------
// Whole-grid transforms: cells move with their edits, and the export range and the edit
// region with their cells, so that they stay on the same terrain and what the picture
// shows is what the commands take.

void MainWindowCommands::showTranslateMenu() { widgets_.translateMenu->popup(QCursor::pos()); }

void MainWindowCommands::reverseHeights() {
    run("btReverseZClick", Needs::gridAndNoFileBeingWritten, [this] {
        history_.apply(geo::ReverseHeights{});
    });
}

// The two mirror commands differ only in the axis and the name they run under. The selection is
// not moved here but in afterGridChanged, so that undo and redo move it too.
void MainWindowCommands::mirror(const char* name, geo::MirrorAxis axis) {
    run(name, Needs::gridAndNoFileBeingWritten, [&] {
        history_.apply(geo::Mirror{axis});
    });
}

void MainWindowCommands::showMovedSelection() { panels_.showSizeAndRange(data_.grid.matrix, selection_.exportRange()); }

void MainWindowCommands::mirrorEastWest() { mirror("btReverseEWClick", geo::MirrorAxis::eastWest); }

void MainWindowCommands::mirrorNorthSouth() { mirror("btReverseNSClick", geo::MirrorAxis::northSouth); }

// The only turn offered as a command. Turns the other way arise when this one is undone, and
// afterGridChanged handles them.
void MainWindowCommands::rotateClockwise() {
    run("btRotateRightClick", Needs::gridAndNoFileBeingWritten, [this] {
        history_.apply(geo::RotateClockwise{});
    });
}

// ---------------------------------------------------------------------------------------
// Shaded relief

void MainWindowCommands::setShadedRelief(bool on) { setShading(on, picture_.shading()); }

void MainWindowCommands::setShading(bool on, const geo::ReliefShading& shading) {
    // Only the picture changes: like a redraw after a column splitter, also while a file
    // is being written.
    run("setShading", Needs::nothing, [&] {
        // Compared before the picture takes the new values, or there would be no difference left
        // to find. While the relief stays off, a new sun position is stored but needs no redraw.
        const bool changed = on != picture_.isShaded() || (on && shading != picture_.shading());
        picture_.setShading(on, shading);
        if (changed && geo::acceptsEdits(data_.grid) && widgets_.depthImage->hasPicture()) redrawPicture(std::nullopt);
    });
    // Without the blocker, setChecked would signal a toggle and could start the command again. The
    // tick is set from what the picture now shows and not from the argument, so it stays right if
    // the command above did not go through.
    const QSignalBlocker quiet(widgets_.shadedReliefAction);
    widgets_.shadedReliefAction->setChecked(picture_.isShaded());
}

void MainWindowCommands::showShadingOptions() {
    run("showShadingOptions", Needs::noFileBeingWritten, [this] {
        // Made at the first use and then kept; the window is its parent and deletes it. The values
        // are set before each opening, because the shading may have changed elsewhere.
        if (!shadingDialog_) shadingDialog_ = new ShadingDialog(&window_);
        shadingDialog_->setShading(picture_.shading());
        if (shadingDialog_->exec() != mrOk) return;
        // Setting the sun is asking to see the relief.
        setShading(true, shadingDialog_->shading());
    });
}

// ---------------------------------------------------------------------------------------
// Options, about, help

void MainWindowCommands::showOptions() {
    run("btOptionsClick", Needs::nothing, [this] {
        if (!options_) return;
        options_->exec();
        // Stored whatever way the dialog was closed. location_ is a reference, so it is read here
        // as it stands after the dialog.
        settings_.setLocation(QString::fromStdString(location_.zoneText()), location_.positionsInDegrees);
    });
}

void MainWindowCommands::showAbout() {
    run("HelpAbout1Execute", Needs::nothing, [this] {
        if (about_) about_->exec();
    });
}

void MainWindowCommands::showHelp() {
    run("HelpClick", Needs::nothing, [this] {
        // Made once and shown again on later calls, with the window as its parent. If the contents
        // cannot be shown, the message names the file that was looked for.
        if (!helpWindow_) helpWindow_ = new HelpWindow(&window_);
        if (!helpWindow_->showContents(helpFile_))
            prompt_.information(&window_, QStringLiteral("The help file ") + QDir::toNativeSeparators(helpFile_) +
                                              QStringLiteral(" was not found"));
    });
}

}  // namespace geoui
