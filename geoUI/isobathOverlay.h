#pragma once
// The isobaths drawn over the depth picture: lines of equal depth at an interval or at
// listed depths, labelled with their depth, traced by GDAL's contour generator from the
// grid's current values, so that an edit shows in them at once.
//
// Only the cells around the view are traced, at about one sample a view pixel (every
// cell from 1:1 in, every n-th cell and row when zoomed out), and the lines are kept
// while the view stays within the traced cells: panning and redrawing reuse them; a new
// picture (an edit), other levels or another zoom band trace again.

#include <QPolygonF>
#include <QString>
#include <vector>

#include "baseTypes.h"
#include "isobaths.h"
#include "pictureMapping.h"

class QPainter;

namespace geoui {

class IsobathOverlay {
public:
    void setLevels(const geo::ContourLevels& levels);
    const geo::ContourLevels& levels() const { return levels_; }
    // The grid's values changed (a new picture was coloured): trace anew on the next paint.
    void gridChanged() { ++generation_; }

    // Draws the lines over the view of `viewSize` view pixels through `mapping`, tracing
    // first where the kept lines do not cover the view. While the view is moving
    // (`moving`), lines kept for the same values and levels are drawn as they are and the
    // trace waits: returns true when it waits (the caller paints again once the view
    // rests). New values or levels are traced at once. Failures to trace draw nothing and
    // are kept in lastError().
    bool paint(QPainter& painter, const geo::PictureMapping& mapping, QSize viewSize, const geo::EditCellMatrix& grid,
               bool moving = false);
    const QString& lastError() const { return lastError_; }
    // How many lines are kept (all depths), for tests and the benchmark.
    int lineCount() const { return static_cast<int>(lines_.size()); }

private:
    struct Line {
        double depth;
        QPolygonF points;  // grid positions (column, row)
        QRectF bounds;     // of the points
    };
    void trace(const geo::EditCellMatrix& grid, const geo::CellRange& cells, int step);

    geo::ContourLevels levels_{5.0, {}};
    unsigned generation_ = 0;
    // What the kept lines were traced for.
    struct Traced {
        unsigned generation = ~0u;
        geo::ContourLevels levels;
        int step = 0;
        geo::CellRange cells{0, -1, 0, -1};
        const void* grid = nullptr;
        int rows = 0, columns = 0;
    } traced_;
    std::vector<Line> lines_;
    std::vector<float> samples_;
    QString lastError_;
};

}  // namespace geoui
