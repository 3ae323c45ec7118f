/*
 * Turns menu choices into work on the loaded grid: an edit region from a file or typed text, a
 * depth profile along a clicked line, a channel cut to a design, and a survey laid over the cells.
 * The line for a profile or channel comes from the same clicked polygon that serves as the edit
 * region. Commands run inside runCommand and report bad input by throwing geo::Refusal, mostly
 * before anything is changed. The profile's state is its line, the grid size it was drawn on and
 * the chosen reference; followDataSet samples it anew or drops it when the grid changes. Channel
 * and patch edits go through MainWindowCommands::applyEdit.
 */
#include "designTools.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <spdlog/spdlog.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QHeaderView>
#include <QTableWidget>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "atomicFileWriter.h"
#include "command.h"
#include "dataSetFiles.h"
#include "depthViews.h"
#include "differenceView.h"
#include "errors.h"
#include "gridDifference.h"
#include "mainWindowCommands.h"
#include "mainWindowWidgets.h"
#include "mapRegion.h"
#include "numberFormat.h"
#include "prompt.h"
#include "qtProgress.h"
#include "selectionController.h"

namespace geoui {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }
QString amount(double v, geo::NumberFormat f) { return text(geo::amountText(v, f)); }
// The count passes through a double, which holds whole numbers exactly up to 2^53.
QString count(std::int64_t n, geo::NumberFormat f) { return text(geo::groupedNumberText(static_cast<double>(n), 0, f)); }
// Rounds to whole millimetres. Adding 0.0 turns a negative zero into a plain one: -0.0004 becomes
// -0.4, rounds to -0, and would otherwise be able to show as "-0".
QString metres(double v, geo::NumberFormat f) { return text(geo::floatToText(std::round(v * 1000) / 1000 + 0.0, f)); }

// The toolkit-free functions take file names as std::string, so the name is put in the encoding Qt
// uses for the file system rather than plainly in UTF-8.
std::string encodedName(const QString& file) { return QFile::encodeName(file).toStdString(); }

// "X,Y;X,Y" of a region's rings, "|" between them, in map coordinates or cells.
QString regionText(const geo::CellPolygon& region, const geo::DataSet& data, bool map, geo::NumberFormat f) {
    // Where the number format reads a comma inside numbers, a space parts X from Y, so that "1,5
    // 2,5" stays two numbers. The prompt in typeRegion shows the same separator.
    const QString between = f.readsComma() ? QStringLiteral(" ") : QStringLiteral(",");
    QStringList rings;
    if (map) {
        for (const geo::MapRing& ring : geo::mapRegionOfCells(region, data.header, data.grid.matrix.rows()).rings) {
            QStringList vertices;
            // A ring that repeats its first vertex at the end is written without the repeat: A, B,
            // C, A gives three vertices. A ring of three points or fewer is written whole.
            const bool closed = ring.size() > 3 && ring.front().x == ring.back().x && ring.front().y == ring.back().y;
            for (std::size_t k = 0; k < ring.size() - (closed ? 1 : 0); ++k)
                vertices << text(geo::floatToText(ring[k].x, f)) + between + text(geo::floatToText(ring[k].y, f));
            rings << vertices.join(QLatin1Char(';'));
        }
    } else {
        // Cell corners are integers, so the comma between column and row is used whatever the
        // number format; cellsFromText reads them with a default format for the same reason.
        for (const geo::CellPolygon& ring : geo::ringsOf(region)) {
            QStringList vertices;
            for (const geo::CellPoint& p : ring) vertices << QString::number(p.X) + QLatin1Char(',') + QString::number(p.Y);
            rings << vertices.join(QLatin1Char(';'));
        }
    }
    return rings.join(QLatin1Char('|'));
}

// Cells typed: whole numbers in the form of the map's vertices.
geo::CellPolygon cellsFromText(const std::string& typed) {
    // The map parser does the splitting into rings and vertices, so "0,0;10,0;10,5" is read as
    // three points whose x is the column and y the row. The default format keeps the comma a
    // separator whatever the system's settings.
    const geo::MapRegion region = geo::parseMapRegion(typed, geo::NumberFormat{});
    std::vector<geo::CellPolygon> rings;
    for (const geo::MapRing& ring : region.rings) {
        geo::CellPolygon cells;
        for (const geo::Point2& p : ring) {
            // Comparing with floor refuses fractions such as 2.5, and NaN too, since it equals
            // nothing. The limit of 2e9 lies below the largest 32-bit integer, 2147483647, so the
            // casts below cannot overflow; infinity fails this limit.
            if (p.x != std::floor(p.x) || p.y != std::floor(p.y) || std::abs(p.x) > 2e9 || std::abs(p.y) > 2e9)
                throw geo::Refusal("Cells are whole numbers, column and row: not " + geo::floatToText(p.x, {}) + ", " +
                                   geo::floatToText(p.y, {}));
            cells.push_back({static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y)});
        }
        rings.push_back(std::move(cells));
    }
    // The rings become one polygon again, the form that regionText takes apart with ringsOf.
    return geo::joinRings(rings);
}

}  // namespace

// --- The chart -----------------------------------------------------------------------------

ProfileChart::ProfileChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("wProfileChart"));
    // Without tracking, Qt sends move events only while a button is held, and the readout could
    // not follow a hovering pointer.
    setMouseTracking(true);
    setMinimumHeight(140);
}

// Takes over the samples and works out the depth range that paintEvent scales to. The samples must
// be in order of distance, because sampleAt searches them by halving and the last one's distance
// is taken as the profile's length.
void ProfileChart::setSamples(std::vector<geo::ProfileSample> samples, bool withReference, QString referenceName) {
    samples_ = std::move(samples);
    withReference_ = withReference;
    referenceName_ = std::move(referenceName);
    // The range starts inside out, at +infinity and -infinity, so the first real value sets both
    // ends. NaN, which marks a sample without data, is passed over by the v == v test. The
    // reference's depths count too when it is drawn, or its line could leave the frame.
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (const geo::ProfileSample& s : samples_)
        for (float v : {s.depth, withReference_ ? s.against : s.depth})
            if (v == v) {
                low = std::min<double>(low, v);
                high = std::max<double>(high, v);
            }
    // Still inside out means that no sample had a depth: 0 to 1 serves as the range.
    if (!(low <= high)) low = 0, high = 1;
    // A flat profile is given a range one unit high around its value, 5 becoming 4.5 to 5.5,
    // because paintEvent divides by the range.
    if (high - low < 1e-6) low -= 0.5, high += 0.5;
    minDepth_ = low;
    maxDepth_ = high;
    // The pointed index belonged to the former samples.
    pointed_.reset();
    update();
}

