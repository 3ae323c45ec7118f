/*
 * Draws contour lines and their depth labels over the picture of a grid, tracing them again only
 * when the kept ones no longer fit. paint picks a sampling step from the zoom, compares values,
 * levels, step and visible cells with what traced_ records, and calls trace when they differ and
 * the view is not merely moving. trace samples the grid, runs the contour generator and stores the
 * lines in grid positions, so that paint can reuse them at another pan or zoom by changing the
 * transform alone.
 */
#include "isobathOverlay.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <bit>
#include <cmath>

#include "dataSetFiles.h"
#include "numberFormat.h"

namespace geoui {

namespace {

// Both ranges include their last column and row, so a range contains itself.
bool contains(const geo::CellRange& outer, const geo::CellRange& inner) {
    return outer.firstColumn <= inner.firstColumn && inner.lastColumn <= outer.lastColumn &&
           outer.firstRow <= inner.firstRow && inner.lastRow <= outer.lastRow;
}

}  // namespace

void IsobathOverlay::setLevels(const geo::ContourLevels& levels) { levels_ = levels; }

void IsobathOverlay::trace(const geo::EditCellMatrix& grid, const geo::CellRange& cells, int step) {
    lines_.clear();
    lastError_.clear();
    // Recorded before anything can fail: a range too small to trace, or a failed trace, then
    // counts as done and is not tried again at each paint.
    traced_ = {generation_, levels_, step, cells, &grid, grid.rows(), grid.cols()};
    // Columns 8 to 29 at step 4 give 21 / 4 + 1 = 6 samples, the last at column 28, so sampling
    // never passes the range's end.
    const int width = (cells.lastColumn - cells.firstColumn) / step + 1;
    const int height = (cells.lastRow - cells.firstRow) / step + 1;
    if (width < 2 || height < 2) return;
    samples_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int i = 0; i < height; ++i) {
        const geo::EditCell* row = grid.data() + static_cast<std::size_t>(cells.firstRow + i * step) * grid.cols();
        float* out = samples_.data() + static_cast<std::size_t>(i) * width;
        for (int j = 0; j < width; ++j) {
            const geo::EditCell& c = row[cells.firstColumn + j * step];
            // The current value is the base plus the edit's difference.
            out[j] = c.base + c.diff;
        }
    }
    std::vector<geo::ContourLine> traced;
    try {
        traced = geo::traceIsobaths(samples_.data(), width, height, width, levels_);
    } catch (const std::exception& e) {
        lastError_ = QString::fromStdString(e.what());
        return;
    }
    // Sample positions to grid positions: sample j is the cell firstColumn + j * step.
    lines_.reserve(traced.size());
    for (const geo::ContourLine& t : traced) {
        Line line{t.depth, {}};
        line.points.reserve(static_cast<qsizetype>(t.points.size() / 2));
        // The points come as x, y pairs with sample j's centre at j + 0.5. With firstColumn 8 and
        // step 4, x = 2.5 is sample 2 and becomes 8 + 2 * 4 + 0.5 = 16.5, the centre of column 16.
        for (std::size_t k = 0; k + 1 < t.points.size(); k += 2)
            line.points.append(QPointF(cells.firstColumn + (t.points[k] - 0.5) * step + 0.5,
                                       cells.firstRow + (t.points[k + 1] - 0.5) * step + 0.5));
        line.bounds = line.points.boundingRect();
        lines_.push_back(std::move(line));
    }
}

