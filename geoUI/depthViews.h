#pragma once
// The middle column's drawing widgets: the depth image (one pixel per cell, stretched once
// to the widget, not on every paint), the transparent overlay that lies exactly over it,
// the depth scale, and the panel that stacks them like the column's design: read-out line,
// image, a 1-pixel line, and the scale panel taking the rest.

#include <QImage>
#include <QWidget>
#include <functional>

class QLabel;
class QPainter;

namespace geoui {

// imgDepths. Mouse events are passed on as signals with the pointer in image pixels.
class DepthImageView : public QWidget {
    Q_OBJECT
public:
    explicit DepthImageView(QWidget* parent = nullptr);

    // The picture of one pixel per cell; stretched over the whole widget now and after
    // every resize. A null image clears the picture.
    void setBitmap(QImage cells);
    void clearPicture() { setBitmap(QImage()); }
    // Lets go of the cells (so their memory can be drawn into again) but keeps the picture
    // on screen.
    void releaseBitmap() { cells_ = QImage(); }
    const QImage& bitmap() const { return cells_; }
    bool hasPicture() const { return !picture_.isNull(); }

    // The stretched picture (device pixels, its device pixel ratio set), for drawing on
    // top of it until the next stretch; call update() afterwards.
    QImage& picture() { return picture_; }

signals:
    void mouseDown(QMouseEvent* event);
    void mouseMove(QMouseEvent* event);
    void mouseUp(QMouseEvent* event);
    // The picture was stretched again to a new size (a window resize or a new picture).
    void pictureStretched();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override { emit mouseDown(event); }
    void mouseMoveEvent(QMouseEvent* event) override { emit mouseMove(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { emit mouseUp(event); }

private:
    void stretch();

    QImage cells_;
    QImage picture_;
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override { emit mouseDown(event); }
    void mouseMoveEvent(QMouseEvent* event) override { emit mouseMove(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { emit mouseUp(event); }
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

// pnMiddle: stacks the read-out line, the image (full width, height from the picture's
// aspect; a picture too tall for the column is fitted to the height left above the scale
// panel), the 1-pixel line and the scale panel, which takes the rest.
class PictureColumn : public QWidget {
    Q_OBJECT
public:
    explicit PictureColumn(QWidget* parent = nullptr);
    void setParts(QLabel* readout, DepthImageView* image, PictureOverlay* overlay, QWidget* line, QWidget* bottom);

    // Sets the picture's size in cells (0 x 0: none) and lays the column out again.
    void setPictureSize(QSize cells);
    void relayout();

    static constexpr int kReadoutHeight = 15;
    static constexpr int kBottomMinimumHeight = 90;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* readout_ = nullptr;
    DepthImageView* image_ = nullptr;
    PictureOverlay* overlay_ = nullptr;
    QWidget* line_ = nullptr;
    QWidget* bottom_ = nullptr;
    QSize cells_;
};

// A picture of one pixel per cell (RGBX bytes), its rows without gaps, in memory the
// system may back with large pages: the first touch of a big picture costs page faults.
QImage newCellPicture(int width, int height);

// Rounds to the nearest whole number, halves to the even neighbour.
int roundHalfEven(double v);

}  // namespace geoui