// Gives the index of the sample nearest to a widget x, or nothing when there are no samples.
// Positions left or right of the plot count as its ends.
std::optional<std::size_t> ProfileChart::sampleAt(int x) const {
    if (samples_.empty()) return std::nullopt;
    const double length = samples_.back().distance;
    // These margins must equal those in paintEvent, or the sample found would not be the one drawn
    // under the pointer.
    const int left = 50, right = width() - 10;
    // A plot with no width, or a profile with no length, has no scale to divide by; the first
    // sample stands for the whole.
    if (right <= left || length <= 0) return 0;
    // With a width of 460 the plot runs from 50 to 450; over 200 m, x = 150 gives 100 * 200 / 400
    // = 50 m.
    const double distance = std::clamp((x - left) * length / (right - left), 0.0, length);
    // Finds the first sample at or beyond the distance; the nearest is either that one or the one
    // before it.
    const auto it = std::lower_bound(samples_.begin(), samples_.end(), distance,
                                     [](const geo::ProfileSample& s, double d) { return s.distance < d; });
    std::size_t k = static_cast<std::size_t>(it - samples_.begin());
    // For 50 m between samples at 30 and 60 m, 20 < 10 fails and the one at 60 stays; at 40 m, 10
    // < 20 steps back to 30. A tie keeps the farther one. The test against size() comes first so
    // that samples_[k] is not read past the end.
    if (k == samples_.size() || (k > 0 && distance - samples_[k - 1].distance < samples_[k].distance - distance)) --k;
    return k;
}

void ProfileChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    if (samples_.empty()) return;
    const int left = 50, right = width() - 10, top = 10, bottom = height() - 22;
    // In a widget smaller than its margins there is nothing to plot, and the scales would run
    // backwards.
    if (right <= left || bottom <= top) return;
    // The floor keeps xOf from dividing by zero when the samples all lie at distance 0.
    const double length = std::max(samples_.back().distance, 1e-9);
    auto xOf = [&](double d) { return left + d / length * (right - left); };
    // Depth down: the shallowest at the top.
    auto yOf = [&](double depth) { return top + (depth - minDepth_) / (maxDepth_ - minDepth_) * (bottom - top); };
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(left, top, right - left, bottom - top);
    p.setPen(palette().color(QPalette::Text));
    const QFontMetrics fm(font());
    p.drawText(QRect(0, top - 6, left - 4, fm.height()), Qt::AlignRight, QString::number(minDepth_, 'g', 5));
    p.drawText(QRect(0, bottom - fm.height() + 6, left - 4, fm.height()), Qt::AlignRight,
               QString::number(maxDepth_, 'g', 5));
    p.drawText(QRect(left, bottom + 4, right - left, fm.height()), Qt::AlignRight,
               QString::number(length, 'g', 6) + QStringLiteral(" m"));
    // One polyline per stretch with data, the reference first so that the current values
    // lie over it. Many samples to a pixel column are drawn as that column's least and
    // greatest depth: the same picture, and a redraw within a frame for any length.
    auto drawSeries = [&](bool reference, const QPen& pen) {
        // This lambda walks the samples once, keeping the open pixel column with its least and
        // greatest value, and the stretch of points gathered since the last gap. Both are emptied
        // at a sample without data, and once more after the last sample.
        p.setPen(pen);
        QPolygonF stretch;
        auto flush = [&] {
            // A stretch of a single point has no line to draw and is dropped.
            if (stretch.size() > 1) p.drawPolyline(stretch);
            stretch.clear();
        };
        // The smallest integer stands for "no column open"; no sample is drawn at that x.
        int column = std::numeric_limits<int>::min();
        double low = 0, high = 0;
        auto closeColumn = [&] {
            if (column == std::numeric_limits<int>::min()) return;
            // Depths 4.0, 4.6 and 4.2 that fall on one x give two points, at 4.0 and 4.6, which
            // draw as a vertical stroke. A column with one value gives one point.
            stretch << QPointF(column, yOf(low));
            if (high != low) stretch << QPointF(column, yOf(high));
        };
        for (const geo::ProfileSample& s : samples_) {
            const float v = reference ? s.against : s.depth;
            // Only NaN differs from itself. The column is closed before the flush so that its
            // points still belong to the stretch ahead of the gap, and no line bridges the gap.
            if (v != v) {
                closeColumn();
                column = std::numeric_limits<int>::min();
                flush();
                continue;
            }
            const int x = static_cast<int>(std::lround(xOf(s.distance)));
            // Samples come in order of distance, so a changed x means that the former column is
            // complete.
            if (x != column) {
                closeColumn();
                column = x;
                low = high = v;
            } else {
                low = std::min<double>(low, v);
                high = std::max<double>(high, v);
            }
        }
        // The loop closes a column when the next one begins, which the last column does not have.
        closeColumn();
        flush();
    };
    if (withReference_) {
        drawSeries(true, QPen(QColor(150, 150, 150), 1));
        // Which grid the grey line is.
        p.setPen(QColor(120, 120, 120));
        p.drawText(QRect(left + 4, top + 2, right - left - 8, fm.height()), Qt::AlignRight, referenceName_);
    }
    drawSeries(false, QPen(QColor(20, 70, 200), 2));
    // The index is checked against the size before it is used to read a sample.
    if (pointed_ && *pointed_ < samples_.size()) {
        p.setPen(QPen(QColor(230, 120, 0), 1));
        const double x = xOf(samples_[*pointed_].distance);
        p.drawLine(QPointF(x, top), QPointF(x, bottom));
    }
}

void ProfileChart::mouseMoveEvent(QMouseEvent* event) {
    // The signal carries the sample to showReadout, which writes its figures and marks the point
    // on the picture; the repaint draws the upright line.
    pointed_ = sampleAt(event->position().toPoint().x());
    update();
    emit pointed(pointed_);
}

// Clears the mark here and, through the signal, brings the readout back to its summary and removes
// the point from the picture.
void ProfileChart::leaveEvent(QEvent*) {
    pointed_.reset();
    update();
    emit pointed(std::nullopt);
}

// --- The tools ------------------------------------------------------------------------------

