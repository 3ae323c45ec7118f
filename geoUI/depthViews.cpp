/*
 * Shows a grid's coloured cells as a picture and lays out the column around it. The image view
 * keeps the cells and the mapping; a change to either only marks its frame stale, and the frame is
 * drawn when it is next asked for, by a paint or by a caller. The overlay hands its painting to a
 * callback, and the scale view paints the image it was given. The column places all its parts from
 * its own size, the grid's proportions and whether it is zoomed, then signals that the layout is
 * done. A label that shortens its text and an allocator for cell pictures complete the set.
 */
#include "depthViews.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdint>
#include <new>

#include "largeMemory.h"
#include "numberText.h"
#include "viewPicture.h"

namespace geoui {

int roundHalfEven(double v) { return geo::safeRound(v, 0); }

// Four bytes per cell, so 1000 x 500 cells take 2,000,000 bytes. An empty size or a failed
// allocation gives a null image, which the caller has to check for.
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
    // QImage does not copy this memory: the cleanup function runs when the last image sharing it
    // goes, so the block must carry the size that freeLarge needs.
    return QImage(
        static_cast<uchar*>(block->data), width, height, static_cast<qsizetype>(width) * 4, QImage::Format_RGBX8888,
        [](void* info) {
            const Block* b = static_cast<const Block*>(info);
            geo::freeLarge(b->data, b->bytes);
            delete b;
        },
        block);
}

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent) {}

void ElidingLabel::setExplanation(const QString& text) {
    explanation_ = text;
    updateToolTip();
}

// The width left for text: contents 100 wide with margin 2 and indent 4 leave 100 - 4 - 4 = 92.
// QLabel's negative indent means automatic and counts as 0 here.
QString ElidingLabel::shownText() const {
    const int room = contentsRect().width() - 2 * margin() - (indent() > 0 ? indent() : 0);
    return fontMetrics().elidedText(text(), Qt::ElideRight, qMax(0, room));
}

QSize ElidingLabel::minimumSizeHint() const {
    // Room for the ellipsis: a layout short of room shrinks the label down to it.
    return QSize(fontMetrics().horizontalAdvance(QChar(0x2026)) + 2, QLabel::minimumSizeHint().height());
}

// A shortened text appears in full in the tooltip, with the explanation below it after a blank
// line; a text that fits leaves the explanation alone.
void ElidingLabel::updateToolTip() {
    const QString tip = isElided() ? (explanation_.isEmpty() ? text() : text() + QStringLiteral("\n\n") + explanation_)
                                   : explanation_;
    if (toolTip() != tip) setToolTip(tip);
}

bool ElidingLabel::event(QEvent* event) {
    // The tooltip follows the text and the width; a tooltip's own event must not loop.
    if (event->type() == QEvent::ToolTip || event->type() == QEvent::Resize ||
        event->type() == QEvent::Show || event->type() == QEvent::FontChange)
        updateToolTip();
    return QLabel::event(event);
}

void ElidingLabel::paintEvent(QPaintEvent*) {
    // A new text reaches the label without any of the events handled above, but it does cause a
    // repaint, so the tooltip catches up here.
    updateToolTip();
    QPainter p(this);
    drawFrame(&p);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    p.setPen(palette().color(foregroundRole()));
    p.drawText(r, static_cast<int>(alignment()) | Qt::TextSingleLine, shownText());
}

DepthImageView::DepthImageView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// A null image drops the frame too, so the view paints nothing until new cells arrive.
void DepthImageView::setBitmap(QImage cells) {
    cells_ = std::move(cells);
    if (cells_.isNull()) frame_ = QImage();
    invalidatePicture();
}

// An equal mapping returns early and keeps the valid frame, so setting it repeatedly costs no
// redraw.
void DepthImageView::setMapping(const geo::PictureMapping& mapping) {
    const geo::PictureMapping& old = mapping_;
    if (old.transform() == mapping.transform() && old.rows() == mapping.rows() && old.columns() == mapping.columns())
        return;
    mapping_ = mapping;
    invalidatePicture();
}

// Draws nothing itself: several changes before the next paint cost a single drawing.
void DepthImageView::invalidatePicture() {
    frameValid_ = false;
    update();
}

const QImage& DepthImageView::picture() {
    if (!frameValid_) drawFrame();
    return frame_;
}

void DepthImageView::drawFrame() {
    // Without cells (cleared, or lent to the next picture being coloured) the picture on
    // screen stays as it is.
    if (cells_.isNull()) return;
    // Set before drawing, so that a call to picture() from onFrameDrawn returns this frame instead
    // of starting another.
    frameValid_ = true;
    if (width() <= 0 || height() <= 0) {
        frame_ = QImage();
        return;
    }
    // The frame is in device pixels: a view 801 wide at a ratio of 1.25 gets 1001 (1001.25
    // rounded).
    const qreal dpr = devicePixelRatioF();
    const QSize size(qMax(1, qRound(width() * dpr)), qMax(1, qRound(height() * dpr)));
    if (frame_.size() != size || frame_.format() != QImage::Format_RGB32) frame_ = QImage(size, QImage::Format_RGB32);
    if (frame_.isNull()) return;
    frame_.setDevicePixelRatio(dpr);
    // The cells are read below as 32-bit words in this layout; another format is converted once
    // and kept.
    if (cells_.format() != QImage::Format_RGBX8888) cells_ = cells_.convertToFormat(QImage::Format_RGBX8888);
    // The picture's own size: a grid that could not be drawn leaves the last picture.
    const geo::PictureMapping shown(mapping_.transform(), cells_.height(), cells_.width());
    const QWidget* column = parentWidget() ? parentWidget() : this;
    // Strides are counted in pixels, hence the division by 4, and the mapping is scaled by the
    // device ratio to match the frame.
    geo::drawGridPicture(
        reinterpret_cast<const std::uint32_t*>(cells_.constBits()), cells_.bytesPerLine() / 4, shown.scaled(dpr),
        {reinterpret_cast<std::uint32_t*>(frame_.bits()), frame_.width(), frame_.height(), frame_.bytesPerLine() / 4},
        0, 0, column->palette().color(QPalette::Window).rgb() | 0xFF000000u);
    if (onFrameDrawn) onFrameDrawn(frame_);
}

void DepthImageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    invalidatePicture();
}

void DepthImageView::paintEvent(QPaintEvent*) {
    const QImage& shown = picture();
    if (shown.isNull()) return;
    QPainter p(this);
    p.drawImage(QPointF(0, 0), shown);
}

PictureOverlay::PictureOverlay(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void PictureOverlay::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit pointerLeft();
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

PictureColumn::PictureColumn(QWidget* parent) : QWidget(parent) {
    setMinimumSize(kMinimumWidth, kReadoutHeight + 60 + 1 + kBottomMinimumHeight);
}

void PictureColumn::setParts(const Parts& parts) {
    parts_ = parts;
    relayout();
}

// An aspect that is zero, negative or NaN counts as 1, square cells.
void PictureColumn::setPictureSize(QSize cells, double cellAspect) {
    cells_ = cells;
    cellAspect_ = cellAspect > 0.0 ? cellAspect : 1.0;
    relayout();
}

void PictureColumn::setZoomed(bool zoomed) {
    if (zoomed_ == zoomed) return;
    zoomed_ = zoomed;
    relayout();
}

void PictureColumn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

// Fills the width first and narrows only when the height runs out. 400 x 300 cells of aspect 2 in
// a width of 800 want a height of 300 * 2 * 800 / 400 = 1200; with room for 600, the width becomes
// 400 * 600 / 600 = 400. Without cells the height is 0.
QRect PictureColumn::fittedRect() const {
    const int w = width();
    int imageW = w;
    int imageH = 0;
    if (cells_.width() > 0 && cells_.height() > 0) {
        // Cells dx wide and dy high: the picture's aspect is the ground's.
        const double groundHeight = cells_.height() * cellAspect_;
        imageH = std::max(1, roundHalfEven(groundHeight * w / cells_.width()));
        const int room = height() - kReadoutHeight - 1 - kBottomMinimumHeight;
        if (imageH > room && room > 0) {
            imageH = room;
            imageW = std::max(1, roundHalfEven(static_cast<double>(cells_.width()) * imageH / groundHeight));
        }
    }
    return QRect(0, kReadoutHeight, imageW, imageH);
}

QSize PictureColumn::fittedViewSize() const { return fittedRect().size(); }

// Zoomed, the view takes all the room the scroll bars leave, whatever the grid's proportions; at
// least 1 x 1.
QSize PictureColumn::zoomedViewSize() const {
    const int barWidth = parts_.verticalBar ? parts_.verticalBar->sizeHint().width() : 0;
    const int barHeight = parts_.horizontalBar ? parts_.horizontalBar->sizeHint().height() : 0;
    const int room = height() - kReadoutHeight - 1 - kBottomMinimumHeight;
    return QSize(qMax(1, width() - barWidth), qMax(1, room - barHeight));
}

int PictureColumn::scaleWidth(int bottomWidth) const {
    // The last label starts at the scale's last column: room for it, whatever its number.
    const int lastLabel = QFontMetrics(parts_.bottom->font()).horizontalAdvance(QStringLiteral("88888 m")) + 4;
    return qMax(2, bottomWidth - kScaleLeft - lastLabel);
}

// Does nothing until the readout is set; after that the other parts are used unchecked, so they
// must be set along with it.
void PictureColumn::relayout() {
    if (!parts_.readout) return;
    const int w = width();
    parts_.readout->setGeometry(0, 0, w, kReadoutHeight);
    QRect image = fittedRect();
    // QRect's bottom is its last row: top 20 and height 100 give 119, so the next free row is 120.
    // Zoomed, it is recomputed under the horizontal bar.
    int below = image.bottom() + 1;
    if (zoomed_) {
        const QSize view = zoomedViewSize();
        image = QRect(QPoint(0, kReadoutHeight), view);
        parts_.verticalBar->setGeometry(view.width(), kReadoutHeight, w - view.width(), view.height());
        parts_.horizontalBar->setGeometry(0, kReadoutHeight + view.height(), view.width(),
                                          parts_.horizontalBar->sizeHint().height());
        below = parts_.horizontalBar->geometry().bottom() + 1;
    }
    parts_.horizontalBar->setVisible(zoomed_);
    parts_.verticalBar->setVisible(zoomed_);
    parts_.image->setGeometry(image);
    // The same rectangle as the image, so that a position on the overlay is the same position on
    // the picture.
    parts_.overlay->setGeometry(image);
    parts_.line->setGeometry(0, below, w, 1);
    parts_.bottom->setGeometry(0, below + 1, w, qMax(0, height() - below - 1));
    parts_.scale->setGeometry(kScaleLeft, kScaleTop, scaleWidth(w), kScaleHeight);
    emit laidOut();
}

}  // namespace geoui
