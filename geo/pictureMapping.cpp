#include "pictureMapping.h"

#include <algorithm>

#include "numberText.h"

namespace geo {

namespace {

// value / of * to, rounded; fallback where a view of zero size divides to infinity or NaN.
int scaled(double value, double of, double to, int fallback) { return safeRound(value / of * to, fallback); }

// The first index maps to 0 and the last to size; a count of one spans 0 .. size.
int edge(int index, int count, int size, bool farEdge) {
    if (count <= 1) return farEdge ? size : 0;
    return safeRound(static_cast<double>(size) * index / (count - 1), 0);
}

}  // namespace

std::optional<CellIndex> PictureMapping::cellAt(int x, int y) const {
    // The fallback lands outside: a view of zero size has no cell under any pixel.
    const int column = scaled(x, viewWidth_, columns_, -1);
    const int row = scaled(y, viewHeight_, rows_, -1);
    if (!inRange(row, 0, rows_ - 1) || !inRange(column, 0, columns_ - 1)) return std::nullopt;
    return CellIndex{column, row};
}

CellPoint PictureMapping::cellCorner(int x, int y) const {
    return {scaled(x, viewWidth_, columns_, 0), scaled(y, viewHeight_, rows_, 0)};
}

CellRange PictureMapping::dragRange(int x0, int y0, int x1, int y1) const {
    const CellPoint first = cellCorner(std::min(x0, x1), std::min(y0, y1));
    const CellPoint last = cellCorner(std::max(x0, x1), std::max(y0, y1));
    return {first.X, last.X, first.Y, last.Y};
}

int PictureMapping::columnEdge(int column, bool farEdge) const { return edge(column, columns_, viewWidth_, farEdge); }

int PictureMapping::rowEdge(int row, bool farEdge) const { return edge(row, rows_, viewHeight_, farEdge); }

std::optional<CellIndex> cellUnderPixel(int x, int y, int imageWidth, int imageHeight, int rows, int columns) {
    return PictureMapping(imageWidth, imageHeight, rows, columns).cellAt(x, y);
}

}  // namespace geo