DesignTools::DesignTools(QMainWindow& window, const MainWindowWidgets& widgets, Prompt& prompt,
                         const geo::DataSet& data, SelectionController& selection, MainWindowCommands& commands,
                         DifferenceView& difference, QObject* parent)
    : QObject(parent),
      window_(window),
      widgets_(widgets),
      prompt_(prompt),
      data_(data),
      selection_(selection),
      commands_(commands),
      difference_(difference) {
    // The actions go into the window's existing Tools menu, set off by a separator from what it
    // holds already.
    QMenu* tools = widgets_.toolsMenu;
    tools->addSeparator();
    // Makes a menu action with its object name and status tip. The action is returned because
    // updateStates switches it on and off later.
    auto add = [&](const char* caption, const char* name, const char* tip, void (DesignTools::*slot)()) {
        QAction* a = tools->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromUtf8(name));
        a->setStatusTip(QString::fromUtf8(tip));
        // The slot is called through a lambda because triggered carries a checked flag that these
        // methods do not take.
        connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
        return a;
    };
    openAction_ = add("Open region...", "miOpenRegion",
                      "A polygon of a vector file (shapefile, GeoPackage, GeoJSON, KML, ...) or a CSV of x,y as the "
                      "edit region",
                      &DesignTools::openRegion);
    typeAction_ = add("Type region...", "miTypeRegion", "Type or paste the edit region's vertices",
                      &DesignTools::typeRegion);
    saveAction_ = add("Save region...", "miSaveRegion", "Save the edit region as GeoJSON, a shapefile or a GeoPackage",
                      &DesignTools::saveRegion);
    tools->addSeparator();
    sectionAction_ = add("Cross-section", "miCrossSection",
                         "The depth along the line clicked on the picture with the right button",
                         &DesignTools::showCrossSection);
    channelAction_ = add("Dredge channel...", "miDredgeChannel",
                         "Lower the terrain onto a channel by design along a centreline (clicked, typed or from a "
                         "file), and report its volumes",
                         &DesignTools::dredgeChannel);
    patchAction_ = add("Patch in survey...", "miPatchInSurvey",
                       "Lay a new survey over the grid (in the edit region), resampled onto its cells, its edge blended",
                       &DesignTools::patchInSurvey);

    auto* size = new ElidingLabel(widgets_.statusBar);
    size->setObjectName(QStringLiteral("lbStatusRegion"));
    size->setExplanation(QStringLiteral("The edit region's area and its number of cells"));
    sizeLabel_ = size;
    // A permanent widget sits at the right of the status bar, where temporary messages such as the
    // status tips do not cover it.
    widgets_.statusBar->addPermanentWidget(sizeLabel_);

    dock_ = new QDockWidget(QStringLiteral("Cross-section"), &window_);
    // QMainWindow saves and restores the places of dock widgets by their object names, so a
    // changed name loses a stored layout.
    dock_->setObjectName(QStringLiteral("dkProfile"));
    auto* panel = new QWidget(dock_);
    auto* layout = new QVBoxLayout(panel);
    chart_ = new ProfileChart(panel);
    readout_ = new QLabel(panel);
    readout_->setObjectName(QStringLiteral("lbProfileReadout"));
    referenceBox_ = new QComboBox(panel);
    referenceBox_->setObjectName(QStringLiteral("cbProfileReference"));
    referenceBox_->setToolTip(QStringLiteral("What the profile shows beside the current values (grey)"));
    exportButton_ = new QPushButton(QStringLiteral("Export CSV..."), panel);
    exportButton_->setObjectName(QStringLiteral("btExportProfile"));
    layout->addWidget(chart_, 1);
    layout->addWidget(readout_);
    auto* row = new QHBoxLayout;
    auto* beside = new QLabel(QStringLiteral("Beside the current values:"), panel);
    beside->setBuddy(referenceBox_);
    row->addWidget(beside);
    row->addWidget(referenceBox_);
    row->addStretch(1);
    row->addWidget(exportButton_);
    layout->addLayout(row);
    dock_->setWidget(panel);
    window_.addDockWidget(Qt::BottomDockWidgetArea, dock_);
    // The dock stays hidden until showCrossSection has a profile to put in it.
    dock_->hide();
    // The channel's volumes: a table to read, copy or save.
    volumesDock_ = new QDockWidget(QStringLiteral("Channel volumes"), &window_);
    volumesDock_->setObjectName(QStringLiteral("dkChannelVolumes"));
    auto* volumesPanel = new QWidget(volumesDock_);
    auto* volumesLayout = new QVBoxLayout(volumesPanel);
    volumesSummary_ = new QLabel(volumesPanel);
    volumesSummary_->setObjectName(QStringLiteral("lbChannelSummary"));
    volumesSummary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The order of these six columns is the one in which showChannelVolumes fills them by number.
    volumesTable_ = new QTableWidget(0, 6, volumesPanel);
    volumesTable_->setObjectName(QStringLiteral("twChannelVolumes"));
    volumesTable_->setHorizontalHeaderLabels(
        {QStringLiteral("From (m)"), QStringLiteral("To (m)"), QStringLiteral("Above design, cells (m\u00b3)"),
         QStringLiteral("Above design, end areas (m\u00b3)"), QStringLiteral("Within overdepth, cells (m\u00b3)"),
         QStringLiteral("Within overdepth, end areas (m\u00b3)")});
    // The cells are read-only because saveChannelVolumes writes the figures kept in lastVolumes_,
    // not the table's text; an edited cell would be lost there.
    volumesTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    volumesTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto* copyButton = new QPushButton(QStringLiteral("Copy"), volumesPanel);
    copyButton->setObjectName(QStringLiteral("btCopyChannelVolumes"));
    copyButton->setToolTip(QStringLiteral("The table to the clipboard, to paste into a spreadsheet"));
    auto* saveButton = new QPushButton(QStringLiteral("Save CSV..."), volumesPanel);
    saveButton->setObjectName(QStringLiteral("btSaveChannelVolumes"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(copyButton);
    buttons->addWidget(saveButton);
    volumesLayout->addWidget(volumesSummary_);
    volumesLayout->addWidget(volumesTable_, 1);
    volumesLayout->addLayout(buttons);
    volumesDock_->setWidget(volumesPanel);
    window_.addDockWidget(Qt::BottomDockWidgetArea, volumesDock_);
    volumesDock_->hide();
    connect(copyButton, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(channelTableText()); });
    connect(saveButton, &QPushButton::clicked, this, [this] { saveChannelVolumes(); });

    connect(chart_, &ProfileChart::pointed, this, [this](std::optional<std::size_t> s) { showReadout(s); });
    // A closed panel marks nothing on the picture.
    connect(dock_, &QDockWidget::visibilityChanged, this, [this](bool shown) {
        // While the dock is hidden followDataSet does not sample, so showing it calls
        // followDataSet to catch up with edits made meanwhile.
        if (!shown) emit pointMarked(std::nullopt);
        else followDataSet();
    });
    connect(exportButton_, &QPushButton::clicked, this, [this] { exportProfile(); });
    // activated comes from the user's choice and not from changes made in code, so the rebuilding
    // in fillReferenceChoices does not lead back here. It also comes when the current entry is
    // chosen again.
    connect(referenceBox_, &QComboBox::activated, this, [this](int index) {
        // An entry's data is its ProfileBase value, or -1 for "Compare with file...".
        const int chosen = referenceBox_->itemData(index).toInt();
        if (chosen >= 0) {
            base_ = static_cast<ProfileBase>(chosen);
        } else {
            // "Compare with file...": the window's comparison, which becomes the reference.
            difference_.compareWithFile();
            // The base changes only if a compared file is really there afterwards. Otherwise the
            // former choice stays.
            if (difference_.referenceGrid() && !difference_.document().referenceIsSavedGrid())
                base_ = ProfileBase::compared;
        }
        // Rebuilding the list adds or renames the compared entry and puts the selection on base_
        // again, so the box does not rest on "Compare with file...".
        fillReferenceChoices();
        runCommand(&window_, prompt_, "cbProfileReference", [this] { sampleProfile(); });
    });
    updateStates();
}

