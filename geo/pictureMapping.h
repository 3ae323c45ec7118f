#pragma once
// Between the depth picture on screen and the grid's cells: the one place that maps view
// pixels to cells and cells to view pixels. The picture shows the whole grid stretched
// over a view of width x height pixels (X right, Y down, origin at the view's top-left
// corner); row 0, the northern row, is at the top and column 0, the western, at the left.
//
// A view of zero size (nothing shown yet) maps every pixel to cell 0 and no pixel to a
// cell under it.

#include <optional>

#include "baseTypes.h"

namespace geo {

struct CellIndex {
    int column = 0;
    int row = 0;
};

class PictureMapping {
public:
    PictureMapping(int viewWidth, int viewHeight, int rows, int columns)
        : viewWidth_(viewWidth), viewHeight_(viewHeight), rows_(rows), columns_(columns) {}

    int viewWidth() const { return viewWidth_; }
    int viewHeight() const { return viewHeight_; }
    int rows() const { return rows_; }
    int columns() const { return columns_; }

    // The cell under view pixel (x, y): column x / width * columns and row y / height *
    // rows, each rounded to the nearest whole number (halves to even). Empty when that
    // cell lies outside the grid.
    std::optional<CellIndex> cellAt(int x, int y) const;

    // The same rounding, not clipped to the grid (X column, Y row): a vertex of the edit
    // region or a corner of a dragged range. The last pixel's right edge is one column
    // past the grid.
    CellPoint cellCorner(int x, int y) const;

    // The cells a drag between view pixels (x0, y0) and (x1, y1) covers, in either
    // direction: the corners of the smaller and the larger coordinates. Not clipped.
    CellRange dragRange(int x0, int y0, int x1, int y1) const;

    // The view edge at which a frame around cells starts or ends: the first column maps
    // to the left edge and the last to the right edge (width * column / (columns - 1),
    // rounded); farEdge is the side a one-column grid spans to. Rows likewise, top to
    // bottom.
    int columnEdge(int column, bool farEdge) const;
    int rowEdge(int row, bool farEdge) const;

private:
    int viewWidth_;
    int viewHeight_;
    int rows_;
    int columns_;
};

// The cell under image pixel (x, y) of a picture imageWidth x imageHeight showing a grid
// of rows x columns (PictureMapping::cellAt).
std::optional<CellIndex> cellUnderPixel(int x, int y, int imageWidth, int imageHeight, int rows, int columns);

}  // namespace geo
