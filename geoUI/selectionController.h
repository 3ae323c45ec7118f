#pragma once
// The selection on the depth picture, as the mouse makes it: the export range (a left
// drag; the yellow frame) and the edit region (the orange polygon: right clicks add
// vertices, a second right click within half a second closes it, a right drag selects a
// rectangle). A drag counts only when it moved more than 3 pixels in both directions.
//
// Positions are view pixels; each event gets the picture's mapping to cells of the
// moment. The edit region is kept in view pixels, so it keeps its place on screen when
// the grid under it is mirrored or rotated; it becomes cells only when a command uses it.
// No widgets here: the controller says what changed, the window shows it.

#include <QPoint>
#include <QPolygon>
#include <QRectF>
#include <QSize>
#include <cstdint>
#include <functional>
#include <optional>

#include "baseTypes.h"

namespace geo {
class PictureMapping;
}

namespace geoui {

// How the edit region is drawn into the picture.
struct RegionStyle {
    bool fill = false;  // hatched inside, outlined with the closing edge
    int markSize = 0;   // half-length of the cross on each vertex; 0 for none
    friend bool operator==(const RegionStyle&, const RegionStyle&) = default;
};
inline constexpr RegionStyle kRegionBeingClicked{false, 3};
inline constexpr RegionStyle kRegionClosed{true, 0};
inline constexpr RegionStyle kRegionOutline{false, 0};

class SelectionController {
public:
    // The system's 32-bit millisecond counter; it wraps.
    using MillisecondClock = std::function<std::uint32_t()>;
    static std::uint32_t systemMilliseconds();

    // What the window shows anew after a mouse event.
    struct Update {
        bool overlay = false;               // repaint the overlay: the export frame or the rubber band moved
        bool rangeFields = false;           // a finished left drag set the export range
        std::optional<RegionStyle> region;  // redraw the picture with the edit region so
        friend bool operator==(const Update&, const Update&) = default;
    };

    explicit SelectionController(MillisecondClock clock = systemMilliseconds);
    void setClock(MillisecondClock clock) { clock_ = std::move(clock); }

    // Left press: a range drag starts and the edit region empties (its drawing stays until
    // the next redraw). Right press: a vertex, the closing click, or a right drag's start.
    Update press(Qt::MouseButton button, QPoint at, const geo::PictureMapping& mapping);
    Update move(QPoint at, const geo::PictureMapping& mapping);
    Update release(Qt::MouseButton button, QPoint at, const geo::PictureMapping& mapping);

    // Cells to export; firstRow is the northern row.
    const geo::CellRange& exportRange() const { return exportRange_; }
    void setExportRange(const geo::CellRange& range) { exportRange_ = range; }

    // The edit region's vertices in view pixels, in click order; a closed polygon repeats
    // its first vertex at the end.
    const QPolygon& editRegion() const { return editRegion_; }
    // The edit region in cells (X column, Y row), as the terrain edits take it.
    geo::CellPolygon editRegionInCells(const geo::PictureMapping& mapping) const;
    // True while a polygon is being clicked vertex by vertex.
    bool isClickingPolygon() const { return clickingPolygon_; }
    // True while a mouse button that started a gesture is held.
    bool isDragging() const { return gesture_ != Gesture::none; }
    // The rectangle of a right drag in progress, while it is beyond a click.
    std::optional<QRectF> rubberBand() const;

    // The edit region := the whole view, clockwise from the top-left corner (Select all).
    void selectWholeView(QSize view);
    // The edit region := the rectangle of view size, anticlockwise from the top-left
    // corner, as a right drag makes it (after a vector import).
    void resetEditRegion(QSize view);

private:
    enum class Gesture { none, left, right };
    void selectRectangle(QPoint a, QPoint b);

    MillisecondClock clock_;
    geo::CellRange exportRange_;
    QPolygon editRegion_;
    bool clickingPolygon_ = false;
    Gesture gesture_ = Gesture::none;
    QPoint pressedAt_;  // the current left press, or the last right click
    std::uint32_t lastRightClick_ = 0;
    QPoint rubberBandTo_;  // the pointer during a right drag
    bool rubberBandShown_ = false;
};

}  // namespace geoui
