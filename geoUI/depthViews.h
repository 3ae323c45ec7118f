#pragma once
// The middle column's drawing widgets: the depth image (the grid's picture of one pixel
// per cell, shown through the view's mapping: fitted, zoomed or panned), the transparent
// overlay that lies exactly over it, the depth scale, and the panel that stacks them like
// the column's design: read-out line, image, a 1-pixel line, and the scale panel taking
// the rest. Zoomed, the image takes all the room above the scale panel, with scroll bars.

#include <QImage>
#include <QLabel>
#include <QWidget>
#include <functional>

#include "pictureMapping.h"

class QPainter;
class QScrollBar;

namespace geoui {

// A one-line label that never cuts its text off unseen: text that does not fit is drawn
// shortened with an ellipsis, and the tooltip then holds all of it (above the label's own
// explanation, where it has one). text() is always the whole text. It asks for its
// text's width but needs only an ellipsis's, so a narrow window shrinks it rather than
// pushing its neighbours out of sight.
class ElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidingLabel(QWidget* parent = nullptr);
    // The tooltip shown whether or not the text fits.
    void setExplanation(const QString& text);
    // The text as drawn at the label's width now.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void updateToolTip();
    QString explanation_;
};

// imgDepths. Mouse events are passed on as signals with the pointer in view pixels.
class DepthImageView : public QWidget {
    Q_OBJECT
public:
    explicit DepthImageView(QWidget* parent = nullptr);

    // The picture of one pixel per cell. A null image clears the picture.
    void setBitmap(QImage cells);
    void clearPicture() { setBitmap(QImage()); }
    // Lets go of the cells (so their memory can be drawn into again) but keeps the picture
    // on screen.
    void releaseBitmap() { cells_ = QImage(); }
    const QImage& bitmap() const { return cells_; }
    bool hasPicture() const { return !cells_.isNull() || !frame_.isNull(); }

    // How the view shows the cells (view pixels); the picture on screen follows.
    void setMapping(const geo::PictureMapping& mapping);
    const geo::PictureMapping& mapping() const { return mapping_; }

    // The picture as shown: the widget's size in device pixels (its device pixel ratio
    // set), the cells sampled through the mapping, the column's background beyond the
    // grid, and whatever onFrameDrawn painted on top. Drawn anew when the cells, the
    // mapping or the size changed, or after invalidatePicture().
    const QImage& picture();
    void invalidatePicture();
    // Paints on each new picture (the edit region), in view pixels.
    std::function<void(QImage&)> onFrameDrawn;

signals:
    void mouseDown(QMouseEvent* event);
    void mouseMove(QMouseEvent* event);
    void mouseUp(QMouseEvent* event);
    void wheel(QWheelEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override { emit mouseDown(event); }
    void mouseMoveEvent(QMouseEvent* event) override { emit mouseMove(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { emit mouseUp(event); }
    void wheelEvent(QWheelEvent* event) override { emit wheel(event); }

private:
    void drawFrame();

    QImage cells_;
    geo::PictureMapping mapping_;
    QImage frame_;
    bool frameValid_ = false;
};

// PaintBox: transparent, lies over the image with the same coordinates; what it shows is
// drawn by its onPaint hook.
class PictureOverlay : public QWidget {
    Q_OBJECT
public:
    explicit PictureOverlay(QWidget* parent = nullptr);
    std::function<void(QPainter&)> onPaint;

signals:
    void mouseDown(QMouseEvent* event);
    void mouseMove(QMouseEvent* event);
    void mouseUp(QMouseEvent* event);
    void wheel(QWheelEvent* event);
    void pointerLeft();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override { emit mouseDown(event); }
    void mouseMoveEvent(QMouseEvent* event) override { emit mouseMove(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { emit mouseUp(event); }
    void wheelEvent(QWheelEvent* event) override { emit wheel(event); }
    void leaveEvent(QEvent* event) override;
};

// imgDepthScale: shows the scale picture at its own size.
class DepthScaleView : public QWidget {
    Q_OBJECT
public:
    explicit DepthScaleView(QWidget* parent = nullptr);
    void setScale(QImage scale);
    const QImage& scale() const { return scale_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage scale_;
};

// pnMiddle: stacks the read-out line, the image, the 1-pixel line and the scale panel,
// which takes the rest. Fitted, the image takes the full width and its height from the
// picture's aspect (a picture too tall for the column is fitted to the height left above
// the scale panel); zoomed, it takes all the room above the scale panel's least height,
// with a scroll bar on its right and one below it. The depth scale stretches with the
// column, leaving room for its last label.
class PictureColumn : public QWidget {
    Q_OBJECT
public:
    explicit PictureColumn(QWidget* parent = nullptr);
    struct Parts {
        QLabel* readout = nullptr;
        DepthImageView* image = nullptr;
        PictureOverlay* overlay = nullptr;
        QWidget* line = nullptr;
        QWidget* bottom = nullptr;
        QWidget* scale = nullptr;
        QScrollBar* horizontalBar = nullptr;
        QScrollBar* verticalBar = nullptr;
    };
    void setParts(const Parts& parts);

    // Sets the picture's size in cells (0 x 0: none) and a cell's height over its width on
    // screen, and lays the column out again.
    void setPictureSize(QSize cells, double cellAspect = 1.0);
    // Zoomed or fitted, and the image's size in each.
    void setZoomed(bool zoomed);
    QSize fittedViewSize() const;
    QSize zoomedViewSize() const;
    void relayout();

    static constexpr int kReadoutHeight = 15;
    static constexpr int kBottomMinimumHeight = 90;
    static constexpr int kMinimumWidth = 240;
    static constexpr int kScaleLeft = 6;
    static constexpr int kScaleTop = 10;
    static constexpr int kScaleHeight = 40;

signals:
    // The parts have their new places (the view's mapping and the scale follow).
    void laidOut();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect fittedRect() const;
    int scaleWidth(int bottomWidth) const;

    Parts parts_;
    QSize cells_;
    double cellAspect_ = 1.0;
    bool zoomed_ = false;
};

// A picture of one pixel per cell (RGBX bytes), its rows without gaps, in memory the
// system may back with large pages: the first touch of a big picture costs page faults.
QImage newCellPicture(int width, int height);

// Rounds to the nearest whole number, halves to the even neighbour.
int roundHalfEven(double v);

}  // namespace geoui