// Enables the actions by what they need: a grid that takes edits for each of them, a region to
// save, and at least two clicked vertices for a section. It must run again whenever the grid or
// the region changes; showRegionSize does so.
void DesignTools::updateStates() {
    const bool grid = geo::acceptsEdits(data_.grid);
    openAction_->setEnabled(grid);
    typeAction_->setEnabled(grid);
    saveAction_->setEnabled(grid && !selection_.editRegion().empty());
    sectionAction_->setEnabled(grid && selection_.editRegion().size() >= 2);
    // A channel's centreline may also be typed or read from a file.
    channelAction_->setEnabled(grid);
    patchAction_->setEnabled(grid);
}

void DesignTools::showRegionSize() {
    updateStates();
    const geo::CellPolygon& region = selection_.editRegion();
    // Without a grid or region the text is emptied, so no size of an earlier region lingers.
    if (!geo::acceptsEdits(data_.grid) || region.empty()) {
        sizeLabel_->setText(QString());
        return;
    }
    const int rows = data_.grid.matrix.rows();
    // Cell areas come from the header and the number of rows. They also decide the unit shown:
    // square metres where they are known to be that, otherwise the squares of the map's own units.
    const geo::CellAreas areas = geo::cellAreasOf(data_.header, rows);
    const geo::RegionSize size = geo::regionSize(region, rows, data_.grid.matrix.cols(), areas);
    const geo::NumberFormat f = systemNumberFormat();
    sizeLabel_->setText(QStringLiteral("Region %1 %2, %3 cells")
                            .arg(amount(size.area, f),
                                 areas.squareMetres() ? QStringLiteral("m\u00b2") : QStringLiteral("units\u00b2"),
                                 count(size.cells, f)));
}

// The common end of openRegion and typeRegion. The refusal comes before anything is stored, so an
// empty result leaves the former region in place; after that the region is set first, because
// showing and measuring both work from it.
void DesignTools::setRegion(const geo::CellPolygon& region) {
    if (region.empty()) throw geo::Refusal("The region holds no ring of 3 vertices or more");
    selection_.setEditRegion(region);
    commands_.showRegion(kRegionClosed);
    showRegionSize();
}

void DesignTools::openRegion() {
    runCommand(&window_, prompt_, "miOpenRegion", [this] {
        if (!geo::acceptsEdits(data_.grid)) return;
        FileDialogOptions dialog;
        dialog.caption = QStringLiteral("Open region");
        dialog.filter = QStringLiteral(
            "Vector files|*.shp;*.gpkg;*.geojson;*.json;*.kml;*.kmz;*.gml;*.csv;*.txt|All files|*.*");
        const QString file = prompt_.openFileName(&window_, dialog);
        if (file.isEmpty()) return;
        const std::string path = encodedName(file);
        const std::vector<std::string> polygons = geo::polygonsOfRegionFile(path);
        if (polygons.empty()) throw geo::Refusal("The file \"" + path + "\" holds no polygon");
        std::string feature;
        // With several polygons the user picks one; with a single one there is nothing to ask.
        if (polygons.size() > 1) {
            QStringList items;
            for (const std::string& p : polygons) items << text(p);
            const int chosen = prompt_.chooseItem(
                &window_, QStringLiteral("The file holds several polygons: which is the edit region?"), items);
            if (chosen < 0) return;
            // The list counts from 0 and the feature from 1: the second entry, chosen = 1, is
            // passed on as "2".
            feature = std::to_string(chosen + 1);
        }
        spdlog::info("Region from {} {}", path, feature);
        setRegion(geo::regionFromFile(path, feature, data_, systemNumberFormat()));
    });
}

// Asks for the form first, where there is a choice, then for the vertices, starting from the
// current region written in that same form so that it can be corrected rather than typed anew.
void DesignTools::typeRegion() {
    runCommand(&window_, prompt_, "miTypeRegion", [this] {
        if (!geo::acceptsEdits(data_.grid)) return;
        const geo::NumberFormat f = systemNumberFormat();
        const bool placed = geo::hasMapPlace(data_.header);
        QStringList units;
        if (placed) units << QStringLiteral("Map coordinates (X,Y;X,Y;...)");
        units << QStringLiteral("Cells (column,row;column,row;...)");
        // On a grid without a place in map coordinates the list holds cells alone and no question
        // is asked: unit stays 0.
        int unit = 0;
        if (units.size() > 1) {
            unit = prompt_.chooseItem(&window_, QStringLiteral("Type the region's vertices in"), units);
            if (unit < 0) return;
        }
        // Entry 0 means map coordinates only when that entry was listed, so both tests are needed:
        // without a place, unit 0 means cells.
        const bool map = placed && unit == 0;
        const QString initial =
            selection_.editRegion().empty() ? QString() : regionText(selection_.editRegion(), data_, map, f);
        const QString typed = prompt_.askText(
            &window_,
            map ? QStringLiteral("The region's vertices in map coordinates, X%1Y;X%1Y;... (a ring of a hole or "
                                 "another part after |)")
                      .arg(f.readsComma() ? QStringLiteral(" ") : QStringLiteral(","))
                : QStringLiteral("The region's cell corners, column,row;column,row;... (row 0 north; a ring of a "
                                 "hole or another part after |)"),
            initial);
        // Blank text ends the command and leaves the region as it was; it does not clear it.
        if (typed.trimmed().isEmpty()) return;
        const std::string t = typed.toStdString();
        // Map coordinates are read in the system's number format, the one the prompt and the
        // initial text used; cells are read by their own rule.
        setRegion(map ? geo::cellRegionFromMap(geo::parseMapRegion(t, f), data_.header, data_.grid.matrix.rows())
                      : cellsFromText(t));
    });
}

