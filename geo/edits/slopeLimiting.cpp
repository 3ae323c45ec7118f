#include "slopeLimiting.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "errors.h"

namespace geo {

namespace {

// Sweeps over the pairs until none is steeper than the limit (or after kMostSweeps), each
// sweep after the first only where the last one changed cells; depths in double over the
// region's box and one ring around it, written back once.
constexpr int kMostSweeps = 10000;

void limitInside(EditableGrid& grid, const CellPolygon& region, double limit, bool shoalSafe) {
    EditCellMatrix& m = grid.matrix;
    const std::optional<CellRange> box = grid.cellsAround(region);
    if (!box) return;
    const int top = std::max(0, box->firstRow - 1), bottom = std::min(m.rows() - 1, box->lastRow + 1);
    const int left = std::max(0, box->firstColumn - 1), right = std::min(m.cols() - 1, box->lastColumn + 1);
    const int width = right - left + 1, height = bottom - top + 1;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<double> h(n);
    std::vector<std::uint8_t> movable(n, 0);  // inside the region, wet
    std::vector<std::uint8_t> wet(n, 0);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const float v = m(top + r, left + c).val();
            const std::size_t i = static_cast<std::size_t>(r) * width + c;
            h[i] = v;
            wet[i] = v > 0;  // NaN is not wet
        }
    for (const CellRun& run : EditableGrid::insideRuns(region, m.rows(), m.cols()))
        for (int x = run.firstColumn; x <= run.lastColumn; ++x) {
            const std::size_t i = static_cast<std::size_t>(run.row - top) * width + (x - left);
            movable[i] = wet[i];
        }
    // Targets a hair inside the limit, so that the edit layer's float rounding keeps every pair
    // within it.
    const double target = limit * (1 - 1e-4);
    const double up = (1 + target) / (1 - target);
    const double steep = limit * (1 - 0.5e-4);  // between the target and the limit: a settled pair stays settled
    // The columns changed in each row during the sweep, for the next: only pairs with a cell
    // changed since they were last settled can be steep again, so a sweep after the first
    // visits those and stops when none changed.
    std::vector<int> changedFrom(static_cast<std::size_t>(height) + 1, width), changedTo(static_cast<std::size_t>(height) + 1, -1);
    std::vector<int> visitFrom(static_cast<std::size_t>(height) + 1, 0), visitTo(static_cast<std::size_t>(height) + 1, width - 1);
    const auto mark = [&](std::size_t i) {
        const std::size_t r = i / static_cast<std::size_t>(width);
        const int c = static_cast<int>(i % static_cast<std::size_t>(width));
        changedFrom[r] = std::min(changedFrom[r], c);
        changedTo[r] = std::max(changedTo[r], c);
    };
    auto settle = [&](std::size_t a, std::size_t b) {
        if (!wet[a] || !wet[b] || (!movable[a] && !movable[b])) return false;
        if (h[a] < h[b]) std::swap(a, b);  // a the deeper
        if (h[a] - h[b] <= steep * (h[a] + h[b])) return false;
        if (shoalSafe || !movable[b]) {
            if (!movable[a]) return false;  // only the shallower could move, and only deeper
            h[a] = h[b] * up;
            mark(a);
        } else if (!movable[a]) {
            h[b] = h[a] / up;
            mark(b);
        } else {
            const double sum = h[a] + h[b];
            h[a] = sum * (1 + target) / 2;
            h[b] = sum * (1 - target) / 2;
            mark(a), mark(b);
        }
        return true;
    };
    for (int sweep = 0; sweep < kMostSweeps; ++sweep) {
        bool changed = false;
        for (int r = 0; r < height; ++r) {
            const std::size_t row = static_cast<std::size_t>(r) * width;
            const int from = std::max(0, visitFrom[static_cast<std::size_t>(r)]);
            const int to = std::min(width - 1, visitTo[static_cast<std::size_t>(r)]);
            for (int c = from; c <= to; ++c) {
                const std::size_t i = row + static_cast<std::size_t>(c);
                if (c + 1 < width) changed |= settle(i, i + 1);
                if (r + 1 < height) changed |= settle(i, i + static_cast<std::size_t>(width));
            }
        }
        if (!changed) break;
        // Row r's pairs hold its cells and, going south, row r + 1's.
        for (int r = 0; r < height; ++r) {
            const std::size_t k = static_cast<std::size_t>(r);
            visitFrom[k] = std::min(changedFrom[k], changedFrom[k + 1]) - 1;
            visitTo[k] = std::max(changedTo[k], changedTo[k + 1]);
        }
        std::fill(changedFrom.begin(), changedFrom.end(), width);
        std::fill(changedTo.begin(), changedTo.end(), -1);
    }
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * width + c;
            if (!movable[i]) continue;
            EditCell& cell = m(top + r, left + c);
            if (static_cast<float>(h[i]) != cell.val())
                cell.diff = static_cast<float>(h[i] - static_cast<double>(cell.base));
        }
}

}  // namespace

double largestRx0(const EditCellMatrix& m) {
    double largest = 0;
    auto pair = [&](float a, float b) {
        if (a > 0 && b > 0) largest = std::max(largest, std::fabs(static_cast<double>(a) - b) / (static_cast<double>(a) + b));
    };
    for (int r = 0; r < m.rows(); ++r)
        for (int c = 0; c < m.cols(); ++c) {
            if (c + 1 < m.cols()) pair(m(r, c).val(), m(r, c + 1).val());
            if (r + 1 < m.rows()) pair(m(r, c).val(), m(r + 1, c).val());
        }
    return largest;
}

std::string LimitSlope::describe(NumberFormat format) const {
    return "Limit rx0 to " + floatToText(limit, format) + (shoalSafe ? ", shoal-safe" : "");
}

void LimitSlope::check(const EditableGrid&) const {
    if (!(limit > 0 && limit < 1)) throw Refusal("The rx0 limit must lie between 0 and 1 (0.2 is common)");
}

void LimitSlope::applyTo(EditableGrid& grid) const { limitInside(grid, region, limit, shoalSafe); }

void LimitSlope::write(StepFieldsOut& out) const {
    out.number("limit", limit);
    out.flag("shoal_safe", shoalSafe);
}

LimitSlope LimitSlope::read(std::string_view, const StepFieldsIn& in) {
    LimitSlope l;
    l.limit = in.number("limit");
    if (!(l.limit > 0 && l.limit < 1)) in.refuse(".limit must lie between 0 and 1");
    l.shoalSafe = in.flag("shoal_safe");
    return l;
}

std::optional<LimitSlope> LimitSlope::fromOperation(std::string_view name, std::optional<std::string_view> value,
                                                    NumberFormat format) {
    if (name != "limit-rx0") return std::nullopt;
    const auto refuse = [&] {
        return std::invalid_argument("Operation 'limit-rx0' takes a limit between 0 and 1: limit-rx0:L or "
                                     "limit-rx0:L:shoal-safe, not 'limit-rx0" +
                                     (value ? ":" + shownText(*value) : std::string()) + "'");
    };
    if (!value) throw refuse();
    LimitSlope l;
    std::string_view text = *value;
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        if (text.substr(colon + 1) != "shoal-safe") throw refuse();
        l.shoalSafe = true;
        text = text.substr(0, colon);
    }
    if (!isNumeric(text, format)) throw refuse();
    l.limit = textToFloat(text, format);
    if (!(l.limit > 0 && l.limit < 1)) throw refuse();
    return l;
}

}  // namespace geo
