/*
 * Converts between view pixels and grid cells, and keeps the zoom and pan state from which that
 * conversion is built. PictureMapping is a fixed transform: positions, cells and edges all derive
 * from its offset and cell size. ViewZoom holds the changing state and builds a PictureMapping on
 * request from the sizes passed in, so those must describe the current layout. Its zooming,
 * panning and scrolling end in the same clamping that mapping applies, which keeps the scroll bars
 * and the picture in agreement.
 */
#include "pictureMapping.h"

#include <algorithm>
#include <cmath>

#include "numberText.h"

namespace geo {

namespace {

// Whole numbers far beyond any grid or view stay whole numbers of an int.
constexpr double kFar = 1 << 30;

// Clamps before the cast, because converting a double beyond int's range is undefined. NaN becomes
// -1, a column or row outside every grid.
int floorClamped(double v) {
    if (std::isnan(v)) return -1;
    return static_cast<int>(std::floor(std::clamp(v, -kFar, kFar)));
}

int ceilClamped(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::ceil(std::clamp(v, -kFar, kFar)));
}

bool usableSize(double cellSize) { return std::isfinite(cellSize) && cellSize > 0.0; }

// The view offset of content `content` pixels long in a view `view` pixels long, whose
// fitted picture was `fitted` long: the content starts at the view's start or before it,
// and ends at or after the end of the view or of the fitted picture, whichever comes
// first. A zoom from the fitted picture keeps the pointed cell under the pointer within
// these bounds.
double lowestOffset(double content, int view, int fitted) {
    // With content 1000, view 800 and fitted 600 the end is 600 and the lowest offset -400.
    // Content of 500 would give +100, which the minimum turns into 0, so short content stays at
    // the start.
    const double end = fitted > 0 ? std::min(view, fitted) : view;
    return std::min(0.0, end - content);
}
// The lower bound is at most 0 by lowestOffset's minimum, as std::clamp needs.
double clampedOffset(double offset, double content, int view, int fitted) {
    return std::clamp(offset, lowestOffset(content, view, fitted), 0.0);
}

double usableAspect(double aspect) { return std::isfinite(aspect) && aspect > 0.0 ? aspect : 1.0; }

}  // namespace

PictureMapping::PictureMapping(const ViewTransform& transform, int rows, int columns)
    : transform_(transform), rows_(rows), columns_(columns) {}

PictureMapping PictureMapping::fitted(int viewWidth, int viewHeight, int rows, int columns) {
    ViewTransform t;
    if (rows > 0 && columns > 0) {
        // Width and height are divided separately, so cells need not be square: 800 x 600 pixels
        // over 400 columns and 200 rows gives cells of 2 x 3.
        t.cellWidth = static_cast<double>(viewWidth) / columns;
        t.cellHeight = static_cast<double>(viewHeight) / rows;
    }
    return PictureMapping(t, rows, columns);
}

bool PictureMapping::isEmpty() const {
    return rows_ <= 0 || columns_ <= 0 || !usableSize(transform_.cellWidth) || !usableSize(transform_.cellHeight);
}

PictureMapping PictureMapping::scaled(double ratio) const {
    const ViewTransform& t = transform_;
    return PictureMapping({t.left * ratio, t.top * ratio, t.cellWidth * ratio, t.cellHeight * ratio}, rows_, columns_);
}

GridPosition PictureMapping::positionAt(int x, int y) const {
    // Divides unchecked, so the mapping must not be empty; nearestCorner tests that first.
    return {(x + 0.5 - transform_.left) / transform_.cellWidth, (y + 0.5 - transform_.top) / transform_.cellHeight};
}

int PictureMapping::columnAt(int x) const {
    if (!usableSize(transform_.cellWidth)) return -1;
    // Floor, not truncation: with left 10 and cells 4 wide, pixel 9 gives -0.125 and so column -1,
    // where a plain cast would give column 0.
    return floorClamped((x + 0.5 - transform_.left) / transform_.cellWidth);
}

int PictureMapping::rowAt(int y) const {
    if (!usableSize(transform_.cellHeight)) return -1;
    return floorClamped((y + 0.5 - transform_.top) / transform_.cellHeight);
}

