#include "selectionController.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "pictureMapping.h"

namespace geoui {

namespace {

// A drag counts only when it moved more than 3 pixels in both directions.
bool movedBeyondClick(QPoint from, QPoint to) {
    return std::abs(from.x() - to.x()) > 3 && std::abs(from.y() - to.y()) > 3;
}

constexpr std::uint32_t kDoubleClickMs = 500;

}  // namespace

std::uint32_t SelectionController::systemMilliseconds() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

SelectionController::SelectionController(MillisecondClock clock) : clock_(std::move(clock)) {}

SelectionController::Update SelectionController::press(Qt::MouseButton button, QPoint at, const geo::PictureMapping&) {
    Update update;
    if (button == Qt::LeftButton) {
        pressedAt_ = at;
        gesture_ = Gesture::left;
        editRegion_.clear();
        clickingPolygon_ = false;
    } else if (button == Qt::RightButton) {
        const std::uint32_t now = clock_();
        // Unsigned difference: right across the wrap of the counter.
        if (static_cast<std::uint32_t>(now - lastRightClick_) < kDoubleClickMs) {
            lastRightClick_ = now;
            if (clickingPolygon_) {
                clickingPolygon_ = false;
                if (!editRegion_.isEmpty()) editRegion_.append(editRegion_.first());
                update.region = kRegionClosed;
            }
        } else {
            lastRightClick_ = now;
            if (!clickingPolygon_) {
                editRegion_.clear();
                clickingPolygon_ = true;
            }
            gesture_ = Gesture::right;
            pressedAt_ = at;
            editRegion_.append(at);
            update.region = kRegionBeingClicked;
        }
    }
    return update;
}

SelectionController::Update SelectionController::move(QPoint at, const geo::PictureMapping& mapping) {
    Update update;
    if (gesture_ == Gesture::left && movedBeyondClick(pressedAt_, at)) {
        // Only the frame follows the drag; the range fields follow at the release.
        exportRange_ = mapping.dragRange(at.x(), at.y(), pressedAt_.x(), pressedAt_.y());
        update.overlay = true;
    } else if (gesture_ == Gesture::right) {
        const bool shown = movedBeyondClick(pressedAt_, at);
        if (shown || rubberBandShown_) {
            rubberBandShown_ = shown;
            rubberBandTo_ = at;
            update.overlay = true;
        }
    }
    return update;
}

SelectionController::Update SelectionController::release(Qt::MouseButton button, QPoint at,
                                                         const geo::PictureMapping& mapping) {
    Update update;
    if (button == Qt::LeftButton && movedBeyondClick(pressedAt_, at)) {
        exportRange_ = mapping.dragRange(at.x(), at.y(), pressedAt_.x(), pressedAt_.y());
        update.rangeFields = true;
        update.overlay = true;
    } else if (button == Qt::RightButton && gesture_ == Gesture::right && movedBeyondClick(pressedAt_, at)) {
        // A right drag selects the dragged rectangle, in place of the vertex its press added.
        selectRectangle(pressedAt_, at);
        clickingPolygon_ = false;
        update.region = kRegionClosed;
    }
    if (rubberBandShown_) {
        rubberBandShown_ = false;
        update.overlay = true;
    }
    gesture_ = Gesture::none;
    return update;
}

std::optional<QRectF> SelectionController::rubberBand() const {
    if (!rubberBandShown_) return std::nullopt;
    return QRectF(QPointF(pressedAt_), QPointF(rubberBandTo_)).normalized();
}

geo::CellPolygon SelectionController::editRegionInCells(const geo::PictureMapping& mapping) const {
    geo::CellPolygon cells;
    cells.reserve(static_cast<std::size_t>(editRegion_.size()));
    for (const QPoint& p : editRegion_) cells.push_back(mapping.cellCorner(p.x(), p.y()));
    return cells;
}

void SelectionController::selectWholeView(QSize view) {
    const int w = view.width(), h = view.height();
    editRegion_ = QPolygon({QPoint(0, 0), QPoint(w, 0), QPoint(w, h), QPoint(0, h), QPoint(0, 0)});
    clickingPolygon_ = false;
}

void SelectionController::resetEditRegion(QSize view) {
    selectRectangle(QPoint(0, 0), QPoint(view.width(), view.height()));
    // A polygon being clicked is over: the next right click starts a new one.
    clickingPolygon_ = false;
}

void SelectionController::selectRectangle(QPoint a, QPoint b) {
    const int left = std::min(a.x(), b.x()), right = std::max(a.x(), b.x());
    const int top = std::min(a.y(), b.y()), bottom = std::max(a.y(), b.y());
    editRegion_ = QPolygon(
        {QPoint(left, top), QPoint(left, bottom), QPoint(right, bottom), QPoint(right, top), QPoint(left, top)});
}

}  // namespace geoui