void DesignTools::saveRegion() {
    runCommand(&window_, prompt_, "miSaveRegion", [this] {
        if (!geo::acceptsEdits(data_.grid) || selection_.editRegion().empty()) return;
        FileDialogOptions dialog;
        dialog.caption = QStringLiteral("Save region");
        dialog.filter = QStringLiteral("GeoJSON|*.geojson|Shapefile|*.shp|GeoPackage|*.gpkg");
        dialog.defaultSuffix = QStringLiteral("geojson");
        const QString file = prompt_.saveFileName(&window_, dialog);
        if (file.isEmpty()) return;
        geo::saveRegionFile(selection_.editRegion(), data_, encodedName(file));
        spdlog::info("Region saved to {}", encodedName(file));
    });
}

// Turns the clicked vertices into an open line in map coordinates, for the profile and for a drawn
// channel. Throws when the grid has no map place or fewer than two vertices remain.
std::vector<geo::Point2> DesignTools::clickedLine() const {
    const geo::CellPolygon& clicked = selection_.editRegion();
    if (!geo::hasMapPlace(data_.header))
        throw geo::Refusal("The grid has no place in map coordinates (no georeferenced header)");
    std::vector<geo::Point2> line;
    const int rows = data_.grid.matrix.rows();
    // Rows count down from the north and northings up from the south edge, hence rows - Y. With
    // 100 rows, dy = 2 and a northing of 5000, Y = 10 lies at 5000 + 90 * 2 = 5180. Y becomes a
    // double first, so the subtraction is not done in integers.
    for (const geo::CellPoint& p : clicked)
        line.push_back({data_.header.easting + p.X * data_.header.dx,
                        data_.header.northing + (rows - static_cast<double>(p.Y)) * data_.header.dy});
    // A closed polygon repeats its first corner; the line ends at the last one clicked.
    if (line.size() > 2 && clicked.front() == clicked.back()) line.pop_back();
    // Checked after the closing vertex was dropped, so the count is of the line's own vertices.
    if (line.size() < 2)
        throw geo::Refusal("Click the line on the picture first: a right click at each of its vertices");
    return line;
}

void DesignTools::showCrossSection() {
    runCommand(&window_, prompt_, "miCrossSection", [this] {
        if (!geo::acceptsEdits(data_.grid)) return;
        // A refusal in clickedLine leaves here, before any of the profile's members has changed.
        profileLine_ = clickedLine();
        // The grid's size is kept with the line so that followDataSet can tell when the line no
        // longer belongs to the grid.
        profileRows_ = data_.grid.matrix.rows();
        profileColumns_ = data_.grid.matrix.cols();
        // base_ is settled first: the choices are selected by it and the sampling reads its
        // reference from it. The dock is shown last, so a profile that could not be sampled does
        // not open it.
        base_ = documentBase();
        fillReferenceChoices();
        sampleProfile();
        dock_->show();
    });
}

// Tells whether the grid as saved can be had, and where. The pointer belongs to the document or
// the data set, so it is asked for anew at each use rather than kept. Available with a null grid
// means that the values as loaded are also the saved ones.
DesignTools::SavedGrid DesignTools::savedGrid() const {
    const geo::Document& document = difference_.document();
    // The order matters: a reference that is the saved grid comes first, then a current grid that
    // is itself as saved, and only then the cases without a matrix to point to.
    if (document.referenceIsSavedGrid()) return {true, &document.reference()->grid.matrix};
    if (document.isSaved()) return {true, &data_.grid.matrix};
    // No step of the history is as a file holds it (an import never saved).
    if (!document.savedIndex()) return {};
    // A comparison took the place of the grid as saved.
    if (document.reference()) return {};
    // Saved without edits, or not since the load: the values as loaded are the file's.
    return {true, nullptr};
}

// The base that matches the window's own comparison: the loaded values without a reference,
// otherwise the saved grid or the compared file.
DesignTools::ProfileBase DesignTools::documentBase() const {
    if (!difference_.referenceGrid()) return ProfileBase::loaded;
    return difference_.document().referenceIsSavedGrid() ? ProfileBase::saved : ProfileBase::compared;
}

// Rebuilds the list from what can be compared with now, and moves base_ away from a choice that is
// gone. The change of base_ must come before sampleProfile runs, so callers fill the list first.
void DesignTools::fillReferenceChoices() {
    const bool compared = difference_.referenceGrid() && !difference_.document().referenceIsSavedGrid();
    const bool saved = savedGrid().available;
    // A removed comparison or a saved grid no longer kept would leave base_ naming a reference
    // that does not exist.
    if ((base_ == ProfileBase::compared && !compared) || (base_ == ProfileBase::saved && !saved)) base_ = documentBase();
    // Clearing and filling change the box's index several times; its signals are held back until
    // the method ends.
    const QSignalBlocker quiet(referenceBox_);
    referenceBox_->clear();
    referenceBox_->addItem(QStringLiteral("The grid as loaded"), static_cast<int>(ProfileBase::loaded));
    referenceBox_->addItem(QStringLiteral("The grid as saved"), static_cast<int>(ProfileBase::saved));
    if (!saved) {
        // A combo box made without a model of its own has a QStandardItemModel, whose items can be
        // disabled singly. Item 1 is the saved grid by the order of the two additions above, so
        // that order must stay.
        auto* model = qobject_cast<QStandardItemModel*>(referenceBox_->model());
        QStandardItem* item = model->item(1);
        item->setEnabled(false);
        item->setToolTip(QStringLiteral("Not kept: a comparison with a file took its place, or the grid was never "
                                        "saved; save it to see it here"));
    }
    if (compared)
        referenceBox_->addItem(QStringLiteral("Compared: %1").arg(difference_.referenceName()),
                               static_cast<int>(ProfileBase::compared));
    referenceBox_->addItem(QStringLiteral("Compare with file..."), -1);
    // Looked up by data and not by position, as the compared entry is there only at times: row 2
    // is either that entry or "Compare with file...".
    referenceBox_->setCurrentIndex(referenceBox_->findData(static_cast<int>(base_)));
}

// The name for the chart's grey line and the readout, worded to stand before a depth.
QString DesignTools::baseName(ProfileBase base) const {
    switch (base) {
        case ProfileBase::saved: return QStringLiteral("as saved");
        case ProfileBase::compared: return difference_.referenceName();
        case ProfileBase::loaded: break;
    }
    return QStringLiteral("as loaded");
}

