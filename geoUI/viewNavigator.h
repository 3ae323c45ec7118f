#pragma once
// The zoom and pan of the depth picture: the wheel (with or without Ctrl) zooms around the
// pointer, the View menu's zoom in and out around the view's centre, Fit shows the whole
// grid as at the start and 1:1 one screen pixel a cell; the middle button, Space with the
// left button and the scroll bars pan. The navigator lays the picture column out fitted
// or zoomed and gives the image its mapping; mapping() is the one way between view pixels
// and cells for everything else.

#include <QObject>
#include <QPoint>
#include <QString>
#include <optional>

#include "pictureMapping.h"

class QMouseEvent;
class QWheelEvent;

namespace geo {
class EditableGrid;
}

namespace geoui {

struct MainWindowWidgets;

class ViewNavigator : public QObject {
    Q_OBJECT
public:
    // One wheel notch or one key press multiplies the cell size by this.
    static constexpr double kZoomStep = 1.4142135623730951;

    ViewNavigator(const MainWindowWidgets& widgets, const geo::EditableGrid& grid, QObject* parent = nullptr);

    // How the view shows the grid now.
    geo::PictureMapping mapping() const;
    bool isFitted() const { return zoom_.isFitted(); }
    // Screen pixels a cell (device pixels), and the zoom as the status bar shows it:
    // "Zoom: fit (16%)", "Zoom: 400%" (100% is one screen pixel a cell).
    double screenPixelsPerCell() const;
    QString zoomText() const;

    void zoomIn();
    void zoomOut();
    void zoomAt(double factor, QPointF at);
    void fit();
    void oneToOne();
    // The cell in the middle of the view, zoomed in from the fitted view so that it can be
    // told from its neighbours.
    void centreOn(int column, int row);
    // A zoom of its own (view pixels a cell, none: fitted), for the remembered settings.
    std::optional<double> zoomCellPixels() const;
    void setZoomCellPixels(std::optional<double> cellPixels);

    // The wheel over the picture zooms around the pointer.
    void wheel(QWheelEvent* event);
    // A pan by the middle button, or by the left one while Space is held: true when the
    // event belongs to a pan (the selection must not see it).
    bool press(QMouseEvent* event);
    bool move(QMouseEvent* event);
    bool release(QMouseEvent* event);
    bool isPanning() const { return panButton_ != Qt::NoButton; }
    // Space held over the picture turns the left button into a pan.
    void setSpaceHeld(bool held);
    bool isSpaceHeld() const { return spaceHeld_; }

    // Lays out and maps the view anew (the column's size, the picture's or the grid's
    // changed): an edited or transformed grid keeps the zoom, the view kept to the grid.
    // A new data set is shown whole by fit().
    void update();

    // A cell's height over its width on screen (cellShape.h), from the next layout on.
    void setCellAspect(double aspect) { cellAspect_ = aspect; }

signals:
    // The mapping changed: the overlays, the read-out and the zoom text follow.
    void viewChanged();

private:
    geo::ViewZoom::Sizes sizes() const;
    void apply();
    void showScrollBars();
    void showCursor();

    const MainWindowWidgets& widgets_;
    const geo::EditableGrid& grid_;
    geo::ViewZoom zoom_;
    double cellAspect_ = 1.0;
    Qt::MouseButton panButton_ = Qt::NoButton;
    QPoint panFrom_;
    bool spaceHeld_ = false;
    bool updating_ = false;
};

}  // namespace geoui
