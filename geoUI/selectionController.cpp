#include "selectionController.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace geoui {

namespace {

constexpr std::uint32_t kDoubleClickMs = 500;

}  // namespace

std::uint32_t SelectionController::systemMilliseconds() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

SelectionController::SelectionController(MillisecondClock clock) : clock_(std::move(clock)) {}

bool SelectionController::movedBeyondClick(QPoint at, const geo::PictureMapping& mapping) const {
    // The pixel whose centre is the press's grid position, in today's view.
    const double x = std::round(mapping.viewX(pressedAt_.column) - 0.5);
    const double y = std::round(mapping.viewY(pressedAt_.row) - 0.5);
    return std::fabs(x - at.x()) > 3 && std::fabs(y - at.y()) > 3;
}

SelectionController::Update SelectionController::press(Qt::MouseButton button, QPoint at,
                                                       const geo::PictureMapping& mapping) {
    Update update;
    if (mapping.isEmpty()) return update;
    if (button == Qt::LeftButton) {
        pressedAt_ = mapping.positionAt(at.x(), at.y());
        pressedCell_ = mapping.nearestCell(at.x(), at.y());
        gesture_ = Gesture::left;
        // What is drawn is what the commands take: the emptied region goes from the picture.
        if (!editRegion_.empty()) update.region = kRegionClosed;
        editRegion_.clear();
        clickingPolygon_ = false;
    } else if (button == Qt::RightButton) {
        const std::uint32_t now = clock_();
        // Unsigned difference: right across the wrap of the counter.
        if (static_cast<std::uint32_t>(now - lastRightClick_) < kDoubleClickMs) {
            lastRightClick_ = now;
            if (clickingPolygon_) {
                clickingPolygon_ = false;
                if (!editRegion_.empty()) editRegion_.push_back(editRegion_.front());
                update.region = kRegionClosed;
            }
        } else {
            lastRightClick_ = now;
            if (!clickingPolygon_) {
                editRegion_.clear();
                clickingPolygon_ = true;
            }
            gesture_ = Gesture::right;
            pressedAt_ = mapping.positionAt(at.x(), at.y());
            pressedCell_ = mapping.nearestCell(at.x(), at.y());
            editRegion_.push_back(mapping.nearestCorner(at.x(), at.y()));
            update.region = kRegionBeingClicked;
        }
    }
    return update;
}

SelectionController::Update SelectionController::move(QPoint at, const geo::PictureMapping& mapping) {
    Update update;
    if (mapping.isEmpty()) return update;
    if (gesture_ == Gesture::left && movedBeyondClick(at, mapping)) {
        // Only the frame follows the drag; the range fields follow at the release.
        exportRange_ = geo::cellSpan(pressedCell_, mapping.nearestCell(at.x(), at.y()));
        update.overlay = true;
    } else if (gesture_ == Gesture::right) {
        const bool shown = movedBeyondClick(at, mapping);
        if (shown || rubberBand_) {
            rubberBand_.reset();
            if (shown) rubberBand_ = geo::cellSpan(pressedCell_, mapping.nearestCell(at.x(), at.y()));
            update.overlay = true;
        }
    }
    return update;
}

SelectionController::Update SelectionController::release(Qt::MouseButton button, QPoint at,
                                                         const geo::PictureMapping& mapping) {
    Update update;
    if (mapping.isEmpty()) return update;
    if (button == Qt::LeftButton && gesture_ == Gesture::left && movedBeyondClick(at, mapping)) {
        exportRange_ = geo::cellSpan(pressedCell_, mapping.nearestCell(at.x(), at.y()));
        update.rangeFields = true;
        update.overlay = true;
    } else if (button == Qt::RightButton && gesture_ == Gesture::right && movedBeyondClick(at, mapping)) {
        // A right drag selects the dragged cells, in place of the vertex its press added.
        selectCells(geo::cellSpan(pressedCell_, mapping.nearestCell(at.x(), at.y())));
        clickingPolygon_ = false;
        update.region = kRegionClosed;
    }
    if (rubberBand_) {
        rubberBand_.reset();
        update.overlay = true;
    }
    gesture_ = Gesture::none;
    return update;
}

std::optional<geo::CellRange> SelectionController::rubberBand() const { return rubberBand_; }

void SelectionController::selectWholeGrid(int rows, int columns) {
    clickingPolygon_ = false;
    // Without cells there is nothing to select, and nothing to draw.
    if (rows <= 0 || columns <= 0)
        editRegion_.clear();
    else
        editRegion_ = {{0, 0}, {columns, 0}, {columns, rows}, {0, rows}, {0, 0}};
}

void SelectionController::setEditRegion(geo::CellPolygon region) {
    editRegion_ = std::move(region);
    clickingPolygon_ = false;
}

void SelectionController::resetEditRegion(int rows, int columns) {
    if (rows <= 0 || columns <= 0)
        editRegion_.clear();
    else
        selectCells({0, columns - 1, 0, rows - 1});
    // A polygon being clicked is over: the next right click starts a new one.
    clickingPolygon_ = false;
}

void SelectionController::selectCells(const geo::CellRange& cells) {
    // The rectangle along the cells' outer edges: by the inside rule it holds exactly them.
    const int left = cells.firstColumn, right = cells.lastColumn + 1;
    const int top = cells.firstRow, bottom = cells.lastRow + 1;
    editRegion_ = {{left, top}, {left, bottom}, {right, bottom}, {right, top}, {left, top}};
}

void SelectionController::mirrorEastWest(int columns) {
    exportRange_ = {columns - 1 - exportRange_.lastColumn, columns - 1 - exportRange_.firstColumn,
                    exportRange_.firstRow, exportRange_.lastRow};
    for (geo::CellPoint& p : editRegion_) p.X = columns - p.X;
}

void SelectionController::mirrorNorthSouth(int rows) {
    exportRange_ = {exportRange_.firstColumn, exportRange_.lastColumn, rows - 1 - exportRange_.lastRow,
                    rows - 1 - exportRange_.firstRow};
    for (geo::CellPoint& p : editRegion_) p.Y = rows - p.Y;
}

void SelectionController::rotateClockwise(int rows) {
    // Cell (row r, column c) goes to row c, column rows - 1 - r: the northern row becomes
    // the eastern column.
    exportRange_ = {rows - 1 - exportRange_.lastRow, rows - 1 - exportRange_.firstRow, exportRange_.firstColumn,
                    exportRange_.lastColumn};
    for (geo::CellPoint& p : editRegion_) p = {rows - p.Y, p.X};
}

}  // namespace geoui