// Reads the depths along the stored line from the current grid and from the reference, and hands
// them to the chart. Errors pass to the caller: runCommand in the commands, the catch in
// followDataSet.
void DesignTools::sampleProfile() {
    if (profileLine_.empty()) return;
    // Null means that there is no second matrix and the values as loaded are the reference. That
    // holds for the loaded base and also for a saved grid equal to the loaded one, which savedGrid
    // reports with a null pointer.
    const geo::EditCellMatrix* against = nullptr;
    geo::ProfileReference kind = geo::ProfileReference::loaded;
    if (base_ == ProfileBase::saved) {
        against = savedGrid().grid;
    } else if (base_ == ProfileBase::compared && difference_.referenceGrid()) {
        against = &difference_.referenceGrid()->grid.matrix;
    }
    if (against) kind = geo::ProfileReference::grid;
    std::vector<geo::ProfileSample> samples =
        geo::sampleProfile(data_.grid.matrix, data_.header, profileLine_, geo::defaultProfileStep(data_.header),
                           against, 5'000'000, kind);
    chart_->setSamples(std::move(samples), true, baseName(base_));
    // The chart has forgotten its pointed sample, so the readout returns to the summary and the
    // mark on the picture goes.
    showReadout(std::nullopt);
}

// Brings the profile in line with a changed grid. A line whose grid is gone is dropped and the
// dock closed; otherwise the choices are renewed, and the samples too if the dock is visible.
void DesignTools::followDataSet(bool anotherDataSet) {
    if (profileLine_.empty()) return;
    // Another grid's cells, or none: the line was drawn on a grid that is gone.
    if (anotherDataSet || !geo::acceptsEdits(data_.grid) || !geo::hasMapPlace(data_.header) || data_.grid.matrix.rows() != profileRows_ ||
        data_.grid.matrix.cols() != profileColumns_) {
        // Cleared before hide(), whose visibility signal may lead back into this class: with no
        // line left, further calls return at the top.
        profileLine_.clear();
        chart_->setSamples({}, false, {});
        showReadout(std::nullopt);
        dock_->hide();
        return;
    }
    fillReferenceChoices();
    // Sampling for a hidden panel would be wasted at each edit. The constructor's visibility
    // connection calls this method again when the dock is shown.
    if (!dock_->isVisible()) return;
    // This follows a change of the data rather than a command of its own, so a failure is logged
    // and the profile emptied instead of being thrown into the caller's work.
    try {
        sampleProfile();
    } catch (const std::exception& e) {
        spdlog::warn("Profile not sampled anew: {}", e.what());
        profileLine_.clear();
        chart_->setSamples({}, false, {});
        showReadout(std::nullopt);
    }
}

// Writes the figures of one sample, or a summary when none is given, and sends the matching mark
// to the picture. An index beyond the samples is treated as none.
void DesignTools::showReadout(std::optional<std::size_t> sample) {
    const std::vector<geo::ProfileSample>& samples = chart_->samples();
    const geo::NumberFormat f = systemNumberFormat();
    if (!sample || *sample >= samples.size()) {
        readout_->setText(samples.empty() ? QString()
                                          : QStringLiteral("%1 samples over %2 m")
                                                .arg(samples.size())
                                                .arg(metres(samples.back().distance, f)));
        emit pointMarked(std::nullopt);
        return;
    }
    const geo::ProfileSample& s = samples[*sample];
    // NaN marks a sample without data and is shown in words.
    auto depth = [&](float v) { return v == v ? metres(v, f) + QStringLiteral(" m") : QStringLiteral("no data"); };
    // All six values go into one arg call, which fills the places in a single pass: a reference
    // name that itself contains "%1" is not taken for a place.
    readout_->setText(QStringLiteral("Distance %1 m: depth %2, %3 %4; x %5, y %6")
                          .arg(metres(s.distance, f), depth(s.depth), baseName(base_), depth(s.against),
                               text(geo::floatToText(s.x, f)), text(geo::floatToText(s.y, f))));
    // The same point on the picture: its map position in grid positions (row 0 north).
    const geo::RasterHeader& h = data_.header;
    const int rows = data_.grid.matrix.rows();
    // The reverse of the sum in clickedLine: with 100 rows, dy = 2 and a northing of 5000, y =
    // 5180 gives 100 - 180 / 2 = row 10. The result may be fractional, since samples also fall
    // between cell corners.
    emit pointMarked(geo::GridPosition{(s.x - h.easting) / h.dx, rows - (s.y - h.northing) / h.dy});
}

void DesignTools::exportProfile() {
    runCommand(&window_, prompt_, "btExportProfile", [this] {
        if (chart_->samples().empty()) return;
        FileDialogOptions dialog;
        dialog.caption = QStringLiteral("Export cross-section");
        dialog.filter = QStringLiteral("CSV files|*.csv");
        dialog.defaultSuffix = QStringLiteral("csv");
        const QString file = prompt_.saveFileName(&window_, dialog);
        if (file.isEmpty()) return;
        // The last column says what the reference is.
        const char* column = base_ == ProfileBase::saved    ? "as_saved"
                             : base_ == ProfileBase::loaded ? "as_loaded"
                                                            : "against";
        // The whole text is built before the file is opened, so an error in forming it does not
        // touch the disk.
        const std::string csv = geo::profileCsv(chart_->samples(), true, column);
        geo::AtomicFileWriter out(encodedName(file), csv.size() + 1);
        out.write(csv);
        out.commit();
    });
}

// Checks that the grid can carry a design in metres, asks for the design and the centreline,
// measures the volumes and then makes the cut.
void DesignTools::dredgeChannel() {
    runCommand(&window_, prompt_, "miDredgeChannel", [this] {
        if (!geo::acceptsEdits(data_.grid)) return;
        const int rows = data_.grid.matrix.rows();
        if (!geo::hasMapPlace(data_.header))
            throw geo::Refusal("The grid has no place in map coordinates (no georeferenced header): a channel is laid "
                               "out in metres on one");
        // An ellipsoid basis means cells in degrees, where a width or slope in metres cannot be
        // laid out directly.
        if (geo::cellAreasOf(data_.header, rows).basis == geo::CellAreas::Basis::ellipsoid)
            throw geo::Refusal("A channel is laid out in metres, and this grid's cells are degrees of longitude and "
                               "latitude: project it first");
        // The dialog works on a copy, so a cancelled one leaves the remembered answers as they
        // were. Its last argument says whether a clicked line is there to offer.
        ChannelRequest request = lastRequest_;
        if (!prompt_.askChannel(&window_, request, selection_.editRegion().size() >= 2)) return;
        // Kept as answered, also when refused below: the dialog opens again on the values.
        lastRequest_ = request;
        const std::vector<geo::Point2> line = centrelineOf(request);
        // An empty line means that the user cancelled the choice among several lines; it is no
        // error.
        if (line.empty()) return;
        const geo::DredgeChannel channel = geo::channelOnGrid(line, data_.header, data_.grid.matrix, request.design);
        // Measured before applyEdit, because the volumes are the material between the present grid
        // and the design; on the lowered grid that material would be gone.
        const geo::ChannelVolumes v = geo::channelVolumes(channel, data_.grid, request.sections);
        commands_.applyEdit(channel);
        showChannelVolumes(v, geo::channelLength(channel));
    });
}

