/*
 * Shows how far the grid on screen lies from a reference, as a picture and as cut and fill
 * volumes. The document holds the reference: another data set, or none, and then the grid's own
 * edits are measured. Toggling the view, comparing with a file or taking the current grid as
 * reference changes that state, then refreshes the picture through pictureChanged and the status
 * bar through showVolumes. Both the picture and the region's volumes first drop a reference that
 * no longer fits the grid, so the two work from the same one.
 */
#include "differenceView.h"

#include "depthViews.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QStatusBar>

#include "command.h"
#include "dataSetFiles.h"
#include "dataSetPanels.h"
#include "errors.h"
#include "gridEdits.h"
#include "mainWindowWidgets.h"
#include "numberFormat.h"
#include "prompt.h"
#include "qtProgress.h"
#include "rasterLoader.h"
#include "rasterProbe.h"
#include "selectionController.h"

namespace geoui {

namespace {

QString amount(double value, geo::NumberFormat format) {
    return QString::fromStdString(geo::amountText(value, format));
}

// The count passes through a double, which is exact up to 2^53 cells.
QString count(std::int64_t n, geo::NumberFormat format) {
    return QString::fromStdString(geo::groupedNumberText(static_cast<double>(n), 0, format));
}

// The superscripts are written as escapes, so the text doesn't depend on the encoding the source
// is read in.
QString volumeUnit(bool squareMetres) { return squareMetres ? QStringLiteral("m\u00b3") : QStringLiteral("units\u00b3"); }
QString areaUnit(bool squareMetres) { return squareMetres ? QStringLiteral("m\u00b2") : QStringLiteral("units\u00b2"); }

// The compare's report: the volumes of the grid on screen against the file, over the grid.
QString compareReport(const QString& file, const geo::CutFillVolumes& v, const geo::CellAreas& areas,
                      geo::NumberFormat f) {
    const bool metres = areas.squareMetres();
    // Each line fills its own placeholders before the lines are joined, so a file name that itself
    // holds "%1" isn't filled in by the figures that follow. The units come last in each call, as
    // %4 and %5, though they stand between the figures in the text.
    return QStringLiteral("Compared with %1: the grid on screen less the file, over the whole grid\n").arg(file) +
           QStringLiteral("Cut: %1 %4 over %2 %5, %3 cells (the grid on screen deeper)\n")
               .arg(amount(v.cut, f), amount(v.cutArea, f), count(v.cutCells, f), volumeUnit(metres), areaUnit(metres)) +
           QStringLiteral("Fill: %1 %4 over %2 %5, %3 cells (the grid on screen shallower)\n")
               .arg(amount(v.fill, f), amount(v.fillArea, f), count(v.fillCells, f), volumeUnit(metres),
                    areaUnit(metres)) +
           QStringLiteral("Net: %1 %2 (cut - fill)\n").arg(amount(v.net, f), volumeUnit(metres)) +
           QStringLiteral("Cells: %1 compared, %2 left out for no data\n")
               .arg(count(v.comparedCells, f), count(v.noDataCells, f)) +
           QStringLiteral("Cell areas: %1").arg(QString::fromStdString(areas.description));
}

}  // namespace

QString volumesText(const geo::CutFillVolumes& v, bool squareMetres, geo::NumberFormat format) {
    const QString unit = volumeUnit(squareMetres);
    // The one unit argument fills every %4. With cut 12, fill 5 and net 7 in square-metre areas,
    // the three figures each end in m³.
    return QStringLiteral("Cut %1 %4, fill %2 %4, net %3 %4")
        .arg(amount(v.cut, format), amount(v.fill, format), amount(v.net, format), unit);
}

DifferenceView::DifferenceView(QWidget& window, const MainWindowWidgets& widgets, Prompt& prompt,
                               geo::Document& document, const SelectionController& selection,
                               const DataSetPanels& panels, QObject* parent)
    : QObject(parent),
      window_(window),
      widgets_(widgets),
      prompt_(prompt),
      document_(document),
      data_(document.dataSet()),
      selection_(selection),
      panels_(panels) {
    widgets_.viewMenu->addSeparator();
    differenceAction_ = widgets_.viewMenu->addAction(QStringLiteral("Difference from loaded grid"));
    differenceAction_->setObjectName(QStringLiteral("miDifferenceView"));
    differenceAction_->setCheckable(true);
    differenceAction_->setStatusTip(
        QStringLiteral("Show how far the edits moved the terrain: blue deeper, red shallower"));
    // The toggled signal fires for a change made from code as well as for a click, which is why
    // setOn and compareWithFile block the action's signals while they set its check mark.
    connect(differenceAction_, &QAction::toggled, this, [this](bool on) { setOn(on); });

    widgets_.toolsMenu->addSeparator();
    compareAction_ = widgets_.toolsMenu->addAction(QStringLiteral("Compare with file..."));
    compareAction_->setObjectName(QStringLiteral("miCompareWithFile"));
    compareAction_->setStatusTip(QStringLiteral("The difference to another grid on the same cells, and its volumes"));
    connect(compareAction_, &QAction::triggered, this, [this] { compareWithFile(); });

    auto* volumes = new ElidingLabel(widgets_.statusBar);
    volumesLabel_ = volumes;
    volumesLabel_->setObjectName(QStringLiteral("lbStatusVolumes"));
    volumes->setExplanation(
        QStringLiteral("The edit region's volumes: cut where the grid is now deeper, fill where "
                       "it is shallower, net = cut - fill"));
    // The status bar takes ownership of a permanent widget, and its temporary messages don't cover
    // it.
    widgets_.statusBar->addPermanentWidget(volumesLabel_);
}

// Changes only the document's reference, with nullopt for none. Callers redraw the picture and the
// volumes themselves.
void DifferenceView::setReference(std::optional<geo::DataSet> reference, const QString& name) {
    document_.setReference(std::move(reference), name.toStdString());
}

void DifferenceView::setReferenceToCurrentGrid() {
    document_.setReferenceToCurrentGrid();
    // The picture depends on the reference only while the view is on, but the volumes are measured
    // against it either way, so they are refreshed regardless.
    if (on_) emit pictureChanged();
    showVolumes();
}

void DifferenceView::setOn(bool on) {
    // Worked out before on_ and the reference change below. Switching off counts as a change while
    // a reference is set, even if the view was off already.
    const bool changed = on != on_ || (!on && document_.reference());
    on_ = on;
    // Off ends a comparison: on again, the view shows the edits since the load (or the save).
    if (!on && !document_.referenceIsSavedGrid()) setReference(std::nullopt);
    {
        // Without the blocker, a call from code would come back in here through the toggled
        // signal.
        const QSignalBlocker quiet(differenceAction_);
        differenceAction_->setChecked(on);
    }
    if (changed) emit pictureChanged();
    showVolumes();
}

void DifferenceView::dropStaleReference() {
    // The name is read first, since the drop may take it away with the reference.
    const std::string name = document_.referenceName();
    const std::string mismatch = document_.dropStaleReference(systemNumberFormat());
    if (!mismatch.empty()) spdlog::info("Comparison with {} ended: {}", name, mismatch);
}

geo::DifferenceRenderResult DifferenceView::render(const geo::PixelAllocator& allocate,
                                                   const geo::RowFinisher& finish) {
    // Must come first: the rendering pairs the two matrices cell by cell, and the grid may have
    // been replaced since the reference was set.
    dropStaleReference();
    if (const geo::DataSet* reference = document_.reference())
        return geo::renderDifferenceImage(reference->grid.matrix, data_.grid.matrix, allocate, 0, finish);
    // With no reference the grid's matrix is enough, as the edits are measured from what it holds
    // itself.
    return geo::renderEditDifferenceImage(data_.grid.matrix, allocate, 0, finish);
}

// Gives nothing where the grid takes no edits or no region is drawn. Asking may end a comparison,
// as a stale reference is dropped on the way.
std::optional<geo::CutFillVolumes> DifferenceView::regionVolumes() {
    const geo::EditCellMatrix& grid = data_.grid.matrix;
    const geo::CellPolygon& region = selection_.editRegion();
    if (!geo::acceptsEdits(data_.grid) || region.empty()) return std::nullopt;
    dropStaleReference();
    const geo::CellAreas areas = geo::cellAreasOf(data_.header, grid.rows());
    const geo::DataSet* reference = document_.reference();
    return reference ? geo::cutFillVolumes(reference->grid.matrix, grid, areas, region)
                      : geo::editVolumes(grid, areas, region);
}

void DifferenceView::showVolumes() {
    const std::optional<geo::CutFillVolumes> volumes = regionVolumes();
    // Only the unit is wanted here, so the areas are asked for with no rows.
    const bool metres = geo::cellAreasOf(data_.header, 0).squareMetres();
    volumesLabel_->setText(volumes ? volumesText(*volumes, metres, systemNumberFormat()) : QString());
}

void DifferenceView::compareWithFile() {
    // Nothing on screen changes until the file has loaded and matched: a cancelled dialog, a
    // failed load or a mismatch leaves the earlier reference and view as they were.
    runCommand(&window_, prompt_, "miCompareWithFileClick", [this] {
        if (!geo::acceptsEdits(data_.grid)) return;
        FileDialogOptions dialog;
        dialog.caption = QStringLiteral("Compare with file");
        dialog.filter = gridOpenFilter();
        const QString file = prompt_.openFileName(&window_, dialog);
        if (file.isEmpty()) return;
        const std::string path = QFile::encodeName(file).toStdString();
        // Any raster GDAL reads, band 1 as elevations; a text file after the plain-text question.
        if (!geo::readsThroughGdal(path)) {
            // Reached only for files GDAL doesn't read. The question asks whether to abort, so a
            // yes ends the command and a no goes on to load the file as text.
            geo::refuseMissingFormat(path);
            if (!geo::isPlainTextFile(path) &&
                prompt_.confirm(&window_, QStringLiteral("File is probably not ascii, abort loading file?")))
                return;
        }

        // Loaded as the window opens a file, into a data set of its own: the one on screen
        // stays as it is whatever the file holds.
        const geo::NumberFormat format = systemNumberFormat();
        geo::RasterLoadOptions options;
        options.limits = panels_.importLimits();
        options.numbers = format;
        geo::DataSet other;
        options.location = data_.location;
        {
            // The window is disabled only within this block, so it is usable again before the
            // report appears, and also when the load throws.
            DisabledInScope disabled(&window_);
            QtProgress counting(widgets_.progressBar, nullptr, countingLook());
            QtProgress reading(widgets_.progressBar, nullptr, fileLook());
            PromptMessages messages(prompt_, &window_);
            spdlog::info("Comparing with {}", path);
            geo::loadDataSetFile(path, options, {}, other, counting, reading, messages);
        }
        // The grid on screen first in the message, as the user compares it with the file.
        if (std::string message = geo::coordinateSystemMismatch(data_.header, other.header); !message.empty())
            throw geo::GridMismatch(message);
        geo::requireSameCells(data_.grid.matrix, data_.header, other.grid.matrix, other.header, format);
        // A copy, so the grid on screen keeps its own header. Where that header has no coordinate
        // system, the file's is borrowed for the cell areas: a grid without one, compared with a
        // file in metres, can then be reported in m³.
        geo::RasterHeader measured = data_.header;
        if (!measured.crs.known()) measured.crs = other.header.crs;
        const geo::CellAreas areas = geo::cellAreasOf(measured, data_.grid.matrix.rows());
        // The reference goes first and the grid on screen second, as in regionVolumes, so that cut
        // means the screen is deeper. With no region passed, the whole grid counts.
        const geo::CutFillVolumes volumes = geo::cutFillVolumes(other.grid.matrix, data_.grid.matrix, areas);

        const QString name = QFileInfo(file).fileName();
        // The loaded data set is moved into the document here, so whatever needs it must be worked
        // out above.
        setReference(std::move(other), name);
        // Set directly rather than through setOn, which sees no change when the view is already
        // on: going from one compared file to another would then leave the old picture standing.
        on_ = true;
        {
            const QSignalBlocker quiet(differenceAction_);
            differenceAction_->setChecked(true);
        }
        emit pictureChanged();
        showVolumes();
        // Shown last, so the picture and the status bar already match the figures while the user
        // reads them.
        prompt_.information(&window_, compareReport(name, volumes, areas, format));
    });
}

}  // namespace geoui
