#include "depthPicture.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>

#include <algorithm>
#include <cmath>
#include <new>

#include "cellShape.h"
#include "cursorReadout.h"
#include "dataSet.h"
#include "dataSetFiles.h"
#include "depthImage.h"
#include "depthViews.h"
#include "differenceView.h"
#include "mainWindowWidgets.h"
#include "numberFormat.h"
#include "qtProgress.h"
#include "splashWindow.h"
#include "viewNavigator.h"
#include "viewPicture.h"

namespace geoui {

namespace {

const QColor kYellow(255, 255, 0);
// How long the view stays still before the colours of the cells in view and the isobaths
// follow it.
constexpr int kViewRestMilliseconds = 120;
const QColor kOrange(255, 165, 0);

QString q(const std::string& s) { return QString::fromStdString(s); }

// The read-out line's parts without the spaces that separate them on the line.
QString trimmed(const std::string& s) { return q(s).trimmed(); }

// The view rectangle along the edges of a range of cells.
QRectF cellFrame(const geo::PictureMapping& map, const geo::CellRange& range) {
    const QPointF from(map.columnEdge(range.firstColumn), map.rowEdge(range.firstRow));
    const QPointF to(map.columnEdge(range.lastColumn + 1), map.rowEdge(range.lastRow + 1));
    return QRectF(from, to).normalized();
}

void drawVertexMarks(QPainter& painter, const QPolygonF& points, int markSize) {
    if (markSize <= 0) return;
    // Flat ends: each stroke stops short of its end pixel.
    painter.setPen(QPen(kOrange, 2, Qt::SolidLine, Qt::FlatCap));
    for (const QPointF& p : points) {
        painter.drawLine(QPointF(p.x() - markSize, p.y()), QPointF(p.x() + markSize, p.y()));
        painter.drawLine(QPointF(p.x(), p.y() - markSize), QPointF(p.x(), p.y() + markSize));
    }
}

}  // namespace

DepthPicturePresenter::DepthPicturePresenter(const MainWindowWidgets& widgets, const geo::DataSet& data,
                                             const SelectionController& selection, ViewNavigator& navigator,
                                             QObject* parent)
    : QObject(parent), widgets_(widgets), data_(data), selection_(selection), navigator_(navigator) {
    widgets_.overlay->onPaint = [this](QPainter& p) { paintOverlay(p); };
    widgets_.depthImage->onFrameDrawn = [this](QImage& frame) { paintEditRegion(frame); };
    connect(widgets_.pictureColumn, &PictureColumn::laidOut, this, [this] {
        // The scale stretches with the column.
        if ((scaleRange_ || differenceLimit_) && widgets_.depthScale->scale().width() != widgets_.depthScale->width())
            showScale();
    });
    // A pointer that left the picture describes nothing any more.
    connect(widgets_.overlay, &PictureOverlay::pointerLeft, this, [this] {
        pointer_.reset();
        clearReadout();
    });
    viewRests_.setSingleShot(true);
    viewRests_.setInterval(kViewRestMilliseconds);
    connect(&navigator_, &ViewNavigator::viewChanged, this, [this] {
        viewMoving_ = true;
        viewRests_.start();
    });
    connect(&viewRests_, &QTimer::timeout, this, [this] {
        viewMoving_ = false;
        followView();
        widgets_.overlay->update();
    });
}

DepthPicturePresenter::~DepthPicturePresenter() {
    widgets_.overlay->onPaint = nullptr;
    widgets_.depthImage->onFrameDrawn = nullptr;
    for (QLabel* l : scaleLabels_) delete l;
    delete scaleCaption_;
}

geo::PictureMapping DepthPicturePresenter::mapping() const { return navigator_.mapping(); }

void DepthPicturePresenter::setFirstImageSplash(SplashWindow* splash) { splash_ = splash; }

void DepthPicturePresenter::releaseSplash() {
    if (!splash_) return;
    splash_->hide();
    delete splash_.data();
    splash_ = nullptr;
    // The overlay waits for the splash to go, also when the first picture failed.
    widgets_.overlay->show();
}

void DepthPicturePresenter::redraw(std::optional<RegionStyle> region) {
    const QImage picture = colour();
    isobaths_.gridChanged();
    releaseSplash();
    if (region) regionStyle_ = *region;
    showPicture(picture);
    emit redrawn();
}

void DepthPicturePresenter::showRegion(std::optional<RegionStyle> style) {
    if (style) regionStyle_ = *style;
    widgets_.depthImage->invalidatePicture();
    emit regionShown();
}

void DepthPicturePresenter::setShading(bool on, const geo::ReliefShading& shading) {
    shaded_ = on;
    shading_ = shading;
}

geo::RowFinisher DepthPicturePresenter::reliefFinisher() const {
    if (!shaded_) return {};
    const geo::DataSet& data = data_;
    const geo::ReliefShading shading = shading_;
    // The relief is blended into each block of rows as soon as it is coloured.
    return [&data, shading](int from, int to, std::uint32_t* pixels) {
        geo::shadeReliefRows(data.grid.matrix, data.header.dx, data.header.dy, shading, pixels, from, to);
    };
}

geo::CellRange DepthPicturePresenter::cellsInView() const {
    const geo::PictureMapping map = mapping();
    const QSize view = widgets_.depthImage->size();
    if (map.isEmpty() || view.isEmpty()) return {0, -1, 0, -1};
    const geo::CellRange all{0, map.columns() - 1, 0, map.rows() - 1};
    return {std::clamp(map.columnAt(0), all.firstColumn, all.lastColumn),
            std::clamp(map.columnAt(view.width() - 1), all.firstColumn, all.lastColumn),
            std::clamp(map.rowAt(0), all.firstRow, all.lastRow),
            std::clamp(map.rowAt(view.height() - 1), all.firstRow, all.lastRow)};
}

QImage DepthPicturePresenter::colour() {
    std::optional<QtProgress> splashProgress;
    if (splash_) {
        splash_->setStep(QStringLiteral("Generating image"));
        splash_->progressBar()->show();
        splash_->raise();
        splashProgress.emplace(splash_->progressBar());
        // Events run while the first picture is coloured; commands must not replace or
        // edit the grid under it, so the user's input waits until it is done.
        splashProgress->setExcludeUserInput(true);
    }
    QImage picture;
    const geo::EditCellMatrix& grid = data_.grid.matrix;
    const geo::PixelAllocator allocate = [this, &picture](int width, int height) {
        return pictureMemoryFor(picture, width, height);
    };
    const geo::RowFinisher shade = reliefFinisher();
    if (difference_ && difference_->isOn()) {
        const geo::DifferenceRenderResult result = difference_->render(allocate, shade);
        if (result.outcome == geo::RenderOutcome::drawn) {
            differenceLimit_ = result.limit;
            showScale();
        }
        return picture;
    }
    // The range that follows the view spans the cells in view of a grid of the same size.
    std::optional<geo::ValueSpan> inView;
    const geo::PictureMapping map = mapping();
    if (scheme_.range.kind == geo::ColourRangeKind::view && map.rows() == grid.rows() && map.columns() == grid.cols())
        inView = geo::cellRangeSpan(grid, cellsInView());
    geo::ValueSpan span;
    const geo::RenderResult result = geo::renderDepthImage(
        grid, scheme_, allocate, splashProgress ? static_cast<geo::Progress&>(*splashProgress) : geo::noProgress(), 0,
        shade, &span, inView ? &*inView : nullptr);
    if (result.outcome == geo::RenderOutcome::drawn) {
        span_ = span;
        colouredFrom_ = 0;
        colouredTo_ = grid.rows();
        scaleRange_ = span;
        differenceLimit_.reset();
        showScale();
    }
    return picture;
}

void DepthPicturePresenter::followView() {
    if (scheme_.range.kind != geo::ColourRangeKind::view || !scaleRange_ || (difference_ && difference_->isOn()))
        return;
    const geo::EditCellMatrix& grid = data_.grid.matrix;
    const QImage& cells = widgets_.depthImage->bitmap();
    if (cells.isNull() || cells.width() != grid.cols() || cells.height() != grid.rows()) return;
    const geo::CellRange view = cellsInView();
    if (view.firstRow > view.lastRow) return;
    const geo::ValueSpan span = geo::cellRangeSpan(grid, view);
    if (std::isnan(span.minimum)) return;
    const bool sameSpan = span == span_;
    if (sameSpan && view.firstRow >= colouredFrom_ && view.lastRow < colouredTo_) return;
    // The rows in view only: a view of a big grid shows few of its rows, and the rest are
    // coloured anew when they come into view. The picture's memory is written in place
    // (the view holds the one copy), so no copy of a big picture is made.
    auto* pixels = const_cast<std::uint32_t*>(reinterpret_cast<const std::uint32_t*>(cells.constBits()));
    geo::colourPictureRows(grid, geo::ColourMap(scheme_, span), pixels, view.firstRow, view.lastRow + 1, 0,
                           reliefFinisher());
    if (sameSpan) {
        colouredFrom_ = std::min(colouredFrom_, view.firstRow);
        colouredTo_ = std::max(colouredTo_, view.lastRow + 1);
    } else {
        colouredFrom_ = view.firstRow;
        colouredTo_ = view.lastRow + 1;
    }
    span_ = span;
    scaleRange_ = span;
    widgets_.depthImage->invalidatePicture();
    showScale();
}

std::uint32_t* DepthPicturePresenter::pictureMemoryFor(QImage& picture, int width, int height) {
    // The new picture goes into the last one's memory when it fits: a big picture's fresh
    // memory costs more to touch than to colour.
    widgets_.depthImage->releaseBitmap();
    picture = std::move(pictureMemory_);
    if (picture.size() != QSize(width, height) || !picture.isDetached()) picture = newCellPicture(width, height);
    if (picture.isNull()) throw std::bad_alloc();
    auto* pixels = reinterpret_cast<std::uint32_t*>(picture.bits());
    pictureMemory_ = picture;  // shared from here on: no copy is made of what is drawn
    return pixels;
}

void DepthPicturePresenter::showPicture(const QImage& picture) {
    if (picture.width() > 0 && picture.height() > 0) {
        widgets_.depthImage->clearPicture();
        const double aspect = geo::cellAspect(data_);
        navigator_.setCellAspect(aspect);
        widgets_.pictureColumn->setPictureSize(picture.size(), aspect);
        widgets_.depthImage->setBitmap(picture);
    }
    widgets_.overlay->setGeometry(widgets_.depthImage->geometry());
}

void DepthPicturePresenter::clearPicture() { widgets_.depthImage->clearPicture(); }

void DepthPicturePresenter::showScale() {
    DepthScaleView* view = widgets_.depthScale;
    const geo::DepthScale scale =
        differenceLimit_
            ? geo::renderDifferenceScale(*differenceLimit_, view->width(), view->height(), systemNumberFormat())
            : geo::renderDepthScale(scheme_, *scaleRange_, view->width(), view->height(), systemNumberFormat());
    const QImage scalePicture(reinterpret_cast<const uchar*>(scale.pixels.data()), scale.width, scale.height,
                              static_cast<qsizetype>(scale.width) * 4, QImage::Format_RGBA8888);
    view->setScale(scalePicture.copy());
    for (QLabel* l : scaleLabels_) delete l;
    scaleLabels_.clear();
    const QPoint origin = view->geometry().topLeft();
    for (const geo::ScaleLabel& s : scale.labels) {
        auto* label = new QLabel(q(s.text), widgets_.scalePanel);
        label->setObjectName(QStringLiteral("depthLabel%1").arg(scaleLabels_.size()));
        label->move(origin.x() + s.x, origin.y() + scale.height + 10);
        label->adjustSize();
        label->show();
        scaleLabels_.push_back(label);
    }
    // The difference's labels carry no sign: a caption says which side is which.
    delete scaleCaption_;
    scaleCaption_ = nullptr;
    if (differenceLimit_ && !scaleLabels_.empty()) {
        scaleCaption_ = new QLabel(QStringLiteral("Blue: deeper (cut), white: unchanged, red: shallower (fill)"),
                                   widgets_.scalePanel);
        scaleCaption_->setObjectName(QStringLiteral("lbDifferenceScale"));
        scaleCaption_->setWordWrap(true);
        scaleCaption_->setFixedWidth(std::max(scale.width, 100));
        scaleCaption_->move(origin.x(), scaleLabels_.front()->geometry().bottom() + 4);
        scaleCaption_->adjustSize();
        scaleCaption_->show();
    }
}

void DepthPicturePresenter::raiseOverlay() {
    widgets_.overlay->raise();
    widgets_.overlay->update();
}

void DepthPicturePresenter::updateOverlay() { widgets_.overlay->update(); }

void DepthPicturePresenter::setIsobaths(bool on, const geo::ContourLevels& levels) {
    isobathsOn_ = on;
    isobaths_.setLevels(levels);
    widgets_.overlay->update();
}

void DepthPicturePresenter::paintOverlay(QPainter& painter) const {
    if (data_.grid.matrix.rows() == 0) return;
    const geo::PictureMapping map = mapping();
    if (map.isEmpty()) return;
    if (isobathsOn_) isobaths_.paint(painter, map, widgets_.overlay->size(), data_.grid.matrix, viewMoving_);
    painter.setPen(QPen(kYellow, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(cellFrame(map, selection_.exportRange()));
    if (const std::optional<geo::CellRange> band = selection_.rubberBand()) {
        painter.setPen(QPen(kOrange, 1, Qt::DashLine));
        painter.drawRect(cellFrame(map, *band));
    }
    if (marked_) {
        // A white ring with a dark rim: seen on every colour of the ramp and the relief.
        const QPointF at(map.viewX(marked_->column), map.viewY(marked_->row));
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(QColor(0, 0, 0), 4));
        painter.drawEllipse(at, 6.0, 6.0);
        painter.setPen(QPen(QColor(255, 255, 255), 2));
        painter.drawEllipse(at, 6.0, 6.0);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
}

void DepthPicturePresenter::setMarkedPoint(std::optional<geo::GridPosition> at) {
    const bool same = marked_.has_value() == at.has_value() &&
                      (!at || (marked_->column == at->column && marked_->row == at->row));
    if (same) return;
    marked_ = at;
    widgets_.overlay->update();
}

void DepthPicturePresenter::paintEditRegion(QImage& frame) {
    const geo::CellPolygon& region = selection_.editRegion();
    const geo::EditCellMatrix& grid = data_.grid.matrix;
    if (region.empty() || grid.rows() == 0) return;
    const geo::PictureMapping map = mapping();
    if (map.isEmpty()) return;
    if (regionCells_.region != region || regionCells_.rows != grid.rows() || regionCells_.columns != grid.cols())
        regionCells_ = {region, grid.rows(), grid.cols(),
                        geo::EditableGrid::insideRuns(region, grid.rows(), grid.cols())};

    // The cells the edits take, along the edges the picture shows them by: hatched once
    // the region is closed, framed always (thinly while it is being clicked).
    const qreal dpr = frame.devicePixelRatio();
    geo::RegionPaint paint;
    paint.colour = kOrange.rgb() | 0xFF000000u;
    paint.hatch = regionStyle_.fill;
    paint.borderWidth = qMax(1, qRound((regionStyle_.markSize > 0 ? 1 : 2) * dpr));
    geo::paintRegionCells(
        regionCells_.runs, map.scaled(dpr),
        {reinterpret_cast<std::uint32_t*>(frame.bits()), frame.width(), frame.height(), frame.bytesPerLine() / 4}, 0, 0,
        paint);

    // The vertices as clicked, through the cell corners they name.
    QPolygonF points;
    points.reserve(static_cast<qsizetype>(region.size()));
    for (const geo::CellPoint& p : region) points.append(QPointF(map.viewX(p.X), map.viewY(p.Y)));
    QPainter painter(&frame);
    painter.setPen(QPen(kOrange, 1, Qt::DotLine));
    painter.drawPolyline(points);
    drawVertexMarks(painter, points, regionStyle_.markSize);
}

void DepthPicturePresenter::showReadout(QPoint at) {
    pointer_ = at;
    const std::optional<geo::CellIndex> cell = mapping().cellAt(at.x(), at.y());
    const MainWindowWidgets& ui = widgets_;
    if (!cell) {
        // Beyond the grid no line describes a cell: one left from before would describe a
        // cell that is not under the pointer.
        clearReadout();
        return;
    }
    if (data_.header.crs != latLongSystem_) {
        latLongSystem_ = data_.header.crs;
        toLatLong_ = geo::latLongOfSystem(data_.header.crs);
    }
    const geo::CursorReadout readout = geo::cursorReadout(*cell, data_.grid.matrix, data_.header,
                                                          locationChoice_ ? *locationChoice_ : data_.location,
                                                          systemNumberFormat(), toLatLong_);
    ui.readoutLabel->setText(q(readout.line()));
    ui.statusCell->setText(QStringLiteral("Column %1, row %2").arg(cell->column).arg(cell->row));
    ui.statusPosition->setText(trimmed(readout.position));
    ui.statusLatLong->setText(trimmed(readout.geographic));
    ui.statusDepth->setText(q(readout.depth));
}

bool DepthPicturePresenter::pointerOverPicture() const {
    // A resize can leave the last position outside the picture, where no pointer is.
    return pointer_ && widgets_.overlay->isVisible() && widgets_.overlay->rect().contains(*pointer_);
}

void DepthPicturePresenter::refreshReadout() {
    if (pointerOverPicture() && mapping().cellAt(pointer_->x(), pointer_->y()))
        showReadout(*pointer_);
    else
        clearReadout();
}

void DepthPicturePresenter::followPointer() {
    if (pointerOverPicture())
        showReadout(*pointer_);
    else if (pointer_)
        clearReadout();
}

void DepthPicturePresenter::clearReadout() {
    const MainWindowWidgets& ui = widgets_;
    ui.readoutLabel->setText(QStringLiteral(" "));
    for (QLabel* l : {ui.statusCell, ui.statusPosition, ui.statusLatLong, ui.statusDepth}) l->clear();
}

void DepthPicturePresenter::showZoom(const QString& text) { widgets_.statusZoom->setText(text); }

void DepthPicturePresenter::preparePictureMemory() {
    const QSize size(data_.grid.matrix.cols(), data_.grid.matrix.rows());
    if (size.isEmpty() || pictureMemory_.size() == size) return;
    pictureMemory_ = newCellPicture(size.width(), size.height());
    if (!pictureMemory_.isNull()) pictureMemory_.fill(0u);
}

}  // namespace geoui