std::optional<CellIndex> PictureMapping::cellAt(int x, int y) const {
    if (isEmpty()) return std::nullopt;
    const int column = columnAt(x);
    const int row = rowAt(y);
    if (!inRange(row, 0, rows_ - 1) || !inRange(column, 0, columns_ - 1)) return std::nullopt;
    return CellIndex{column, row};
}

CellIndex PictureMapping::nearestCell(int x, int y) const {
    if (isEmpty()) return {};
    // The emptiness test above also ensures that the upper bounds are not below 0.
    return {std::clamp(columnAt(x), 0, columns_ - 1), std::clamp(rowAt(y), 0, rows_ - 1)};
}

CellPoint PictureMapping::nearestCorner(int x, int y) const {
    if (isEmpty()) return {};
    const GridPosition p = positionAt(x, y);
    return {safeRound(std::clamp(p.column, -kFar, kFar), 0), safeRound(std::clamp(p.row, -kFar, kFar), 0)};
}

CellRange PictureMapping::dragRange(int x0, int y0, int x1, int y1) const {
    return cellSpan(nearestCell(x0, y0), nearestCell(x1, y1));
}

namespace {

// The first whole number p with shownAt(p) >= index, starting from the estimate: the
// estimate and the rule agree up to rounding, so the edge is found in a step or two and
// always agrees with the rule itself.
template <class ShownAt>
int firstShowing(int index, double estimate, ShownAt shownAt) {
    // Needs shownAt never to fall as p grows. The kFar limits end both searches when no pixel
    // within them satisfies the rule.
    int p = ceilClamped(estimate);
    while (p > -kFar && shownAt(p - 1) >= index) --p;
    while (p < kFar && shownAt(p) < index) ++p;
    return p;
}

}  // namespace

int PictureMapping::columnEdge(int column) const {
    if (!usableSize(transform_.cellWidth)) return 0;
    // A pixel is judged by its centre, hence the half. With left 0 and cells 2.5 wide, column 1
    // starts at 2.5, the estimate is 2, and pixel 2 is the first whose centre reaches it.
    return firstShowing(column, viewX(column) - 0.5, [this](int x) { return columnAt(x); });
}

int PictureMapping::rowEdge(int row) const {
    if (!usableSize(transform_.cellHeight)) return 0;
    return firstShowing(row, viewY(row) - 0.5, [this](int y) { return rowAt(y); });
}

CellRange cellSpan(CellIndex a, CellIndex b) {
    return {std::min(a.column, b.column), std::max(a.column, b.column), std::min(a.row, b.row), std::max(a.row, b.row)};
}

// ---------------------------------------------------------------------------------------

double ViewZoom::fittedCellPixels(const Sizes& s) {
    if (s.rows <= 0 || s.columns <= 0 || s.fittedWidth <= 0 || s.fittedHeight <= 0) return 0.0;
    // Dividing the height by the aspect makes both candidates cell widths. For 800 x 600 pixels,
    // 400 columns, 100 rows and aspect 2 they are 2 and 3, so 2 is taken.
    return std::min(static_cast<double>(s.fittedWidth) / s.columns,
                    static_cast<double>(s.fittedHeight) / (s.rows * usableAspect(s.cellAspect)));
}

PictureMapping ViewZoom::mapping(const Sizes& s) const {
    if (fitted_) return PictureMapping::fitted(s.fittedWidth, s.fittedHeight, s.rows, s.columns);
    const double cellHeight = cellPixels_ * usableAspect(s.cellAspect);
    // Clamped again here because the sizes may have changed since the offset was stored; the
    // stored offset stays as it was.
    const double left = clampedOffset(left_, s.columns * cellPixels_, s.zoomedWidth, s.fittedWidth);
    const double top = clampedOffset(top_, s.rows * cellHeight, s.zoomedHeight, s.fittedHeight);
    return PictureMapping({left, top, cellPixels_, cellHeight}, s.rows, s.columns);
}