// Gives the line by the source that the request names. Missing input throws, while an empty result
// means that the choice was cancelled.
std::vector<geo::Point2> DesignTools::centrelineOf(const ChannelRequest& request) {
    const geo::NumberFormat f = systemNumberFormat();
    switch (request.centreline) {
        case ChannelRequest::Centreline::drawn:
            return clickedLine();
        case ChannelRequest::Centreline::typed:
            if (request.typed.trimmed().isEmpty())
                throw geo::Refusal("Type the centreline's vertices in map coordinates: X,Y;X,Y;...");
            return geo::parseMapLine(request.typed.toStdString(), f);
        case ChannelRequest::Centreline::file:
            // The file case goes on below the switch.
            break;
    }
    if (request.file.trimmed().isEmpty()) throw geo::Refusal("Choose the file that holds the centreline");
    const std::string path = encodedName(request.file);
    const std::vector<std::string> lines = geo::linesOfFile(path);
    if (lines.empty()) throw geo::Refusal("The file \"" + path + "\" holds no line");
    std::string feature;
    if (lines.size() > 1) {
        QStringList items;
        for (const std::string& l : lines) items << text(l);
        const int chosen =
            prompt_.chooseItem(&window_, QStringLiteral("The file holds several lines: which is the centreline?"), items);
        if (chosen < 0) return {};
        // Features count from 1, list entries from 0, as in openRegion.
        feature = std::to_string(chosen + 1);
    }
    spdlog::info("Centreline from {} {}", path, feature);
    return geo::lineFromFile(path, feature, data_, f);
}

void DesignTools::showChannelVolumes(const geo::ChannelVolumes& v, double length) {
    // The raw figures are kept beside the table for the CSV, which then does not depend on the
    // rounding and number format of the text shown.
    lastVolumes_ = v;
    lastLength_ = length;
    const geo::NumberFormat f = systemNumberFormat();
    // Volumes by average end areas need cross-sections; without them these figures are left out of
    // the summary and blank in the total rather than shown as 0.
    const bool sections = !v.sections.empty();
    volumesSummary_->setText(
        QStringLiteral("Channel along %1 m of centreline\n").arg(metres(length, f)) +
        QStringLiteral("Above the design depth: %1 m\u00b3").arg(amount(v.aboveDesign, f)) +
        (sections ? QStringLiteral(" (by average end areas %1 m\u00b3)").arg(amount(v.aboveDesignByEndAreas, f))
                  : QString()) +
        QStringLiteral("\nWithin the overdepth: %1 m\u00b3").arg(amount(v.withinOverdepth, f)) +
        (sections ? QStringLiteral(" (by average end areas %1 m\u00b3)").arg(amount(v.withinOverdepthByEndAreas, f))
                  : QString()) +
        QStringLiteral("\nCells: %1 lowered, %2 left untouched in the bottom width, %3 without data")
            .arg(count(v.cellsLowered, f), count(v.cellsUntouched, f), count(v.cellsWithoutData, f)));
    const int n = static_cast<int>(v.sections.size());
    // One row for each section and a last one, row n, for the total. Without sections the table
    // holds the total alone.
    volumesTable_->setRowCount(n + 1);
    QStringList rowNames;
    auto put = [&](int row, int column, const QString& value) {
        auto* item = new QTableWidgetItem(value);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The table takes ownership of the item and deletes the one it replaces, so showing a
        // second channel does not leak the first one's items.
        volumesTable_->setItem(row, column, item);
    };
    for (int k = 0; k < n; ++k) {
        const geo::ChannelVolumes::Section& s = v.sections[static_cast<std::size_t>(k)];
        rowNames << QString::number(k + 1);
        put(k, 0, metres(s.from, f));
        put(k, 1, metres(s.to, f));
        put(k, 2, amount(s.aboveDesign, f));
        put(k, 3, amount(s.aboveDesignByEndAreas, f));
        put(k, 4, amount(s.withinOverdepth, f));
        put(k, 5, amount(s.withinOverdepthByEndAreas, f));
    }
    rowNames << QStringLiteral("Total");
    // The total spans the whole centreline, from 0 to its length.
    put(n, 0, metres(0, f));
    put(n, 1, metres(length, f));
    put(n, 2, amount(v.aboveDesign, f));
    put(n, 3, sections ? amount(v.aboveDesignByEndAreas, f) : QString());
    put(n, 4, amount(v.withinOverdepth, f));
    put(n, 5, sections ? amount(v.withinOverdepthByEndAreas, f) : QString());
    // The names need their rows to exist, so setRowCount comes first. channelTableText reads a
    // name for each row without testing for null, so there must be as many names as rows.
    volumesTable_->setVerticalHeaderLabels(rowNames);
    volumesDock_->show();
    // Docks may lie in tabs over one another; raise brings this one to the front.
    volumesDock_->raise();
}

