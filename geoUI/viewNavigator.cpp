/*
 * Turns wheel, mouse, key and scroll bar input into changes of one zoom state, then shows that
 * state in the depth image and the scroll bars. Commands change zoom_ and call apply(), which lays
 * the picture column out fitted or zoomed; update() then sets the image's mapping and the bars and
 * emits viewChanged. A layout or a moved scroll bar leads to update() directly. Sizes are read
 * afresh from the grid and the column for each calculation, so an edited grid needs only another
 * update().
 */
#include "viewNavigator.h"

#include <algorithm>

#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <cmath>

#include "depthViews.h"
#include "editableGrid.h"
#include "mainWindowWidgets.h"
#include "numberFormat.h"
#include "numberText.h"

namespace geoui {

ViewNavigator::ViewNavigator(const MainWindowWidgets& widgets, const geo::EditableGrid& grid, QObject* parent)
    : QObject(parent), widgets_(widgets), grid_(grid) {
    connect(widgets_.pictureColumn, &PictureColumn::laidOut, this, [this] { update(); });
    for (QScrollBar* bar : {widgets_.horizontalScrollBar, widgets_.verticalScrollBar}) {
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            // While update() runs, a bar's change is an effect of the zoom state; feeding it back
            // through scrollTo would alter the state being shown.
            if (updating_) return;
            zoom_.scrollTo(widgets_.horizontalScrollBar->value(), widgets_.verticalScrollBar->value(), sizes());
            update();
        });
    }
}

geo::ViewZoom::Sizes ViewNavigator::sizes() const {
    const QSize fitted = widgets_.pictureColumn->fittedViewSize();
    const QSize zoomed = widgets_.pictureColumn->zoomedViewSize();
    return {grid_.matrix.rows(), grid_.matrix.cols(), fitted.width(), fitted.height(),
            zoomed.width(),      zoomed.height(),      cellAspect_};
}

geo::PictureMapping ViewNavigator::mapping() const { return zoom_.mapping(sizes()); }

double ViewNavigator::screenPixelsPerCell() const {
    // Cell sizes are kept in view pixels: 2 of them at a device pixel ratio of 1.5 are 3 screen
    // pixels, shown as 300%.
    return zoom_.cellPixels(sizes()) * widgets_.depthImage->devicePixelRatioF();
}

QString ViewNavigator::zoomText() const {
    const double percent = screenPixelsPerCell() * 100;
    // Written as a negation so that NaN also ends here, not only zero.
    if (!(percent > 0)) return QStringLiteral("Zoom: fit");
    // Small zooms keep a tenth, so that 0.4% and 0.5% differ.
    const QString shown =
        QString::fromStdString(percent < 10 ? geo::floatToText(geo::roundToTenth(percent), systemNumberFormat())
                                            : geo::intToText(geo::safeRound(percent, 0)));
    return zoom_.isFitted() ? QStringLiteral("Zoom: fit (%1%)").arg(shown) : QStringLiteral("Zoom: %1%").arg(shown);
}

void ViewNavigator::zoomIn() {
    const QSize view = widgets_.depthImage->size();
    zoomAt(kZoomStep, QPointF(view.width() / 2.0, view.height() / 2.0));
}

void ViewNavigator::zoomOut() {
    const QSize view = widgets_.depthImage->size();
    zoomAt(1 / kZoomStep, QPointF(view.width() / 2.0, view.height() / 2.0));
}

void ViewNavigator::zoomAt(double factor, QPointF at) {
    zoom_.zoomAt(factor, at.x(), at.y(), sizes());
    apply();
}

void ViewNavigator::fit() {
    zoom_.fit();
    apply();
}

void ViewNavigator::centreOn(int column, int row) {
    const QSize view = widgets_.depthImage->size();
    if (zoom_.isFitted()) {
        // A fitted cell of 0.5 pixels grows to 8, one of 3 pixels to 12, before the cap.
        const double cell = std::max(8.0, 4 * geo::ViewZoom::fittedCellPixels(sizes()));
        zoom_.zoomTo(std::min(cell, geo::ViewZoom::kMaxCellPixels), view.width() / 2.0, view.height() / 2.0, sizes());
        apply();  // the zoomed column's layout gives the sizes the pan needs
    }
    const geo::ViewZoom::Sizes s = sizes();
    const geo::PictureMapping m = zoom_.mapping(s);
    // Read again because apply() may have resized the image since the size above was taken.
    const QSize shown = widgets_.depthImage->size();
    // The half addresses the cell's middle. If that lies at x 500 in a view 800 wide, the pan is
    // 400 - 500 = -100.
    zoom_.panBy(shown.width() / 2.0 - m.viewX(column + 0.5), shown.height() / 2.0 - m.viewY(row + 0.5), s);
    apply();
}

