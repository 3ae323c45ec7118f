#include "depthPicture.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>

#include <new>

#include "cursorReadout.h"
#include "dataSetFiles.h"
#include "depthImage.h"
#include "depthViews.h"
#include "editableGrid.h"
#include "mainWindowWidgets.h"
#include "numberFormat.h"
#include "qtProgress.h"
#include "splashWindow.h"

namespace geoui {

namespace {

const QColor kYellow(255, 255, 0);
const QColor kOrange(255, 165, 0);

void drawVertexMarks(QPainter& painter, const QPolygon& points, int markSize) {
    if (markSize <= 0) return;
    // Flat ends: each stroke stops short of its end pixel.
    painter.setPen(QPen(kOrange, 2, Qt::SolidLine, Qt::FlatCap));
    for (const QPoint& p : points) {
        painter.drawLine(QPoint(p.x() - markSize, p.y()), QPoint(p.x() + markSize, p.y()));
        painter.drawLine(QPoint(p.x(), p.y() - markSize), QPoint(p.x(), p.y() + markSize));
    }
}

}  // namespace

DepthPicturePresenter::DepthPicturePresenter(const MainWindowWidgets& widgets, const geo::EditableGrid& grid,
                                             const SelectionController& selection, QObject* parent)
    : QObject(parent), widgets_(widgets), grid_(grid), selection_(selection) {
    widgets_.overlay->onPaint = [this](QPainter& p) { paintOverlay(p); };
    connect(widgets_.depthImage, &DepthImageView::pictureStretched, this, [this] { paintEditRegion(); });
}

DepthPicturePresenter::~DepthPicturePresenter() {
    widgets_.overlay->onPaint = nullptr;
    for (QLabel* l : scaleLabels_) delete l;
}

geo::PictureMapping DepthPicturePresenter::mapping() const {
    const QSize view = viewSize();
    return geo::PictureMapping(view.width(), view.height(), grid_.matrix.rows(), grid_.matrix.cols());
}

QSize DepthPicturePresenter::viewSize() const { return widgets_.depthImage->size(); }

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
    releaseSplash();
    showPicture(picture);
    if (region) {
        drawnRegion_ = DrawnRegion{selection_.editRegion(), *region};
        paintEditRegion();
    }
}

QImage DepthPicturePresenter::colour() {
    drawnRegion_.reset();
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
    const geo::RenderResult result = geo::renderDepthImage(
        grid_.matrix, geo::DepthColours{},
        [this, &picture](int width, int height) {
            // The new picture goes into the last one's memory when it fits: a big picture's
            // fresh memory costs more to touch than to colour.
            widgets_.depthImage->releaseBitmap();
            picture = std::move(pictureMemory_);
            if (picture.size() != QSize(width, height) || !picture.isDetached())
                picture = newCellPicture(width, height);
            if (picture.isNull()) throw std::bad_alloc();
            auto* pixels = reinterpret_cast<std::uint32_t*>(picture.bits());
            pictureMemory_ = picture;  // shared from here on: no copy is made of what is drawn
            return pixels;
        },
        splashProgress ? static_cast<geo::Progress&>(*splashProgress) : geo::noProgress());
    if (result.outcome == geo::RenderOutcome::drawn) showScale(result.maximum, result.minimum);
    return picture;
}

void DepthPicturePresenter::showPicture(const QImage& picture) {
    if (picture.width() > 0 && picture.height() > 0) {
        widgets_.depthImage->clearPicture();
        widgets_.pictureColumn->setPictureSize(picture.size());
        widgets_.depthImage->setBitmap(picture);
    }
    widgets_.overlay->setGeometry(widgets_.depthImage->geometry());
}

void DepthPicturePresenter::clearPicture() { widgets_.depthImage->clearPicture(); }

void DepthPicturePresenter::showScale(float maximum, float minimum) {
    DepthScaleView* view = widgets_.depthScale;
    const geo::DepthScale scale =
        geo::renderDepthScale(maximum, minimum, view->width(), view->height(), geo::DepthColours{});
    const QImage scalePicture(reinterpret_cast<const uchar*>(scale.pixels.data()), scale.width, scale.height,
                              static_cast<qsizetype>(scale.width) * 4, QImage::Format_RGBA8888);
    view->setScale(scalePicture.copy());
    for (QLabel* l : scaleLabels_) delete l;
    scaleLabels_.clear();
    const QPoint origin = view->geometry().topLeft();
    for (const geo::ScaleLabel& s : scale.labels) {
        auto* label = new QLabel(QString::fromStdString(s.text), widgets_.scalePanel);
        label->setObjectName(QStringLiteral("depthLabel%1").arg(scaleLabels_.size()));
        label->move(origin.x() + s.x, origin.y() + scale.height + 10);
        label->adjustSize();
        label->show();
        scaleLabels_.push_back(label);
    }
}

void DepthPicturePresenter::raiseOverlay() {
    widgets_.overlay->raise();
    widgets_.overlay->update();
}

void DepthPicturePresenter::updateOverlay() { widgets_.overlay->update(); }

void DepthPicturePresenter::paintOverlay(QPainter& painter) const {
    if (grid_.matrix.rows() == 0) return;
    const geo::PictureMapping map = mapping();
    const geo::CellRange& range = selection_.exportRange();
    const QPointF from(map.columnEdge(range.firstColumn, false), map.rowEdge(range.firstRow, false));
    const QPointF to(map.columnEdge(range.lastColumn, true), map.rowEdge(range.lastRow, true));
    painter.setPen(QPen(kYellow, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(from, to).normalized());
    if (const std::optional<QRectF> band = selection_.rubberBand()) {
        painter.setPen(QPen(kOrange, 1, Qt::DashLine));
        painter.drawRect(*band);
    }
}

void DepthPicturePresenter::paintEditRegion() {
    if (!drawnRegion_) return;
    QImage& picture = widgets_.depthImage->picture();
    if (picture.isNull()) return;
    const QPolygon& polygon = drawnRegion_->points;
    QPainter painter(&picture);
    painter.setPen(QPen(kOrange, 1, Qt::DotLine));
    painter.drawPolyline(polygon);
    drawVertexMarks(painter, polygon, drawnRegion_->style.markSize);
    if (drawnRegion_->style.fill) {
        painter.setBrush(QBrush(kOrange, Qt::FDiagPattern));
        painter.setPen(QPen(kOrange, 2));
        painter.drawPolygon(polygon);
    }
    painter.end();
    widgets_.depthImage->update();
}

void DepthPicturePresenter::showReadout(QPoint at, const geo::RasterHeader& header,
                                        const geo::ImportLocation& location) {
    if (header.crs != latLongSystem_) {
        latLongSystem_ = header.crs;
        toLatLong_ = geo::latLongOfSystem(header.crs);
    }
    const QSize view = viewSize();
    const auto text = geo::cursorReadoutText(at.x(), at.y(), view.width(), view.height(), grid_.matrix, header,
                                             location, systemNumberFormat(), toLatLong_);
    if (text) widgets_.readoutLabel->setText(QString::fromStdString(*text));
}

void DepthPicturePresenter::preparePictureMemory() {
    const QSize size(grid_.matrix.cols(), grid_.matrix.rows());
    if (size.isEmpty() || pictureMemory_.size() == size) return;
    pictureMemory_ = newCellPicture(size.width(), size.height());
    if (!pictureMemory_.isNull()) pictureMemory_.fill(0u);
}

}  // namespace geoui
