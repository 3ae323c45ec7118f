/*
 * Turns a brush stroke into changed cell values, and keeps, writes and reads it as one edit.
 * brushDabs spaces dab centres along the path, and applyTo lays them in order, each dab working on
 * the values the earlier ones left. keep must run before applyTo, because it saves the edit layer
 * of the cells brushCells names, which is what an undo has to restore. read passes a stroke from a
 * log through check, so its settings meet the same limits as any other stroke that is checked.
 */
#include "brush.h"

#include <algorithm>
#include <cmath>

#include "errors.h"

namespace geo {

namespace {

// The order must match BrushMode: write indexes this table by the mode and read casts the position
// found back to one. kWords in describe depends on the same order.
constexpr std::string_view kModeNames[] = {"raise", "lower", "smooth", "flatten"};

// The modes whose strength is a share of the way to a target, not metres; check caps it at 1 for
// them.
bool fractionMode(BrushMode mode) { return mode == BrushMode::smooth || mode == BrushMode::flatten; }

// One dab at (x, y): the cells within the radius, their weights, applied at once.
void dab(EditCellMatrix& m, const BrushStroke& s, double x, double y, std::vector<float>& before) {
    // The box is clamped to the grid. The casts to int hold because check limits path positions to
    // below 1e9 and the radius to 1000.
    const int r0 = std::max(0, static_cast<int>(std::floor(y - s.radius))),
              r1 = std::min(m.rows() - 1, static_cast<int>(std::floor(y + s.radius)));
    const int c0 = std::max(0, static_cast<int>(std::floor(x - s.radius))),
              c1 = std::min(m.cols() - 1, static_cast<int>(std::floor(x + s.radius)));
    if (r0 > r1 || c0 > c1) return;
    // Smoothing reads the values as they were before the dab, a cell beyond its box too.
    const int br0 = std::max(0, r0 - 1), br1 = std::min(m.rows() - 1, r1 + 1);
    const int bc0 = std::max(0, c0 - 1), bc1 = std::min(m.cols() - 1, c1 + 1);
    const int bw = bc1 - bc0 + 1;
    if (s.mode == BrushMode::smooth) {
        // The copy starts at (br0, bc0) and is bw wide. The buffer belongs to applyTo and is
        // reused from dab to dab, which saves an allocation for each.
        before.resize(static_cast<std::size_t>(br1 - br0 + 1) * static_cast<std::size_t>(bw));
        for (int r = br0; r <= br1; ++r)
            for (int c = bc0; c <= bc1; ++c)
                before[static_cast<std::size_t>(r - br0) * bw + (c - bc0)] = m(r, c).val();
    }
    const double r2 = s.radius * s.radius;
    for (int r = r0; r <= r1; ++r) {
        const double dy = r + 0.5 - y;
        for (int c = c0; c <= c1; ++c) {
            const double dx = c + 0.5 - x;
            const double d2 = dx * dx + dy * dy;
            // The weight is zero at the radius itself, so leaving out the rim changes nothing.
            if (d2 >= r2) continue;
            EditCell& cell = m(r, c);
            const float now = cell.val();
            if (std::isnan(now)) continue;
            // With radius 5 and strength 1, a cell 2.5 away has d2 / r2 = 0.25, so fall is 0.75
            // and w is 0.5625.
            const double fall = 1 - d2 / r2;
            const double w = fall * fall * s.strength;
            double value = now;
            switch (s.mode) {
            // Values are depths, so raising the terrain subtracts and lowering it adds.
            case BrushMode::raise: value = now - w; break;
            case BrushMode::lower: value = now + w; break;
            case BrushMode::flatten: value = now + w * (s.depth - now); break;
            case BrushMode::smooth: {
                double sum = 0;
                int n = 0;
                // Neighbours come from the copy, since cells earlier in this loop have already
                // been changed. n is at least 1: the cell itself has data, or it would have been
                // skipped above.
                for (int y2 = std::max(br0, r - 1); y2 <= std::min(br1, r + 1); ++y2)
                    for (int x2 = std::max(bc0, c - 1); x2 <= std::min(bc1, c + 1); ++x2) {
                        const float v = before[static_cast<std::size_t>(y2 - br0) * bw + (x2 - bc0)];
                        if (!std::isnan(v)) sum += v, ++n;
                    }
                value = now + w * (sum / n - now);
                break;
            }
            }
            // The edit is held as a difference from base, which stays untouched.
            cell.diff = static_cast<float>(value - static_cast<double>(cell.base));
        }
    }
}

}  // namespace

// Spacing carries over from one segment to the next, so the dabs do not depend on how finely the
// path was sampled along a straight line. With radius 5 the spacing is 1.25: a first segment of
// length 3 gets dabs at 0, 1.25 and 2.5, and the next segment's first dab lies 0.75 along it.
std::vector<std::pair<double, double>> brushDabs(const BrushStroke& s) {
    std::vector<std::pair<double, double>> dabs;
    if (s.path.empty()) return dabs;
    const double spacing = std::max(0.5, s.radius / 4);
    dabs.push_back(s.path.front());
    // The distance walked since the last dab.
    double walked = 0;
    for (std::size_t i = 1; i < s.path.size(); ++i) {
        const auto [x0, y0] = s.path[i - 1];
        const auto [x1, y1] = s.path[i];
        const double length = std::hypot(x1 - x0, y1 - y0);
        double at = spacing - walked;  // along this segment
        // walked stays below spacing, so at starts above 0. A repeated point gives a segment of
        // length 0, which skips the loop and its division and leaves walked as it was.
        while (at <= length) {
            const double t = at / length;
            dabs.emplace_back(x0 + t * (x1 - x0), y0 + t * (y1 - y0));
            at += spacing;
        }
        walked = length - (at - spacing);
    }
    return dabs;
}

// Takes the bounding box of the path, widened by the radius. Dabs lie on the lines between path
// points, so no dab writes outside it; if dab's reach grows, this must grow too, or undo would
// miss cells.
std::optional<CellRange> brushCells(const BrushStroke& s, int rows, int columns) {
    if (s.path.empty() || rows <= 0 || columns <= 0) return std::nullopt;
    double x0 = s.path.front().first, x1 = x0, y0 = s.path.front().second, y1 = y0;
    for (const auto& [x, y] : s.path) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    // Clamped as doubles before the casts below, so that a far-off position does not overflow an
    // int.
    const double c0 = std::max(0.0, std::floor(x0 - s.radius)), c1 = std::min(columns - 1.0, std::floor(x1 + s.radius));
    const double r0 = std::max(0.0, std::floor(y0 - s.radius)), r1 = std::min(rows - 1.0, std::floor(y1 + s.radius));
    if (c0 > c1 || r0 > r1) return std::nullopt;
    return CellRange{static_cast<int>(c0), static_cast<int>(c1), static_cast<int>(r0), static_cast<int>(r1)};
}

std::string BrushStroke::describe(NumberFormat) const {
    static constexpr const char* kWords[] = {"Raise", "Lower", "Smooth", "Flatten"};
    return std::string("Brush: ") + kWords[static_cast<int>(mode)];
}

void BrushStroke::check(const EditableGrid&) const {
    // The tests are written as a negated "within range", so that NaN, which fails each comparison,
    // is refused as well.
    if (!(radius >= 0.5 && radius <= kMostRadius)) throw Refusal("The brush radius must be from 0.5 to 1000 cells");
    if (!(strength > 0 && std::isfinite(strength)) || (fractionMode(mode) && strength > 1))
        throw Refusal(fractionMode(mode) ? "The brush strength must be above 0 and at most 1"
                                         : "The brush strength must be a number of metres above 0");
    if (mode == BrushMode::flatten && !std::isfinite(depth)) throw Refusal("The brush's depth must be a number");
    if (path.empty()) throw Refusal("A brush stroke needs a path");
    for (const auto& [x, y] : path)
        if (!(std::fabs(x) < 1e9 && std::fabs(y) < 1e9)) throw Refusal("A brush stroke's path lies beyond the grid");
}

// For a stroke wholly off the grid the undo is still marked applied, with no cells or edit layer
// filled in.
EditUndo BrushStroke::keep(const EditableGrid& grid) const {
    EditUndo undo;
    undo.applied = true;
    if (const std::optional<CellRange> box = brushCells(*this, grid.matrix.rows(), grid.matrix.cols())) {
        undo.cells = *box;
        undo.editLayer = edits::editLayerOf(grid.matrix, *box);
    }
    return undo;
}

void BrushStroke::applyTo(EditableGrid& grid) const {
    std::vector<float> before;
    for (const auto& [x, y] : brushDabs(*this)) dab(grid.matrix, *this, x, y, before);
}

void BrushStroke::write(StepFieldsOut& out) const {
    out.text("mode", kModeNames[static_cast<int>(mode)]);
    out.number("radius", radius);
    out.number("strength", strength);
    // Depth is written for flatten only, and read asks for it only then; in other modes a stroke
    // read back has the default depth of 0.
    if (mode == BrushMode::flatten) out.number("depth", depth);
    out.points("path", path);
}

BrushStroke BrushStroke::read(std::string_view, const StepFieldsIn& in) {
    BrushStroke s;
    const std::string mode = in.text("mode");
    const auto* found = std::find(std::begin(kModeNames), std::end(kModeNames), mode);
    if (found == std::end(kModeNames)) in.refuse("its mode must be raise, lower, smooth or flatten");
    s.mode = static_cast<BrushMode>(found - std::begin(kModeNames));
    s.radius = in.number("radius");
    s.strength = in.number("strength");
    if (s.mode == BrushMode::flatten) s.depth = in.number("depth");
    s.path = in.points("path");
    // A refusal from check is passed on through in.refuse, so that bad values are reported in the
    // same way as an unknown mode.
    try {
        s.check(EditableGrid{});  // the stroke's own values: no grid needed
    } catch (const Refusal& e) {
        in.refuse(e.what());
    }
    return s;
}

}  // namespace geo