void ViewNavigator::oneToOne() {
    const QSize view = widgets_.depthImage->size();
    zoom_.zoomTo(1 / widgets_.depthImage->devicePixelRatioF(), view.width() / 2.0, view.height() / 2.0, sizes());
    apply();
}

std::optional<double> ViewNavigator::zoomCellPixels() const {
    // No value stands for fitted, which setZoomCellPixels() turns back into fit().
    if (zoom_.isFitted()) return std::nullopt;
    return zoom_.cellPixels(sizes());
}

void ViewNavigator::setZoomCellPixels(std::optional<double> cellPixels) {
    if (cellPixels)
        zoom_.zoomTo(*cellPixels, 0, 0, sizes());
    else
        zoom_.fit();
    apply();
}

void ViewNavigator::wheel(QWheelEvent* event) {
    const int notches = event->angleDelta().y();
    // Accepted before the zero test, so a purely horizontal wheel movement is consumed too,
    // without zooming.
    event->accept();
    if (notches == 0) return;
    // Qt reports 120 for a usual notch. A delta of 60 from a finer wheel gives half a step, a
    // factor of about 1.19, and -120 undoes 120.
    zoomAt(std::pow(kZoomStep, notches / 120.0), event->position());
}

bool ViewNavigator::press(QMouseEvent* event) {
    // Another button pressed during a pan is swallowed and does not replace panButton_.
    if (isPanning()) return true;
    const Qt::MouseButton button = event->button();
    if (button != Qt::MiddleButton && !(button == Qt::LeftButton && spaceHeld_)) return false;
    panButton_ = button;
    panFrom_ = event->position().toPoint();
    showCursor();
    return true;
}

bool ViewNavigator::move(QMouseEvent* event) {
    if (!isPanning()) return false;
    const QPoint at = event->position().toPoint();
    const QPoint by = at - panFrom_;
    // Each move pans by the distance since the last event, so the start point must advance with
    // it.
    panFrom_ = at;
    zoom_.panBy(by.x(), by.y(), sizes());
    apply();
    return true;
}

bool ViewNavigator::release(QMouseEvent* event) {
    if (!isPanning()) return false;
    // Only the button that began the pan ends it; letting go of Space does not.
    if (event->button() == panButton_) {
        panButton_ = Qt::NoButton;
        showCursor();
    }
    return true;
}

void ViewNavigator::setSpaceHeld(bool held) {
    spaceHeld_ = held;
    showCursor();
}

void ViewNavigator::showCursor() {
    if (isPanning())
        widgets_.overlay->setCursor(Qt::ClosedHandCursor);
    else if (spaceHeld_)
        widgets_.overlay->setCursor(Qt::OpenHandCursor);
    else
        widgets_.overlay->unsetCursor();
}

void ViewNavigator::apply() {
    // Laying the column out anew maps the view too (laidOut); when nothing moved, map it here.
    widgets_.pictureColumn->setZoomed(!zoom_.isFitted());
    update();
}

void ViewNavigator::update() {
    // Stops re-entry when setting the mapping or the bars leads back here.
    if (updating_) return;
    updating_ = true;
    widgets_.depthImage->setMapping(mapping());
    showScrollBars();
    updating_ = false;
    // Emitted with the guard already lowered, so a directly connected slot that always calls
    // update() would recurse without end.
    emit viewChanged();
}

void ViewNavigator::showScrollBars() {
    const geo::ViewZoom::Sizes s = sizes();
    const auto set = [](QScrollBar* bar, const geo::ViewZoom::Scroll& scroll, double cellPixels) {
        // setRange can clamp the old value and signal it before the new one is set. The range must
        // come first, as setValue clamps to it.
        const QSignalBlocker quiet(bar);
        bar->setRange(0, scroll.maximum);
        bar->setPageStep(qMax(1, scroll.page));
        // One arrow click moves a whole cell but at least 20 pixels: 20 for cells of 8, 32 for
        // cells of 32.
        bar->setSingleStep(qMax(1, qRound(qMax(20.0, cellPixels))));
        bar->setValue(scroll.value);
    };
    const double cell = zoom_.cellPixels(s);
    set(widgets_.horizontalScrollBar, zoom_.horizontalScroll(s), cell);
    set(widgets_.verticalScrollBar, zoom_.verticalScroll(s), cell);
}

}  // namespace geoui