// The table as text with tabs between cells, which spreadsheets split into columns. Three sections
// give five lines: the heading, the sections and the total. The numbers are those shown, in the
// system's format.
QString DesignTools::channelTableText() const {
    QStringList lines;
    QStringList heading{QStringLiteral("Section")};
    for (int c = 0; c < volumesTable_->columnCount(); ++c) heading << volumesTable_->horizontalHeaderItem(c)->text();
    lines << heading.join(QLatin1Char('\t'));
    for (int r = 0; r < volumesTable_->rowCount(); ++r) {
        QStringList cells{volumesTable_->verticalHeaderItem(r)->text()};
        for (int c = 0; c < volumesTable_->columnCount(); ++c) {
            const QTableWidgetItem* item = volumesTable_->item(r, c);
            // A cell without an item gives an empty field, so the columns after it keep their
            // places.
            cells << (item ? item->text() : QString());
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void DesignTools::saveChannelVolumes() {
    runCommand(&window_, prompt_, "btSaveChannelVolumes", [this] {
        // No rows means that no channel has been measured yet; after one there is at least the
        // total.
        if (volumesTable_->rowCount() == 0) return;
        FileDialogOptions dialog;
        dialog.caption = QStringLiteral("Save channel volumes");
        dialog.filter = QStringLiteral("CSV files|*.csv");
        dialog.defaultSuffix = QStringLiteral("csv");
        const QString file = prompt_.saveFileName(&window_, dialog);
        if (file.isEmpty()) return;
        const std::string csv = geo::channelVolumesCsv(lastVolumes_, lastLength_);
        geo::AtomicFileWriter out(encodedName(file), csv.size() + 1);
        out.write(csv);
        out.commit();
    });
}

// Asks for the survey file, then for the options in one line of text, checks these fully, reads
// the survey onto the grid's cells and applies the patch. Nothing in the grid changes before
// applyEdit.
void DesignTools::patchInSurvey() {
    runCommand(&window_, prompt_, "miPatchInSurvey", [this] {
        if (!geo::acceptsEdits(data_.grid)) return;
        FileDialogOptions dialog;
        dialog.caption = QStringLiteral("Patch in survey");
        dialog.filter = gridOpenFilter();
        dialog.checkBoxText = QStringLiteral("The file holds depths");
        dialog.checkBoxName = QStringLiteral("cbSurveyHoldsDepths");
        dialog.checkBoxChecked = surveyHoldsDepths_;
        const QString file = prompt_.openFileName(&window_, dialog);
        if (file.isEmpty()) return;
        // Remembered for the next dialog once a file is chosen; a cancelled dialog does not change
        // it.
        surveyHoldsDepths_ = dialog.checkBoxChecked;
        const QString typed = prompt_.askText(
            &window_,
            QStringLiteral("Patch in survey: resampling (nearest, bilinear, cubic or average); blend (none, feather "
                           "or remove-restore); blend width in cells; depth limits SHALLOW:DEEP in metres (empty: "
                           "all depths), separated by \";\""),
            lastPatch_);
        if (typed.trimmed().isEmpty()) return;
        const geo::NumberFormat f = systemNumberFormat();
        // For example "bilinear;feather;5;2:20" gives bilinear resampling, a feathered edge 5
        // cells wide, and depths from 2 to 20 m. Two parts are the least, as width and limits may
        // be left out.
        const QStringList parts = typed.split(QLatin1Char(';'));
        if (parts.size() < 2 || parts.size() > 4)
            throw geo::Refusal("The patch needs: resampling; blend[; width[; SHALLOW:DEEP]]");
        geo::PatchOptions options;
        const std::string resampling = parts[0].trimmed().toStdString(), blend = parts[1].trimmed().toStdString();
        const std::optional<geo::PatchResampling> method = geo::resamplingOfName(resampling);
        if (!method) throw geo::Refusal("Resampling is nearest, bilinear, cubic or average, not '" + resampling + "'");
        options.resampling = *method;
        const std::optional<geo::PatchBlend> how = geo::blendOfName(blend);
        if (!how) throw geo::Refusal("The blend is none, feather or remove-restore, not '" + blend + "'");
        options.blend = *how;
        // A blend needs a width, so leaving it out is refused here: an empty text does not convert
        // to a number. Without a blend the third part is not looked at, though it must still hold
        // its place before the limits.
        if (*how != geo::PatchBlend::none) {
            const std::string width = parts.size() > 2 ? parts[2].trimmed().toStdString() : std::string();
            bool ok = false;
            options.blendWidth = QString::fromStdString(width).toInt(&ok);
            if (!ok || options.blendWidth < 1 || options.blendWidth > 100000)
                throw geo::Refusal("The blend's width is a whole number of cells from 1 to 100000, not '" + width + "'");
        }
        if (parts.size() > 3 && !parts[3].trimmed().isEmpty()) {
            const QStringList limits = parts[3].split(QLatin1Char(':'));
            // The colon is required even with one limit: ":20" splits into an empty part and "20",
            // meaning no shallow limit and 20 m as the deepest, while "20" alone is one part and
            // refused.
            if (limits.size() != 2) throw geo::Refusal("Depth limits are SHALLOW:DEEP, either left out, not '" +
                                                       parts[3].trimmed().toStdString() + "'");
            auto depth = [&](const QString& t) -> std::optional<double> {
                const std::string d = t.trimmed().toStdString();
                if (d.empty()) return std::nullopt;
                // Tested before the conversion so that the refusal can quote the text as typed.
                // Both use the system's number format.
                if (!geo::isNumeric(d, f)) throw geo::Refusal("A depth limit is a number of metres, not '" + d + "'");
                return geo::textToFloat(d, f);
            };
            options.shallowest = depth(limits[0]);
            options.deepest = depth(limits[1]);
        }
        options.surveysHoldDepths = surveyHoldsDepths_;

        geo::PatchSurveys patch;
        patch.options = options;
        const geo::CellPolygon& region = selection_.editRegion();
        // Fewer than three vertices enclose no area, so a line clicked for a section does not
        // limit the patch; the whole grid is then the region.
        patch.region = region.size() >= 3 ? region : geo::wholeGridRegion(data_.grid.matrix);
        const std::string path = encodedName(file);
        {
            // The window is disabled for the reading only. The block ends before the edit and the
            // closing message, and an exception on the way also enables the window again.
            DisabledInScope disabled(&window_);
            QtProgress reading(widgets_.progressBar, nullptr, fileLook());
            PromptMessages messages(prompt_, &window_);
            geo::RasterChoice choice;
            choice.fileHoldsDepths = surveyHoldsDepths_;
            spdlog::info("Patching in {}", path);
            patch.surveys.push_back(geo::surveyOnGrid(path, options.surveyLimits, choice, f, data_, *method, reading,
                                                      messages));
        }
        // Remembered once the text was accepted and the survey read, so the next prompt starts
        // from options that worked.
        lastPatch_ = typed;
        // Shared with the patch, so that the figures gathered while it is applied can still be
        // read here afterwards.
        const auto report = std::make_shared<geo::PatchReport>();
        patch.report = report;
        // The difference picture and the volumes show what the patch changed.
        difference_.setReference(data_, QStringLiteral("the grid before the patch"));
        commands_.applyEdit(patch);
        // One survey was added above, so its report is the first. at() throws if the report holds
        // none, and runCommand then deals with it.
        const geo::PatchReport::Survey& s = report->surveys.at(0);
        prompt_.information(
            &window_, QStringLiteral("Patched in %1: %2 cells laid, %3 blended\nLargest step across its edge: %4 m "
                                     "before blending, %5 m after")
                          .arg(QFileInfo(file).fileName(), count(s.cellsLaid, f), count(s.cellsBlended, f),
                               metres(s.largestStepBefore, f), metres(s.largestStepAfter, f)));
    });
}

}  // namespace geoui
