#include "depthViews.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "largeMemory.h"
#include "numberText.h"

namespace geoui {

int roundHalfEven(double v) { return geo::safeRound(v, 0); }

QImage newCellPicture(int width, int height) {
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (bytes == 0) return QImage();
    // The picture's memory on huge pages, as the grid's own; freed with its size.
    struct Block {
        void* data;
        std::size_t bytes;
    };
    Block* block = nullptr;
    try {
        block = new Block{geo::allocateLarge(bytes), bytes};
    } catch (const std::bad_alloc&) {
        return QImage();
    }
    return QImage(
        static_cast<uchar*>(block->data), width, height, static_cast<qsizetype>(width) * 4, QImage::Format_RGBX8888,
        [](void* info) {
            const Block* b = static_cast<const Block*>(info);
            geo::freeLarge(b->data, b->bytes);
            delete b;
        },
        block);
}

DepthImageView::DepthImageView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void DepthImageView::setBitmap(QImage cells) {
    cells_ = std::move(cells);
    stretch();
    update();
}

namespace {

// Nearest-cell stretch of an RGBX picture into an RGB32 one of the given size: each
// target pixel takes the cell under its centre. Cells stay crisp squares when enlarged,
// and a huge grid is reduced by reading only the cells that are shown.
QImage stretchNearest(const QImage& cells, QSize size) {
    QImage out(size, QImage::Format_RGB32);
    if (out.isNull()) return out;
    const int w = size.width(), h = size.height();
    const int cw = cells.width(), ch = cells.height();
    std::vector<int> column(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x)
        column[static_cast<std::size_t>(x)] = std::min(cw - 1, static_cast<int>((x + 0.5) * cw / w));
    for (int y = 0; y < h; ++y) {
        const int row = std::min(ch - 1, static_cast<int>((y + 0.5) * ch / h));
        const auto* src = reinterpret_cast<const std::uint32_t*>(cells.constScanLine(row));
        auto* dst = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Bytes R, G, B, X in memory become the value 0xFFRRGGBB.
            const std::uint32_t p = src[column[static_cast<std::size_t>(x)]];
            dst[x] = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
        }
    }
    return out;
}

}  // namespace

void DepthImageView::stretch() {
    if (cells_.isNull() || width() <= 0 || height() <= 0) {
        picture_ = QImage();
        return;
    }
    const qreal dpr = devicePixelRatioF();
    const QSize target(qMax(1, qRound(width() * dpr)), qMax(1, qRound(height() * dpr)));
    picture_ = stretchNearest(cells_.format() == QImage::Format_RGBX8888 ? cells_
                                                                          : cells_.convertToFormat(QImage::Format_RGBX8888),
                              target);
    picture_.setDevicePixelRatio(dpr);
    emit pictureStretched();
}

void DepthImageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!cells_.isNull()) stretch();
}

void DepthImageView::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter p(this);
    p.drawImage(QPointF(0, 0), picture_);
}

PictureOverlay::PictureOverlay(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void PictureOverlay::paintEvent(QPaintEvent*) {
    if (!onPaint) return;
    QPainter p(this);
    onPaint(p);
}

DepthScaleView::DepthScaleView(QWidget* parent) : QWidget(parent) {}

void DepthScaleView::setScale(QImage scale) {
    scale_ = std::move(scale);
    update();
}

void DepthScaleView::paintEvent(QPaintEvent*) {
    if (scale_.isNull()) return;
    QPainter p(this);
    p.drawImage(QPoint(0, 0), scale_);
}

PictureColumn::PictureColumn(QWidget* parent) : QWidget(parent) {}

void PictureColumn::setParts(QLabel* readout, DepthImageView* image, PictureOverlay* overlay, QWidget* line,
                            QWidget* bottom) {
    readout_ = readout;
    image_ = image;
    overlay_ = overlay;
    line_ = line;
    bottom_ = bottom;
    relayout();
}

void PictureColumn::setPictureSize(QSize cells) {
    cells_ = cells;
    relayout();
}

void PictureColumn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void PictureColumn::relayout() {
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
