#include "smoothing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "errors.h"

namespace geo {

namespace {

// Sums of value and count over a sliding window, row by row then column by column, so that
// the cost does not grow with the radius.
void smoothInside(EditableGrid& grid, const CellPolygon& region, int radius, bool shoalSafe) {
    EditCellMatrix& m = grid.matrix;
    const std::optional<CellRange> box = grid.cellsAround(region);
    if (!box) return;
    // The cells the means read: the box and radius cells around it.
    const int top = std::max(0, box->firstRow - radius), bottom = std::min(m.rows() - 1, box->lastRow + radius);
    const int left = std::max(0, box->firstColumn - radius), right = std::min(m.cols() - 1, box->lastColumn + radius);
    const int width = right - left + 1, height = bottom - top + 1;
    const int outWidth = box->lastColumn - box->firstColumn + 1;
    // Row sums over the window's width for the box's columns, for every row read.
    std::vector<double> rowSum(static_cast<std::size_t>(height) * static_cast<std::size_t>(outWidth));
    std::vector<std::int32_t> rowCount(rowSum.size());
    std::vector<double> values(static_cast<std::size_t>(width));
    std::vector<std::uint8_t> has(static_cast<std::size_t>(width));
    for (int r = 0; r < height; ++r) {
        const EditCell* row = &m(top + r, left);
        for (int c = 0; c < width; ++c) {
            const float v = row[c].val();
            has[static_cast<std::size_t>(c)] = !std::isnan(v);
            values[static_cast<std::size_t>(c)] = has[static_cast<std::size_t>(c)] ? v : 0.0;
        }
        double sum = 0;
        std::int32_t count = 0;
        // The window before the first column, one step back: each step adds its entering
        // column and drops its leaving one.
        const int first = box->firstColumn - left;
        for (int c = std::max(0, first - radius - 1); c < std::min(width, first + radius); ++c)
            sum += values[static_cast<std::size_t>(c)], count += has[static_cast<std::size_t>(c)];
        for (int x = 0; x < outWidth; ++x) {
            const int centre = first + x;
            const int enter = centre + radius, leave = centre - radius - 1;
            if (enter < width) sum += values[static_cast<std::size_t>(enter)], count += has[static_cast<std::size_t>(enter)];
            if (leave >= 0) sum -= values[static_cast<std::size_t>(leave)], count -= has[static_cast<std::size_t>(leave)];
            rowSum[static_cast<std::size_t>(r) * outWidth + x] = sum;
            rowCount[static_cast<std::size_t>(r) * outWidth + x] = count;
        }
    }
    // Column sums of the row sums give each cell's window; the cells inside the region
    // take their mean.
    std::vector<double> mean(static_cast<std::size_t>(box->lastRow - box->firstRow + 1) * outWidth);
    std::vector<double> colSum(static_cast<std::size_t>(outWidth), 0.0);
    std::vector<std::int64_t> colCount(static_cast<std::size_t>(outWidth), 0);
    const int firstOut = box->firstRow - top;
    for (int r = std::max(0, firstOut - radius - 1); r < std::min(height, firstOut + radius); ++r)
        for (int x = 0; x < outWidth; ++x)
            colSum[x] += rowSum[static_cast<std::size_t>(r) * outWidth + x],
                colCount[x] += rowCount[static_cast<std::size_t>(r) * outWidth + x];
    for (int y = 0; y <= box->lastRow - box->firstRow; ++y) {
        const int centre = firstOut + y;
        const int enter = centre + radius, leave = centre - radius - 1;
        for (int x = 0; x < outWidth; ++x) {
            if (enter < height)
                colSum[x] += rowSum[static_cast<std::size_t>(enter) * outWidth + x],
                    colCount[x] += rowCount[static_cast<std::size_t>(enter) * outWidth + x];
            if (leave >= 0)
                colSum[x] -= rowSum[static_cast<std::size_t>(leave) * outWidth + x],
                    colCount[x] -= rowCount[static_cast<std::size_t>(leave) * outWidth + x];
            mean[static_cast<std::size_t>(y) * outWidth + x] =
                colCount[x] > 0 ? colSum[x] / static_cast<double>(colCount[x]) : 0.0;
        }
    }
    for (const CellRun& run : EditableGrid::insideRuns(region, m.rows(), m.cols())) {
        EditCell* row = &m(run.row, 0);
        const double* means = &mean[static_cast<std::size_t>(run.row - box->firstRow) * outWidth];
        for (int x = run.firstColumn; x <= run.lastColumn; ++x) {
            EditCell& cell = row[x];
            const float now = cell.val();
            if (std::isnan(now)) continue;
            double target = means[x - box->firstColumn];
            if (shoalSafe && target > now) continue;  // depths are positive: larger is deeper
            cell.diff = static_cast<float>(target - static_cast<double>(cell.base));
        }
    }
}

}  // namespace

std::string Smooth::describe(NumberFormat) const {
    return "Smooth " + std::to_string(radius) + (radius == 1 ? " cell" : " cells") + (shoalSafe ? ", shoal-safe" : "");
}

void Smooth::check(const EditableGrid&) const {
    if (radius < 1 || radius > kMostRadius)
        throw Refusal("The smoothing radius must be from 1 to " + std::to_string(kMostRadius) + " cells");
}

void Smooth::applyTo(EditableGrid& grid) const { smoothInside(grid, region, radius, shoalSafe); }

void Smooth::write(StepFieldsOut& out) const {
    out.whole("radius", radius);
    out.flag("shoal_safe", shoalSafe);
}

Smooth Smooth::read(std::string_view, const StepFieldsIn& in) {
    Smooth s;
    s.radius = static_cast<int>(in.whole("radius", 1, kMostRadius));
    s.shoalSafe = in.flag("shoal_safe");
    return s;
}

std::optional<Smooth> Smooth::fromOperation(std::string_view name, std::optional<std::string_view> value,
                                            NumberFormat) {
    if (name != "smooth") return std::nullopt;
    const auto refuse = [&] {
        return std::invalid_argument("Operation 'smooth' takes a radius of 1 to " + std::to_string(kMostRadius) +
                                     " cells: smooth:R or smooth:R:shoal-safe, not 'smooth" +
                                     (value ? ":" + shownText(*value) : std::string()) + "'");
    };
    if (!value) throw refuse();
    Smooth s;
    std::string_view text = *value;
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        if (text.substr(colon + 1) != "shoal-safe") throw refuse();
        s.shoalSafe = true;
        text = text.substr(0, colon);
    }
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, s.radius);
    if (text.empty() || error != std::errc{} || stop != end || s.radius < 1 || s.radius > kMostRadius) throw refuse();
    return s;
}

}  // namespace geo
