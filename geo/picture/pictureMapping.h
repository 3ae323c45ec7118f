#pragma once
// Between the depth picture on screen and the grid's cells: the one place that maps view
// pixels to cells and cells to view pixels, for the whole grid fitted into the view and for
// any zoom and pan.
//
// Grid positions are continuous: column c covers [c, c + 1) from west to east, row r
// covers [r, r + 1) from north to south, so cell corners have whole coordinates. A view
// shows the grid through a transform: the grid's north-west corner at view position
// (left, top), each cell cellWidth x cellHeight view pixels. View pixel (x, y) covers
// [x, x + 1) x [y, y + 1) and shows the cell whose area holds its centre; the read-out,
// the drags, the picture and the frames all use that one rule, so what is drawn under the
// pointer is the cell the commands take.
//
// A mapping with no cells, or a transform of zero cell size (a view not laid out yet), has
// no cell under any pixel.

#include <optional>

#include "baseTypes.h"

namespace geo {

struct CellIndex {
    int column = 0;
    int row = 0;
    friend bool operator==(const CellIndex&, const CellIndex&) = default;
};

// View x = left + column * cellWidth, view y = top + row * cellHeight.
struct ViewTransform {
    double left = 0.0;
    double top = 0.0;
    double cellWidth = 0.0;
    double cellHeight = 0.0;
    friend bool operator==(const ViewTransform&, const ViewTransform&) = default;
};

struct GridPosition {
    double column = 0.0;
    double row = 0.0;
};

class PictureMapping {
public:
    PictureMapping() = default;
    PictureMapping(const ViewTransform& transform, int rows, int columns);
    // The whole grid stretched over a view of width x height pixels (the fitted picture).
    static PictureMapping fitted(int viewWidth, int viewHeight, int rows, int columns);

    const ViewTransform& transform() const { return transform_; }
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    // No cell can be under a pixel: no cells, or no size on screen.
    bool isEmpty() const;
    // The same grid on a device with `ratio` device pixels per view pixel.
    PictureMapping scaled(double ratio) const;

    // The grid position of pixel (x, y)'s centre.
    GridPosition positionAt(int x, int y) const;
    // The view position of a grid position (cell corners for whole numbers).
    double viewX(double column) const { return transform_.left + column * transform_.cellWidth; }
    double viewY(double row) const { return transform_.top + row * transform_.cellHeight; }

    // The column and row shown at view pixel x and y, not clipped to the grid.
    int columnAt(int x) const;
    int rowAt(int y) const;
    // The cell under pixel (x, y); empty outside the grid.
    std::optional<CellIndex> cellAt(int x, int y) const;
    // The same, clamped to the grid: a drag that leaves the grid ends at its border cell.
    // Cell (0, 0) for an empty mapping.
    CellIndex nearestCell(int x, int y) const;
    // The cell corner nearest to pixel (x, y)'s centre (X column, Y row), halves to even;
    // not clipped: a vertex of the edit region.
    CellPoint nearestCorner(int x, int y) const;
    // The cells from the cell under (x0, y0) to the cell under (x1, y1) in either
    // direction, both included and clamped to the grid.
    CellRange dragRange(int x0, int y0, int x1, int y1) const;

    // The first view pixel that shows column `column` or one east of it: the pixels from
    // columnEdge(c) up to columnEdge(c + 1) show column c, and a frame drawn along these
    // edges frames exactly the cells it names. Rows likewise.
    int columnEdge(int column) const;
    int rowEdge(int row) const;

private:
    ViewTransform transform_;
    int rows_ = 0;
    int columns_ = 0;
};

// The range from cell a to cell b in either direction, both included.
CellRange cellSpan(CellIndex a, CellIndex b);

// How a view shows the grid: fitted (the whole grid stretched over the fitted picture's
// view, the start) or zoomed, at a cell size of cellPixels view pixels with the grid's
// north-west corner at (left, top). The zoomed view may be larger than the fitted one
// (it takes the room the fitted picture leaves); both share their top-left corner on
// screen, so a view pixel stays where it is when one becomes the other.
class ViewZoom {
public:
    // The most view pixels a cell may take.
    static constexpr double kMaxCellPixels = 256.0;

    // The grid and the two views' sizes, as the window lays them out now.
    struct Sizes {
        int rows = 0;
        int columns = 0;
        int fittedWidth = 0;
        int fittedHeight = 0;
        int zoomedWidth = 0;
        int zoomedHeight = 0;
        // A cell's height over its width on screen (cellShape.h): cells are cellPixels wide
        // and cellPixels * cellAspect high.
        double cellAspect = 1.0;
    };

    // Where a scroll bar stands: 0 .. maximum, value, and the page shown (view pixels).
    struct Scroll {
        int maximum = 0;
        int value = 0;
        int page = 0;
        friend bool operator==(const Scroll&, const Scroll&) = default;
    };

    bool isFitted() const { return fitted_; }
    // The mapping of the view as it is now (the zoomed offset clamped to the sizes).
    PictureMapping mapping(const Sizes& sizes) const;
    // View pixels per cell now; the fitted view's is the smaller of its two.
    double cellPixels(const Sizes& sizes) const;
    static double fittedCellPixels(const Sizes& sizes);

    void fit() { fitted_ = true; }
    // Multiplies the cell size by factor, keeping the grid position under view pixel
    // (x, y) where it is, from the first step out of the fitted view on; at most kMaxCellPixels. Zooming out to or past the fitted cell
    // size returns to the fitted view; a view already at or below it zooms out no further.
    void zoomAt(double factor, double x, double y, const Sizes& sizes);
    // A cell size of its own (1:1 is one device pixel a cell), around view pixel (x, y);
    // it may be smaller than the fitted one.
    void zoomTo(double cellPixels, double x, double y, const Sizes& sizes);
    // Moves the grid by (dx, dy) view pixels, as far as the zoomed view lets it; nothing
    // in the fitted view. The grid's west and north edges go no further right and down
    // than the view's; its east and south edges no further left and up than the view's
    // (or the fitted picture's, where that is smaller: the zoom keeps a cell under the
    // pointer in all the fitted picture).
    void panBy(double dx, double dy, const Sizes& sizes);
    // The scroll bars' positions: value = how far the view is scrolled from the grid's
    // west or north edge. Setting one moves the grid.
    Scroll horizontalScroll(const Sizes& sizes) const;
    Scroll verticalScroll(const Sizes& sizes) const;
    void scrollTo(int horizontal, int vertical, const Sizes& sizes);

private:
    void clamp(const Sizes& sizes);

    bool fitted_ = true;
    double cellPixels_ = 1.0;
    double left_ = 0.0;
    double top_ = 0.0;
};

}  // namespace geo