bool IsobathOverlay::paint(QPainter& painter, const geo::PictureMapping& mapping, QSize viewSize,
                           const geo::EditCellMatrix& grid, bool moving) {
    // The mapping must describe this very grid: with other row or column counts the lines would
    // land on the wrong cells.
    if (mapping.isEmpty() || viewSize.isEmpty() || grid.rows() < 2 || grid.cols() < 2 ||
        mapping.rows() != grid.rows() || mapping.columns() != grid.cols())
        return false;
    const geo::ViewTransform& t = mapping.transform();
    // About one sample a view pixel, the step a power of two so that zooming within a band
    // keeps the lines.
    const double cellPixels = std::min(t.cellWidth, t.cellHeight);
    // Cells 0.3 pixels wide give ceil(3.33) = 4 and step 4; cells of 0.2 pixels give 5, rounded up
    // to step 8.
    const int step = cellPixels >= 1.0 ? 1 : static_cast<int>(std::bit_ceil(static_cast<unsigned>(std::ceil(1.0 / cellPixels))));
    const int lastColumn = grid.cols() - 1, lastRow = grid.rows() - 1;
    const geo::CellRange visible{std::clamp(mapping.columnAt(0), 0, lastColumn),
                                 std::clamp(mapping.columnAt(viewSize.width() - 1), 0, lastColumn),
                                 std::clamp(mapping.rowAt(0), 0, lastRow),
                                 std::clamp(mapping.rowAt(viewSize.height() - 1), 0, lastRow)};
    // The generation in traced_ starts at the greatest unsigned value and generation_ at 0, so the
    // first paint finds nothing to reuse and traces.
    const bool sameValues = traced_.generation == generation_ && traced_.levels == levels_ && traced_.grid == &grid &&
                            traced_.rows == grid.rows() && traced_.columns == grid.cols();
    const bool kept = sameValues && traced_.step == step && contains(traced_.cells, visible);
    // A moving view keeps the lines of the same values: tracing a view's worth of cells
    // takes longer than a frame.
    const bool waits = !kept && moving && sameValues;
    if (!kept && !waits) {
        // Half a view more on every side, so that panning finds the lines ready.
        const int marginX = (visible.lastColumn - visible.firstColumn) / 2 + step;
        const int marginY = (visible.lastRow - visible.firstRow) / 2 + step;
        // Visible columns 100 to 299 at step 1 give a margin of 199 / 2 + 1 = 100, so columns 0 to
        // 399 are traced, cut off at the grid's edges.
        geo::CellRange cells{std::max(0, visible.firstColumn - marginX), std::min(lastColumn, visible.lastColumn + marginX),
                             std::max(0, visible.firstRow - marginY), std::min(lastRow, visible.lastRow + marginY)};
        // Starting on a multiple of the step samples the same cells wherever the view was panned,
        // so lines do not shift between traces: column 13 at step 4 starts at 12.
        cells.firstColumn -= cells.firstColumn % step;
        cells.firstRow -= cells.firstRow % step;
        trace(grid, cells, step);
    }
    if (lines_.empty()) return waits;

    painter.save();
    painter.setClipRect(QRect(QPoint(0, 0), viewSize));
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Grid positions to view pixels; the pen stays one pixel wide.
    const QTransform toView(t.cellWidth, 0, 0, t.cellHeight, t.left, t.top);
    // Only the lines that reach into the view are drawn or labelled.
    const QRectF shown(visible.firstColumn - 1, visible.firstRow - 1, visible.lastColumn - visible.firstColumn + 3,
                       visible.lastRow - visible.firstRow + 3);
    // QRectF::intersects is false for a rectangle without width or height, so exactly straight
    // lines pass the first test by their zero size and are judged by the edge comparisons.
    std::vector<const Line*> inView;
    for (const Line& line : lines_)
        if (line.bounds.intersects(shown) || line.bounds.width() == 0 || line.bounds.height() == 0)
            if (line.bounds.right() >= shown.left() && line.bounds.left() <= shown.right() &&
                line.bounds.bottom() >= shown.top() && line.bounds.top() <= shown.bottom())
                inView.push_back(&line);
    painter.setTransform(toView, true);
    QPen pen(QColor(20, 20, 20, 210), 0);
    pen.setCosmetic(true);
    painter.setPen(pen);
    for (const Line* line : inView) painter.drawPolyline(line->points);
    // Labels are placed and drawn in view pixels, so the grid transform is undone for them.
    painter.setTransform(toView.inverted(), true);

    // One label a line, at its middle, where no other label is near.
    const QFontMetrics metrics(painter.font());
    std::vector<QRect> placed;
    const QRect view(QPoint(0, 0), viewSize);
    for (const Line* shownLine : inView) {
        const Line& line = *shownLine;
        // Very short lines get no label, and 200 labels are the limit for one paint.
        if (line.points.size() < 4 || placed.size() >= 200) continue;
        const QPointF at = toView.map(line.points[line.points.size() / 2]);
        const QString text = QString::fromStdString(geo::floatToText(line.depth, systemNumberFormat()));
        QRect box = metrics.boundingRect(text).adjusted(-2, -1, 2, 1);
        box.moveCenter(at.toPoint());
        if (!view.contains(box)) continue;
        // The room kept free is 30 pixels to each side and 12 above and below the label.
        const QRect room = box.adjusted(-30, -12, 30, 12);
        if (std::any_of(placed.begin(), placed.end(), [&](const QRect& r) { return r.intersects(room); })) continue;
        placed.push_back(box);
        painter.fillRect(box, QColor(255, 255, 255, 190));
        painter.drawText(box, Qt::AlignCenter, text);
    }
    painter.restore();
    return waits;
}

}  // namespace geoui
