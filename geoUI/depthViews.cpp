#include "depthViews.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

#include "tolkLib.h"

namespace geoui {

int roundHalfEven(double v) { return geo::safeRound(v, 0); }

TDepthImageView::TDepthImageView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TDepthImageView::setBitmap(QImage cells) {
    cells_ = std::move(cells);
    stretch();
    update();
}

void TDepthImageView::stretch() {
    if (cells_.isNull() || width() <= 0 || height() <= 0) {
        picture_ = QImage();
        return;
    }
    const qreal dpr = devicePixelRatioF();
    const QSize target(qMax(1, qRound(width() * dpr)), qMax(1, qRound(height() * dpr)));
    // Nearest-cell sampling: cells stay crisp squares when enlarged, and a huge grid is
    // reduced quickly.
    picture_ = cells_.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                   .convertToFormat(QImage::Format_RGB32);
    picture_.setDevicePixelRatio(dpr);
    emit pictureStretched();
}

void TDepthImageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!cells_.isNull()) stretch();
}

void TDepthImageView::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter p(this);
    p.drawImage(QPointF(0, 0), picture_);
}

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void TPaintBox::paintEvent(QPaintEvent*) {
    if (!onPaint) return;
    QPainter p(this);
    onPaint(p);
}

TScaleView::TScaleView(QWidget* parent) : QWidget(parent) {}

void TScaleView::setScale(QImage scale) {
    scale_ = std::move(scale);
    update();
}

void TScaleView::paintEvent(QPaintEvent*) {
    if (scale_.isNull()) return;
    QPainter p(this);
    p.drawImage(QPoint(0, 0), scale_);
}

TMiddlePanel::TMiddlePanel(QWidget* parent) : QWidget(parent) {}

void TMiddlePanel::setParts(QLabel* readout, TDepthImageView* image, TPaintBox* overlay, QWidget* line,
                            QWidget* bottom) {
    readout_ = readout;
    image_ = image;
    overlay_ = overlay;
    line_ = line;
    bottom_ = bottom;
    relayout();
}

void TMiddlePanel::setPictureSize(QSize cells) {
    cells_ = cells;
    relayout();
}

void TMiddlePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void TMiddlePanel::relayout() {
    if (!readout_) return;
    const int w = width();
    int y = 0;
    readout_->setGeometry(0, y, w, kReadoutHeight);
    y += kReadoutHeight;
    int imageW = w;
    int imageH = 0;
    if (cells_.width() > 0 && cells_.height() > 0) {
        imageH = roundHalfEven(static_cast<double>(cells_.height()) * w / cells_.width());
        const int room = height() - y - 1 - kBottomMinimumHeight;
        if (imageH > room && room > 0) {
            imageH = room;
            imageW = roundHalfEven(static_cast<double>(cells_.width()) * imageH / cells_.height());
        }
    }
    const QRect imageRect(0, y, imageW, imageH);
    image_->setGeometry(imageRect);
    overlay_->setGeometry(imageRect);
    y += imageH;
    line_->setGeometry(0, y, w, 1);
    y += 1;
    bottom_->setGeometry(0, y, w, qMax(0, height() - y));
}

}  // namespace geoui
