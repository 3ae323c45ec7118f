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

#include <cmath>

#include "aboutDialog.h"
#include "dataReductionDialog.h"
#include "dataSetPanels.h"
#include "depthPicture.h"
#include "dataSet.h"
#include "depthViews.h"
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

FileDialogOptions saveDialog(const QString& filter, const QString& suffix) {
    FileDialogOptions options;
    options.caption = QStringLiteral("Save As");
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
    explicit FileWriting(MainWindowCommands& commands) : commands_(&commands) {
        ++commands_->fileWrites_;
        commands_->updateCommandStates();
    }
    ~FileWriting() {
        if (!commands_) return;
        --commands_->fileWrites_;
        commands_->updateCommandStates();
    }
    FileWriting(const FileWriting&) = delete;
    FileWriting& operator=(const FileWriting&) = delete;

private:
    QPointer<MainWindowCommands> commands_;
};

MainWindowCommands::MainWindowCommands(QWidget& window, const MainWindowWidgets& widgets, Prompt& prompt,
                                       geo::DataSet& data, SelectionController& selection, ViewNavigator& navigator,
                                       DepthPicturePresenter& picture, DataSetPanels& panels)
    : window_(window),
      widgets_(widgets),
      prompt_(prompt),
      data_(data),
      selection_(selection),
      navigator_(navigator),
      picture_(picture),
      panels_(panels) {}

void MainWindowCommands::setDialogs(AboutDialog* about, OptionsDialog* options, DataReductionDialog* dataReduction,
                                    VectorImportDialog* vectorImport) {
    about_ = about;
    options_ = options;
    dataReduction_ = dataReduction;
    vectorImport_ = vectorImport;
}

VectorImportDialog* MainWindowCommands::vectorImportDialog() const { return vectorImport_; }

HelpWindow* MainWindowCommands::helpWindow() const { return helpWindow_; }

bool MainWindowCommands::meets(Needs needs) const {
    switch (needs) {
        case Needs::nothing:
            return true;
        case Needs::noFileBeingWritten:
            return !isWritingFile();
        case Needs::gridAndNoFileBeingWritten:
            return !isWritingFile() && geo::acceptsEdits(data_.grid);
    }
    return false;
}

void MainWindowCommands::updateCommandStates() {
    const bool idle = !isWritingFile();
    for (QWidget* w :
         {static_cast<QWidget*>(widgets_.openRasterButton), static_cast<QWidget*>(widgets_.importVectorButton),
          static_cast<QWidget*>(widgets_.exportButton), static_cast<QWidget*>(widgets_.translateButton)})
        w->setEnabled(idle);
    for (QAction* a :
         {widgets_.openRasterAction, widgets_.saveXyzAction, widgets_.saveReducedAction, widgets_.reverseHeightsAction})
        a->setEnabled(idle);
    // The region's commands need a region, which the picture then shows: none acts on a
    // region that is not drawn.
    const bool region = geo::acceptsEdits(data_.grid) && !selection_.editRegion().empty();
    for (QWidget* w :
         {static_cast<QWidget*>(widgets_.raiseButton), static_cast<QWidget*>(widgets_.lowerButton),
          static_cast<QWidget*>(widgets_.setDepthButton), static_cast<QWidget*>(widgets_.resetEditsButton)})
        w->setEnabled(idle && region);
    widgets_.depthEdit->setEnabled(region);
}

void MainWindowCommands::redrawPicture(std::optional<RegionStyle> region) {
    picture_.redraw(region);
    navigator_.update();
    updateCommandStates();
    picture_.raiseOverlay();
    picture_.refreshReadout();
}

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

bool MainWindowCommands::loadRasterFile(const QString& fileName, geo::Progress& progress) {
    const std::string path = localPath(fileName);
    if (!geo::isPlainTextFile(path)) {
        if (prompt_.confirm(&window_, QStringLiteral("File is probably not ascii, abort loading file?"))) return false;
    }
    geo::RasterLoadOptions options;
    options.limits = panels_.importLimits();
    options.numbers = systemNumberFormat();

    QtProgress countProgress(widgets_.progressBar, nullptr, countingLook());
    PromptMessages messages(prompt_, &window_);
    spdlog::info("Loading raster file {}", path);
    const geo::RasterLoadResult result =
        geo::loadRasterFile(path, options, data_.grid, data_.header, data_.location, countProgress, progress, messages);

    if (result.esri)
        panels_.showHeader(data_.header, result.layout.rows, result.layout.columns);
    else
        panels_.hideHeader();
    selection_.setExportRange(result.exportRange);
    panels_.showSizeAndRange(data_.grid.matrix, selection_.exportRange());
    // Shown once the file is loaded: a failed load leaves the preview describing the data
    // set on screen, not the file that failed.
    panels_.setPreviewVisible(true);
    panels_.showPreview(result.preview);
    spdlog::info("Loaded {} rows x {} columns", data_.grid.matrix.rows(), data_.grid.matrix.cols());
    return true;
}