double ViewZoom::cellPixels(const Sizes& s) const { return fitted_ ? fittedCellPixels(s) : cellPixels_; }

void ViewZoom::zoomAt(double factor, double x, double y, const Sizes& s) {
    const double fittedCell = fittedCellPixels(s);
    // Written as a negated comparison so that a NaN factor is rejected too.
    if (fittedCell <= 0.0 || !(factor > 0.0) || factor == 1.0) return;
    const double current = cellPixels(s);
    double next = current * factor;
    if (factor > 1.0) {
        next = std::min(next, kMaxCellPixels);
        // Nothing changes at the cap, nor where the fitted cells are already as large as the cap:
        // leaving the fitted view would then shrink them.
        if (next <= current || (fitted_ && next <= fittedCell)) return;
    } else {
        // zoomTo can set a size below the fitted one; going on to fit() from there would enlarge
        // the picture on a zoom out.
        if (current <= fittedCell) return;
        if (next <= fittedCell) {
            fit();
            return;
        }
    }
    zoomTo(next, x, y, s);
}

void ViewZoom::zoomTo(double cellPixels, double x, double y, const Sizes& s) {
    const double fittedCell = fittedCellPixels(s);
    if (fittedCell <= 0.0 || !(cellPixels > 0.0)) return;
    const double next = std::min(cellPixels, kMaxCellPixels);
    // A relative tolerance, so that a size equal to the fitted one up to rounding still selects
    // the fitted view.
    if (std::fabs(next - fittedCell) <= fittedCell * 1e-9) {
        fit();
        return;
    }
    // The grid position under (x, y) stays under it.
    const ViewTransform now = mapping(s).transform();
    // Taken from the old mapping, before the members below change. Its own cell sizes are used
    // because fitted cells may be stretched. With left 0 and cells 2 wide, x = 100 is column 50;
    // at 4 pixels a cell the new left is 100 - 200 = -100.
    const double column = (x - now.left) / now.cellWidth;
    const double row = (y - now.top) / now.cellHeight;
    fitted_ = false;
    cellPixels_ = next;
    left_ = x - column * next;
    top_ = y - row * next * usableAspect(s.cellAspect);
    // Near the grid's border this may move the pointed cell away from the pointer.
    clamp(s);
}

void ViewZoom::panBy(double dx, double dy, const Sizes& s) {
    if (fitted_) return;
    left_ += dx;
    top_ += dy;
    clamp(s);
}

ViewZoom::Scroll ViewZoom::horizontalScroll(const Sizes& s) const {
    if (fitted_) return {};
    const double content = s.columns * cellPixels_;
    // Rounded up so that a fractional end can be reached: a lowest offset of -400.4 gives a
    // maximum of 401, and scrollTo clamps that back to -400.4.
    return {std::max(0, ceilClamped(-lowestOffset(content, s.zoomedWidth, s.fittedWidth))),
            safeRound(-mapping(s).transform().left, 0), s.zoomedWidth};
}

ViewZoom::Scroll ViewZoom::verticalScroll(const Sizes& s) const {
    if (fitted_) return {};
    const double content = s.rows * cellPixels_ * usableAspect(s.cellAspect);
    return {std::max(0, ceilClamped(-lowestOffset(content, s.zoomedHeight, s.fittedHeight))),
            safeRound(-mapping(s).transform().top, 0), s.zoomedHeight};
}

void ViewZoom::scrollTo(int horizontal, int vertical, const Sizes& s) {
    if (fitted_) return;
    // A scroll value is the offset with its sign reversed, so 400 puts the grid's west edge at
    // -400.
    left_ = -horizontal;
    top_ = -vertical;
    clamp(s);
}

void ViewZoom::clamp(const Sizes& s) {
    // Stores the bounded offset, so that a drag far past an edge leaves no excess to undo before
    // the grid moves back.
    left_ = clampedOffset(left_, s.columns * cellPixels_, s.zoomedWidth, s.fittedWidth);
    top_ = clampedOffset(top_, s.rows * cellPixels_ * usableAspect(s.cellAspect), s.zoomedHeight, s.fittedHeight);
}

}  // namespace geo
