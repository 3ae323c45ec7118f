#pragma once
// The selection on the depth picture, as the mouse makes it: the export range (a left
// drag; the yellow frame) and the edit region (the orange polygon: right clicks add
// vertices, a second right click within half a second closes it, a right drag selects a
// rectangle). A drag counts only when it moved more than 3 pixels in both directions.
//
// Both are kept in cells, so they stay on the same terrain while the view zooms and pans,
// and follow their cells when the grid is mirrored or rotated. Each mouse event comes in
// view pixels with the picture's mapping of the moment: a drag takes the cells under its
// ends (the cell whose area holds the pointer), a right click the cell corner nearest the
// pointer. Regions larger than the view are made by panning between clicks.
// No widgets here: the controller says what changed, the window shows it.

#include <QPoint>
#include <cstdint>
#include <functional>
#include <optional>

#include "baseTypes.h"
#include "pictureMapping.h"

namespace geoui {

// How the edit region is drawn on the picture.
struct RegionStyle {
    bool fill = false;  // its cells hatched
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
        std::optional<RegionStyle> region;  // the edit region changed: show it so (an empty one shows nothing)
        friend bool operator==(const Update&, const Update&) = default;
    };

    explicit SelectionController(MillisecondClock clock = systemMilliseconds);
    void setClock(MillisecondClock clock) { clock_ = std::move(clock); }

    // Left press: a range drag starts and the edit region empties. Right press: a vertex,
    // the closing click, or a right drag's start. Nothing happens for a mapping without
    // cells.
    Update press(Qt::MouseButton button, QPoint at, const geo::PictureMapping& mapping);
    Update move(QPoint at, const geo::PictureMapping& mapping);
    Update release(Qt::MouseButton button, QPoint at, const geo::PictureMapping& mapping);

    // Cells to export; firstRow is the northern row.
    const geo::CellRange& exportRange() const { return exportRange_; }
    void setExportRange(const geo::CellRange& range) { exportRange_ = range; }

    // The edit region: cell corners (X column, Y row) in click order, as the terrain edits
    // take them; a closed polygon repeats its first vertex at the end.
    const geo::CellPolygon& editRegion() const { return editRegion_; }
    // True while a polygon is being clicked vertex by vertex.
    bool isClickingPolygon() const { return clickingPolygon_; }
    // True while a mouse button that started a gesture is held.
    bool isDragging() const { return gesture_ != Gesture::none; }
    // The cells a right drag in progress would select, once it is beyond a click.
    std::optional<geo::CellRange> rubberBand() const;

    // The edit region := every cell of a grid of rows x columns, clockwise from the
    // north-west corner (Select all).
    void selectWholeGrid(int rows, int columns);
    // The same, anticlockwise, as a right drag makes it (after a vector import).
    void resetEditRegion(int rows, int columns);
    // The edit region := a region opened from a file or typed; a polygon being clicked is over.
    void setEditRegion(geo::CellPolygon region);

    // The grid (columns wide, rows high before the change) was mirrored or rotated
    // clockwise: the export range and the edit region follow their cells.
    void mirrorEastWest(int columns);
    void mirrorNorthSouth(int rows);
    void rotateClockwise(int rows);

private:
    enum class Gesture { none, left, right };
    void selectCells(const geo::CellRange& cells);
    // A drag counts only when it moved more than 3 pixels in both directions from its
    // press, which is kept on the grid (a zoom during the drag keeps it on its cell).
    bool movedBeyondClick(QPoint at, const geo::PictureMapping& mapping) const;

    MillisecondClock clock_;
    geo::CellRange exportRange_;
    geo::CellPolygon editRegion_;
    bool clickingPolygon_ = false;
    Gesture gesture_ = Gesture::none;
    geo::GridPosition pressedAt_;  // the current press (left) or the last right click
    geo::CellIndex pressedCell_;
    std::uint32_t lastRightClick_ = 0;
    std::optional<geo::CellRange> rubberBand_;  // a right drag beyond a click
};

}  // namespace geoui