void MainWindowCommands::openRaster() {
    run("btOpenFileClick", Needs::noFileBeingWritten, [this] {
        FileDialogOptions options;
        options.caption = QStringLiteral("Open");
        options.directory = openDialogFolder_;
        options.filter = QStringLiteral("All files|*.*|CSV files|*.csv");
        options.filterIndex = 1;
        const QString file = prompt_.openFileName(&window_, options);
        if (file.isEmpty()) return;
        openDialogFolder_ = QFileInfo(file).absolutePath();
        DisabledInScope button(widgets_.openRasterButton);
        DisabledInScope window(&window_);
        QtProgress progress(widgets_.progressBar, nullptr, fileLook());
        if (!loadRasterFile(file, progress)) return;
        panels_.showSizeAndRange(data_.grid.matrix, selection_.exportRange());
        panels_.setPreviewVisible(true);
        // A new data set is first shown whole.
        navigator_.fit();
        redrawImage();
    });
}

void MainWindowCommands::importVector() {
    run("btImportVectorClick", Needs::noFileBeingWritten, [this] {
        if (!vectorImport_) return;
        vectorImport_->openDialogFolder = openDialogFolder_;
        if (vectorImport_->exec() != mrOk) return;
        geo::ImportedGrid imported = vectorImport_->takeImported();
        if (imported.depths.rows() == 0) return;
        // Taken over into copies first: an import without data is reported and the data
        // set on screen, with its edits, stays as it was.
        geo::EditCellMatrix newGrid;
        geo::RasterHeader newHeader = data_.header;
        PromptMessages messages(prompt_, &window_);
        if (!geo::takeOverImport(imported, newGrid, newHeader, messages)) return;
        data_.grid.matrix = std::move(newGrid);
        data_.header = newHeader;
        spdlog::info("Vector import taken over: {} rows x {} columns", data_.grid.matrix.rows(),
                     data_.grid.matrix.cols());
        panels_.setPreviewVisible(false);
        // The header panel describes the data set on screen, not the last raster file.
        panels_.showHeader(data_.header, data_.header.nrows, data_.header.ncols);
        resetRange();
        // The whole grid is the edit region, and the picture shows it.
        selection_.resetEditRegion(data_.grid.matrix.rows(), data_.grid.matrix.cols());
        navigator_.fit();
        redrawPicture(kRegionOutline);
        widgets_.depthImage->show();
        openDialogFolder_ = vectorImport_->openDialogFolder;
    });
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
            &window_, asXyz ? saveDialog(QStringLiteral("XYZ files|*.xyz|All files|*.*|"), QStringLiteral("xyz"))
                            : saveDialog(QStringLiteral("CSV files|*.csv|All files|*.*|"), QStringLiteral("csv")));
        if (file.isEmpty()) return;

        FileWriting writing(*this);
        QtProgress progress(widgets_.progressBar, nullptr, fileLook());
        spdlog::info("Writing {} as {}", file.toStdString(), asXyz ? "xyz" : "grid");
        geo::saveSelection(localPath(file), selection_.exportRange(), asXyz, data_.grid, data_.header,
                           systemNumberFormat(), progress);
    });
}

void MainWindowCommands::saveReduced() {
    run("meDecimateFileClick", Needs::gridAndNoFileBeingWritten, [this] {
        if (!dataReduction_) return;
        if (dataReduction_->exec() != mrOk) return;
        const QString file = prompt_.saveFileName(
            &window_, saveDialog(QStringLiteral("CSV files|*.csv|All files|*.*|"), QStringLiteral("csv")));
        if (file.isEmpty()) return;
        const int factor = dataReduction_->factor();
        FileWriting writing(*this);
        QtProgress progress(widgets_.progressBar, nullptr, fileLook());
        spdlog::info("Writing {} reduced by {}", file.toStdString(), factor);
        geo::saveDecimated(localPath(file), factor, data_.grid, data_.header, systemNumberFormat(), progress);
    });
}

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
    for (QAction* a : widgets_.alterTerrainMenu->actions()) a->setData(std::abs(a->data().toInt()));
    widgets_.alterTerrainMenu->popup(QCursor::pos());
}

void MainWindowCommands::showLowerMenu() {
    for (QAction* a : widgets_.alterTerrainMenu->actions()) a->setData(-std::abs(a->data().toInt()));
    widgets_.alterTerrainMenu->popup(QCursor::pos());
}

