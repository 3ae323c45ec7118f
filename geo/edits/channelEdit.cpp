/*
 * Lays a trapezoidal channel on a depth grid, lowers the cells to it and measures the material
 * involved. channelOnGrid converts map positions to cell units, checks the design and then fixes
 * the reach, which keep, applyTo and channelVolumes take as given. applyTo and channelVolumes walk
 * the cells through the same forEachChannelCell, so the cells measured are the cells the edit
 * considers. keep has to run before applyTo, because it copies the edit layer that applyTo
 * overwrites. channelVolumes also has to run first if it is to report what the edit removes.
 */
#include "channelEdit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "errors.h"
#include "mapRegion.h"
#include "profile.h"

namespace geo {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The centreline in metres (x east, y south from the grid's north-west corner) with the
// chainage at each vertex.
struct Centreline {
    std::vector<Point2> at;
    // Runs parallel to `at`: chainage[k] is the distance along the line to at[k]. metresOf puts a
    // 0 in it even for an empty centreline, so length() has an element to read.
    std::vector<double> chainage;
    double length() const { return chainage.back(); }
};

Centreline metresOf(const DredgeChannel& channel) {
    Centreline line;
    // A vertex repeated adds nothing but a segment without direction: left out.
    for (const auto& [x, y] : channel.centreline) {
        // Columns and rows are scaled separately, so cells need not be square: with columns of 2 m
        // and rows of 5 m, the vertex (10, 4) lands at (20, 20).
        const Point2 p{x * channel.columnMetres, y * channel.rowMetres};
        if (line.at.empty() || p.x != line.at.back().x || p.y != line.at.back().y) line.at.push_back(p);
    }
    line.chainage.push_back(0);
    for (std::size_t k = 1; k < line.at.size(); ++k)
        line.chainage.push_back(line.chainage.back() +
                                std::hypot(line.at[k].x - line.at[k - 1].x, line.at[k].y - line.at[k - 1].y));
    return line;
}

// The design surface's depth at a distance from the centreline: the bottom, then the side
// slope rising 1 m every `slope` metres; vertical walls (-infinity) beyond a bottom with
// no slope.
double designDepthAt(const ChannelDesign& d, double distance) {
    // Depths are positive down, so rising means a smaller number. With a bottom 20 m wide at 12 m
    // and a slope of 3, a distance of 10 m gives 12, and 16 m gives 12 - 6 / 3 = 10.
    const double half = d.bottomWidth / 2;
    if (distance <= half) return d.depth;
    // Minus infinity is shallower than any bed, so the test `now < target` in applyTo fails there
    // and nothing outside the walls is cut. It also avoids a division by zero.
    if (d.slope <= 0) return -kInfinity;
    return d.depth - (distance - half) / d.slope;
}

// The shallowest depth with data (the slopes reach no further than where they meet it).
// The sum in float may round the other way from val()'s, by far less than the margin.
double shallowestDepth(const EditCellMatrix& m) {
    float least = std::numeric_limits<float>::infinity();
    for (const EditCell& c : m.cells()) {
        const float v = c.base + c.diff;  // NaN compares false: cells without data drop out
        least = v < least ? v : least;
    }
    // The margin makes the bed count as 1 mm shallower, which can widen the reach but not narrow
    // it. A grid without any data gives plus infinity, which reachOf takes as no slope to follow.
    return std::isfinite(least) ? static_cast<double>(least) - 1e-3 : kInfinity;
}

// How far from the centreline the design surface or the overdepth below it can reach a bed
// no shallower than `shallowest`.
double reachOf(const ChannelDesign& d, double shallowest) {
    const double half = d.bottomWidth / 2;
    // Vertical walls, or a grid without data, leave just the bottom, so the reach is half its
    // width.
    if (d.slope <= 0 || !std::isfinite(shallowest)) return half;
    // The overdepth surface lies deeper than the design and so meets a given bed further out,
    // hence the sum. With half 10, slope 3, depth 12, overdepth 0.5 and shallowest 4, the reach is
    // 10 + 3 * 8.5 = 35.5 m. A bed deeper than both surfaces gives a negative difference, held at
    // 0.
    return half + d.slope * std::max(0.0, d.depth + d.overdepth - shallowest);
}

// The cells within `reach` of the centreline, row by row, each with its distance and
// chainage: visit(row, column, distance, chainage). Cells whose nearest point is beyond an
// end of the line are left out: the channel ends square.
template <class Visit>
void forEachChannelCell(const Centreline& line, double reach, double columnMetres, double rowMetres, int rows,
                        int columns, Visit visit) {
    if (rows <= 0 || columns <= 0 || line.at.size() < 2) return;
    double top = kInfinity, bottom = -kInfinity;
    for (const Point2& p : line.at) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // Clamped as doubles first: a reach beyond the grid must not overflow an int.
    auto index = [](double at, int count) { return static_cast<int>(std::clamp(at, -1.0, static_cast<double>(count))); };
    // Subtracting 0.5 turns a position in metres into an index counted at cell centres. Rounding
    // goes outward at both ends, so a row on the edge is tested rather than missed: 37 m with rows
    // of 10 m gives 3.2, hence row 3. The exact distance test comes later.
    const int firstRow = std::max(0, index(std::floor((top - reach) / rowMetres - 0.5), rows));
    const int lastRow = std::min(rows - 1, index(std::ceil((bottom + reach) / rowMetres - 0.5), rows));
    struct Best {
        double distance = kInfinity;
        double chainage = 0;
        bool beyondEnd = false;
    };
    // One row of scratch, reused for each row. Every entry must be back at its default when a row
    // starts, or a distance from the row before would win.
    std::vector<Best> best(static_cast<std::size_t>(columns));
    const std::size_t segments = line.at.size() - 1;
    for (int r = firstRow; r <= lastRow; ++r) {
        const double y = (r + 0.5) * rowMetres;
        // An empty range to begin with: if no segment comes near this row, the last loop has
        // nothing to visit or reset.
        int touchedFrom = columns, touchedTo = -1;
        for (std::size_t s = 0; s < segments; ++s) {
            const Point2 a = line.at[s], b = line.at[s + 1];
            const double ex = b.x - a.x, ey = b.y - a.y, length2 = ex * ex + ey * ey;
            // Guards the divisions by length2 below. Distinct vertices can still get here when
            // they lie so close that the squares underflow to 0.
            if (length2 <= 0) continue;
            // The stretch of the segment within reach of this row, and the columns around it.
            double t0 = 0, t1 = 1;
            if (ey == 0) {
                if (std::abs(a.y - y) > reach) continue;
            } else {
                // Where the segment crosses the two lines `reach` above and below the row. Which
                // comes first depends on the segment running north or south, hence the min and
                // max. From y = 0 to 100 with a reach of 20 and the row at 50, the stretch is 0.3
                // to 0.7.
                const double ta = (y - reach - a.y) / ey, tb = (y + reach - a.y) / ey;
                t0 = std::max(0.0, std::min(ta, tb));
                t1 = std::min(1.0, std::max(ta, tb));
                if (t0 > t1) continue;
            }
            const double segmentLength = std::sqrt(length2);
            // A cell of this row within reach of the segment has its nearest point on that
            // stretch, so widening the stretch's x range by the reach covers such cells. A long
            // diagonal segment then costs a few columns per row instead of the full width.
            const double x0 = std::min(a.x + ex * t0, a.x + ex * t1) - reach;
            const double x1 = std::max(a.x + ex * t0, a.x + ex * t1) + reach;
            const int c0 = std::max(0, index(std::floor(x0 / columnMetres - 0.5), columns));
            const int c1 = std::min(columns - 1, index(std::ceil(x1 / columnMetres - 0.5), columns));
            if (segments == 1) {
                // One segment: each cell's nearest point is on it, visited straight away.
                for (int c = c0; c <= c1; ++c) {
                    const double x = (c + 0.5) * columnMetres;
                    // The position of the cell's projection along the segment: 0 at a, 1 at b. For
                    // a segment from (0, 0) to (100, 0), a centre at x = 30 gives 3000 / 10000 =
                    // 0.3.
                    const double t = ((x - a.x) * ex + (y - a.y) * ey) / length2;
                    if (t < 0 || t > 1) continue;  // beyond an end: the channel ends square
                    const double px = x - (a.x + ex * t), py = y - (a.y + ey * t);
                    const double distance = std::sqrt(px * px + py * py);
                    if (distance <= reach) visit(r, c, distance, t * segmentLength);
                }
                // The scratch row and the touched range stay as they were, so the loop after the
                // segments does not visit these cells a second time.
                continue;
            }
            for (int c = c0; c <= c1; ++c) {
                Best& cell = best[static_cast<std::size_t>(c)];
                const double x = (c + 0.5) * columnMetres;
                const double t = ((x - a.x) * ex + (y - a.y) * ey) / length2;
                // Clamping makes the nearest point a vertex for cells past a segment's end. At an
                // inner vertex this gives the round joint; the unclamped t is kept for the test of
                // the channel's ends.
                const double tc = std::clamp(t, 0.0, 1.0);
                // A plain root: std::hypot's care for overflow costs more than the
                // whole step, and metres on a grid stay far from it.
                const double px = x - (a.x + ex * tc), py = y - (a.y + ey * tc);
                const double distance = std::sqrt(px * px + py * py);
                // On a tie the earlier segment stays. At a shared vertex both give the same
                // nearest point, so the chainage does not depend on the choice.
                if (distance < cell.distance) {
                    cell.distance = distance;
                    cell.chainage = line.chainage[s] + tc * segmentLength;
                    // Decided again with each nearer segment, so a cell past the start of the
                    // first segment still belongs to the channel if a later segment passes closer
                    // to it.
                    cell.beyondEnd = (s == 0 && t < 0) || (s + 1 == segments && t > 1);
                }
            }
            touchedFrom = std::min(touchedFrom, c0);
            touchedTo = std::max(touchedTo, c1);
        }
        // The range may span columns that no segment tested; their distance is still infinite, so
        // they fail the reach test. Resetting just this range restores the scratch row without
        // clearing its full width.
        for (int c = touchedFrom; c <= touchedTo; ++c) {
            Best& cell = best[static_cast<std::size_t>(c)];
            if (!cell.beyondEnd && cell.distance <= reach) visit(r, c, cell.distance, cell.chainage);
            cell = Best{};
        }
    }
}

}  // namespace

std::string DredgeChannel::describe(NumberFormat format) const {
    return "Channel " + edits::metresText(design.bottomWidth, format) + " wide to " +
           edits::metresText(design.depth, format);
}

// The grid is not looked at, which is why read and channelOnGrid can pass an empty one.
// Comparisons are written as !(x > 0) so that NaN, for which every comparison is false, is refused
// as well.
void DredgeChannel::check(const EditableGrid&) const {
    auto finite = [](double v) { return std::isfinite(v); };
    if (centreline.size() < 2) throw Refusal("A channel needs a centreline of at least 2 vertices");
    for (const auto& [x, y] : centreline)
        if (!finite(x) || !finite(y)) throw Refusal("A vertex of the centreline is not a finite position");
    if (!(columnMetres > 0) || !(rowMetres > 0) || !finite(columnMetres) || !finite(rowMetres))
        throw Refusal("A channel needs cells of a size in metres");
    // Comes after the tests of vertices and cell sizes because it computes with them. It catches a
    // line whose vertices all coincide, which passes the count of 2.
    if (!(channelLength(*this) > 0)) throw Refusal("The centreline of a channel has no length");
    if (!(design.bottomWidth > 0) || !finite(design.bottomWidth))
        throw Refusal("The bottom width of a channel must be a number of metres above 0");
    if (!finite(design.depth)) throw Refusal("The design depth of a channel must be a number of metres");
    if (!(design.slope >= 0) || !finite(design.slope))
        throw Refusal("The side slope 1 : N of a channel needs N of 0 or more");
    if (!(design.overdepth >= 0) || !finite(design.overdepth))
        throw Refusal("The allowed overdepth of a channel must be 0 m or more");
    // A reach of 0 has to pass, since channelOnGrid checks the channel before it has worked the
    // reach out.
    if (!(reachMetres >= 0) || !finite(reachMetres)) throw Refusal("The reach of a channel must be 0 m or more");
}

double channelLength(const DredgeChannel& channel) {
    if (channel.centreline.size() < 2) return 0;
    const Centreline line = metresOf(channel);
    return line.at.size() < 2 ? 0 : line.length();
}

// Keeps a whole rectangle rather than the changed cells, so no distance is computed here. The
// rectangle must contain every cell applyTo can visit, so both have to use the same reach. The
// edit layer is enough for undoing, as applyTo does not touch the loaded values.
EditUndo DredgeChannel::keep(const EditableGrid& grid) const {
    const EditCellMatrix& m = grid.matrix;
    EditUndo undo;
    undo.applied = true;
    const Centreline line = metresOf(*this);
    // The box of every cell within reach of the centreline's vertices' box.
    double left = kInfinity, right = -kInfinity, top = kInfinity, bottom = -kInfinity;
    for (const Point2& p : line.at) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    auto cellOf = [](double metres, double size, int count, bool first) {
        // Rounds outward and clamps before the cast, as forEachChannelCell does for its rows and
        // columns.
        const double at = first ? std::floor(metres / size - 0.5) : std::ceil(metres / size - 0.5);
        return static_cast<int>(std::clamp(at, -1.0, static_cast<double>(count)));
    };
    const double reach = reachMetres;
    const int c0 = std::max(0, cellOf(left - reach, columnMetres, m.cols(), true));
    const int c1 = std::min(m.cols() - 1, cellOf(right + reach, columnMetres, m.cols(), false));
    const int r0 = std::max(0, cellOf(top - reach, rowMetres, m.rows(), true));
    const int r1 = std::min(m.rows() - 1, cellOf(bottom + reach, rowMetres, m.rows(), false));
    // For a channel wholly off the grid the kept range stays empty, yet the undo still counts as
    // applied.
    if (r1 >= r0 && c1 >= c0) {
        undo.cells = CellRange{c0, c1, r0, r1};
        undo.editLayer = edits::editLayerOf(m, undo.cells);
    }
    return undo;
}

void DredgeChannel::applyTo(EditableGrid& grid) const {
    EditCellMatrix& m = grid.matrix;
    const Centreline line = metresOf(*this);
    forEachChannelCell(line, reachMetres, columnMetres, rowMetres, m.rows(), m.cols(), [&](int r, int c, double distance, double) {
        EditCell& cell = m(r, c);
        const float now = cell.val();
        const double target = designDepthAt(design, distance);
        // Lowered onto the design surface where it stands above it; never raised.
        if (now == now && now < target) cell.diff = static_cast<float>(target - static_cast<double>(cell.base));
    });
}

void DredgeChannel::write(StepFieldsOut& out) const {
    out.points("centreline", centreline);
    out.number("column_metres", columnMetres);
    out.number("row_metres", rowMetres);
    out.number("bottom_width", design.bottomWidth);
    out.number("depth", design.depth);
    out.number("slope", design.slope);
    // The reach is stored, not worked out again on reading: the grid's shallowest cell may differ
    // by then, and a replay has to visit the same cells.
    out.number("overdepth", design.overdepth);
    out.number("reach", reachMetres);
}

DredgeChannel DredgeChannel::read(std::string_view, const StepFieldsIn& in) {
    DredgeChannel c;
    c.centreline = in.points("centreline");
    c.columnMetres = in.number("column_metres");
    c.rowMetres = in.number("row_metres");
    // The values fill ChannelDesign by position, so their order has to follow the order of its
    // fields.
    c.design = {in.number("bottom_width"), in.number("depth"), in.number("slope"), in.number("overdepth")};
    c.reachMetres = in.number("reach");
    try {
        // Values in a log can be well formed and still make no channel. The refusal is passed on
        // through `in`, so that it is reported as a fault of that step.
        c.check(EditableGrid{});
    } catch (const Refusal& e) {
        in.refuse(e.what());
    }
    return c;
}

DredgeChannel channelOnGrid(const std::vector<Point2>& centreline, const RasterHeader& header,
                            const EditCellMatrix& grid, const ChannelDesign& design) {
    const int rows = grid.rows();
    if (!hasMapPlace(header))
        throw Refusal("The grid has no place in map coordinates (no georeferenced header): a channel needs one");
    DredgeChannel channel;
    // Map y grows northward while rows count from the north, hence the subtraction from `rows`;
    // the header's northing is the southern edge. With 100 rows of 5 m and a northing of 1000, y =
    // 1200 gives row 100 - 40 = 60.
    for (const Point2& p : centreline)
        channel.centreline.emplace_back((p.x - header.easting) / header.dx, rows - (p.y - header.northing) / header.dy);
    channel.columnMetres = header.dx;
    channel.rowMetres = header.dy;
    channel.design = design;
    channel.check(EditableGrid{});
    // Set after the check, so the pass over the whole grid and the arithmetic run on a valid
    // design.
    channel.reachMetres = reachOf(design, shallowestDepth(grid));
    return channel;
}

ChannelVolumes channelVolumes(const DredgeChannel& channel, const EditableGrid& grid, double sectionSpacing) {
    // Beyond refusing a bad design, this guarantees a line of at least two distinct vertices,
    // which the cross-sections below index without a test.
    channel.check(grid);
    const EditCellMatrix& m = grid.matrix;
    const ChannelDesign& d = channel.design;
    const Centreline line = metresOf(channel);
    const double length = line.length();
    const double reach = channel.reachMetres;
    const double cellArea = channel.columnMetres * channel.rowMetres;
    const bool bySection = sectionSpacing > 0 && std::isfinite(sectionSpacing);
    // The small subtraction keeps a rounding error in the length from adding a section of almost
    // no length. A length of 250 with a spacing of 100 gives 3 sections, the last from 200 to 250.
    const double sectionsWanted = bySection ? std::max(1.0, std::ceil(length / sectionSpacing - 1e-9)) : 0;
    // Tested while still a double: a tiny spacing can give a count, even infinity, that does not
    // fit the integer cast on the next line.
    if (sectionsWanted > 1e6) throw Refusal("More than a million sections: take a larger distance between them");
    const std::size_t sectionCount = static_cast<std::size_t>(sectionsWanted);

    ChannelVolumes v;
    v.sections.resize(sectionCount);
    for (std::size_t k = 0; k < sectionCount; ++k) {
        v.sections[k].from = static_cast<double>(k) * sectionSpacing;
        v.sections[k].to = std::min(length, static_cast<double>(k + 1) * sectionSpacing);
    }
    forEachChannelCell(line, reach, channel.columnMetres, channel.rowMetres, m.rows(), m.cols(),
                       [&](int r, int c, double distance, double chainage) {
                           const float now = m(r, c).val();
                           const bool inBottom = distance <= d.bottomWidth / 2;
                           if (now != now) {
                               if (inBottom) ++v.cellsWithoutData;
                               return;
                           }
                           const double design = designDepthAt(d, distance);
                           // Outside vertical walls there is no design surface to measure against,
                           // so the cell enters neither the volumes nor the counts.
                           if (!std::isfinite(design)) return;
                           const double above = now < design ? (design - now) * cellArea : 0.0;
                           // The layer still in place between the design surface and the overdepth
                           // below it. With the design at 12 and an overdepth of 0.5, a bed at 10
                           // gives the full 0.5 m, a bed at 12.2 gives 0.3 and a bed at 13 gives
                           // 0.
                           const double over = std::max(0.0, design + d.overdepth - std::max<double>(now, design)) * cellArea;
                           if (above > 0)
                               ++v.cellsLowered;
                           else if (inBottom)
                               ++v.cellsUntouched;
                           v.aboveDesign += above;
                           v.withinOverdepth += over;
                           if (sectionCount > 0) {
                               // A centre exactly on a boundary belongs to the section that starts
                               // there. The cap keeps a chainage equal to the full length in the
                               // last section: 300 / 100 would otherwise give index 3 of 3
                               // sections.
                               const std::size_t k = std::min(
                                   sectionCount - 1, static_cast<std::size_t>(std::max(0.0, chainage / sectionSpacing)));
                               v.sections[k].aboveDesign += above;
                               v.sections[k].withinOverdepth += over;
                           }
                       });
    if (sectionCount == 0) return v;

    // The cross-section at a chainage: the bed sampled bilinearly across the channel, a
    // quarter of a cell apart, and the areas above the design and within the overdepth by
    // the trapezoid rule.
    const int rows = m.rows(), columns = m.cols();
    auto current = [&](int r, int c) { return m(r, c).val(); };
    const double h = std::min(channel.columnMetres, channel.rowMetres) / 4;
    // Across the channel no further than the grid reaches.
    const double across = std::min(reach, std::hypot(rows * channel.rowMetres, columns * channel.columnMetres));
    auto areasAt = [&](double chainage) {
        // Finds the last segment that starts at or before the chainage. At an inner vertex the
        // section is therefore cut square to the segment that leaves it, and at the full length
        // the last segment is used with t = 1.
        std::size_t s = 0;
        while (s + 2 < line.at.size() && line.chainage[s + 1] <= chainage) ++s;
        const Point2 a = line.at[s], b = line.at[s + 1];
        const double segment = line.chainage[s + 1] - line.chainage[s];
        const double t = segment > 0 ? std::clamp((chainage - line.chainage[s]) / segment, 0.0, 1.0) : 0.0;
        const Point2 centre{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        // A unit vector, so u below is in metres. With y running south it points to the right of
        // the direction of travel: a segment due east gives (0, 1).
        const Point2 normal{-(b.y - a.y) / segment, (b.x - a.x) / segment};
        // One more sample than intervals, so both edges are sampled; the spacing is then fitted to
        // the width and does not exceed h.
        const int samples = static_cast<int>(std::ceil(2 * across / h)) + 1;
        const double spacing = samples > 1 ? 2 * across / (samples - 1) : 0;
        double above = 0, over = 0, lastAbove = 0, lastOver = 0;
        for (int i = 0; i < samples; ++i) {
            const double u = -across + i * spacing;
            const Point2 p{centre.x + normal.x * u, centre.y + normal.y * u};
            // Subtracting 0.5 makes a cell's centre come out at its whole index, since centres lie
            // half a cell in from the edge.
            const double bed = bilinearAtCell(rows, columns, p.x / channel.columnMetres - 0.5,
                                              p.y / channel.rowMetres - 0.5, current);
            // The distance is to this segment's own line, not to the nearest point of the whole
            // centreline as in the cell method, so the two volumes can differ near bends.
            const double design = designDepthAt(d, std::abs(u));
            double cut = 0, allowance = 0;
            // A sample without data or outside vertical walls counts as zero height and still
            // takes part in the trapezoids, so the area tapers over one spacing instead of
            // stopping short.
            if (bed == bed && std::isfinite(design)) {
                cut = std::max(0.0, design - bed);
                allowance = std::max(0.0, design + d.overdepth - std::max(bed, design));
            }
            if (i > 0) {
                // Heights of 2 m and 3 m at a spacing of 0.25 m add 0.625 m2. The first sample has
                // no neighbour yet and just sets the starting heights.
                above += (cut + lastAbove) / 2 * spacing;
                over += (allowance + lastOver) / 2 * spacing;
            }
            lastAbove = cut;
            lastOver = allowance;
        }
        return std::pair{above, over};
    };
    std::tie(v.areaAboveAtStart, v.areaOverdepthAtStart) = areasAt(0);
    // Each section's end area is carried over as the next one's start, so a shared cross-section
    // is sampled once. This depends on the sections being in order along the line without gaps.
    double startAbove = v.areaAboveAtStart, startOver = v.areaOverdepthAtStart;
    for (ChannelVolumes::Section& s : v.sections) {
        std::tie(s.areaAboveAtEnd, s.areaOverdepthAtEnd) = areasAt(s.to);
        // End areas of 40 and 60 m2 over 100 m give 5000 m3. The section's true length is used, so
        // a short last section is not counted at full spacing.
        s.aboveDesignByEndAreas = (startAbove + s.areaAboveAtEnd) / 2 * (s.to - s.from);
        s.withinOverdepthByEndAreas = (startOver + s.areaOverdepthAtEnd) / 2 * (s.to - s.from);
        v.aboveDesignByEndAreas += s.aboveDesignByEndAreas;
        v.withinOverdepthByEndAreas += s.withinOverdepthByEndAreas;
        startAbove = s.areaAboveAtEnd;
        startOver = s.areaOverdepthAtEnd;
    }
    return v;
}

std::string channelVolumesCsv(const ChannelVolumes& v, double length) {
    // Adding 0.0 turns a negative zero, left when a tiny negative value is rounded, into a plain
    // zero without a minus sign.
    auto number = [](double x) { return fmt::format("{}", std::round(x * 1000) / 1000 + 0.0); };
    std::string out =
        "section,from,to,above_design_cells,above_design_end_areas,within_overdepth_cells,within_overdepth_end_areas\n";
    for (std::size_t k = 0; k < v.sections.size(); ++k) {
        const ChannelVolumes::Section& s = v.sections[k];
        out += fmt::format("{},{},{},{},{},{},{}\n", k + 1, number(s.from), number(s.to), number(s.aboveDesign),
                           number(s.aboveDesignByEndAreas), number(s.withinOverdepth),
                           number(s.withinOverdepthByEndAreas));
    }
    const bool sections = !v.sections.empty();
    // The totals are rounded from the full sums, not added up from the rounded rows, so they can
    // differ from the rows' sum in the last digit. The length is the caller's and is not compared
    // with the sections.
    out += fmt::format("total,0,{},{},{},{},{}\n", number(length), number(v.aboveDesign),
                       sections ? number(v.aboveDesignByEndAreas) : std::string(), number(v.withinOverdepth),
                       sections ? number(v.withinOverdepthByEndAreas) : std::string());
    return out;
}

}  // namespace geo