void MainWindowCommands::alterTerrain(QAction* amount) {
    if (amount) changeDepth(amount->data().toInt());
}

void MainWindowCommands::changeDepth(double metres) {
    run("changeDepth", Needs::gridAndNoFileBeingWritten, [&] {
        geo::apply(geo::ChangeHeight{metres, selection_.editRegion()}, data_.grid);
        redrawPicture(kRegionClosed);
    });
}

void MainWindowCommands::setDepth() {
    run("btSetToDepthClick", Needs::gridAndNoFileBeingWritten, [this] {
        const double depth = geo::depthFromText(widgets_.depthEdit->text().toStdString(), systemNumberFormat());
        geo::apply(geo::SetDepth{depth, selection_.editRegion()}, data_.grid);
        redrawPicture(kRegionClosed);
    });
}

void MainWindowCommands::selectAll() {
    run("btSelectAllTerrainClick", Needs::nothing, [this] {
        selection_.selectWholeGrid(data_.grid.matrix.rows(), data_.grid.matrix.cols());
        showRegion(kRegionOutline);
    });
}

void MainWindowCommands::resetEdits() {
    run("btResetTerrainClick", Needs::gridAndNoFileBeingWritten, [this] {
        geo::apply(geo::ResetEdits{}, data_.grid);
        redrawPicture(kRegionClosed);
    });
}

// ---------------------------------------------------------------------------------------
// Whole-grid transforms: cells move with their edits, and the export range and the edit
// region with their cells, so that they stay on the same terrain and what the picture
// shows is what the commands take.

void MainWindowCommands::showTranslateMenu() { widgets_.translateMenu->popup(QCursor::pos()); }

void MainWindowCommands::reverseHeights() {
    run("btReverseZClick", Needs::gridAndNoFileBeingWritten, [this] {
        geo::apply(geo::ReverseHeights{}, data_.grid);
        redrawImage();
    });
}

void MainWindowCommands::mirror(const char* name, geo::MirrorAxis axis) {
    run(name, Needs::gridAndNoFileBeingWritten, [&] {
        geo::apply(geo::Mirror{axis}, data_.grid);
        if (axis == geo::MirrorAxis::eastWest)
            selection_.mirrorEastWest(data_.grid.matrix.cols());
        else
            selection_.mirrorNorthSouth(data_.grid.matrix.rows());
        showMovedSelection();
        redrawImage();
    });
}

void MainWindowCommands::showMovedSelection() { panels_.showSizeAndRange(data_.grid.matrix, selection_.exportRange()); }

void MainWindowCommands::mirrorEastWest() { mirror("btReverseEWClick", geo::MirrorAxis::eastWest); }

void MainWindowCommands::mirrorNorthSouth() { mirror("btReverseNSClick", geo::MirrorAxis::northSouth); }

void MainWindowCommands::rotateClockwise() {
    run("btRotateRightClick", Needs::gridAndNoFileBeingWritten, [this] {
        const int rows = data_.grid.matrix.rows();
        geo::apply(geo::RotateClockwise{}, data_.grid);
        selection_.rotateClockwise(rows);
        showMovedSelection();
        redrawImage();
    });
}

// ---------------------------------------------------------------------------------------
// Shaded relief

void MainWindowCommands::setShadedRelief(bool on) { setShading(on, picture_.shading()); }

void MainWindowCommands::setShading(bool on, const geo::ReliefShading& shading) {
    // Only the picture changes: like a redraw after a column splitter, also while a file
    // is being written.
    run("setShading", Needs::nothing, [&] {
        const bool changed = on != picture_.isShaded() || (on && shading != picture_.shading());
        picture_.setShading(on, shading);
        if (changed && geo::acceptsEdits(data_.grid) && widgets_.depthImage->hasPicture()) redrawPicture(std::nullopt);
    });
    const QSignalBlocker quiet(widgets_.shadedReliefAction);
    widgets_.shadedReliefAction->setChecked(picture_.isShaded());
}

void MainWindowCommands::showShadingOptions() {
    run("showShadingOptions", Needs::noFileBeingWritten, [this] {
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
        if (options_) options_->exec();
    });
}

void MainWindowCommands::showAbout() {
    run("HelpAbout1Execute", Needs::nothing, [this] {
        if (about_) about_->exec();
    });
}

void MainWindowCommands::showHelp() {
    run("HelpClick", Needs::nothing, [this] {
        if (!helpWindow_) helpWindow_ = new HelpWindow(&window_);
        if (!helpWindow_->showContents(helpFile_))
            prompt_.information(&window_, QStringLiteral("The help file ") + QDir::toNativeSeparators(helpFile_) +
                                              QStringLiteral(" was not found"));
    });
}

}  // namespace geoui
