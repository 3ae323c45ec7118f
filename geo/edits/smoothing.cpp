#include "smoothing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "errors.h"
#include "parallel.h"

namespace geo {

namespace {

// One row's sums of value and count over the window's width, for the columns of the box.
struct RowSums {
    std::vector<double> sum;
    std::vector<std::int32_t> count;
};

void rowSums(const EditCellMatrix& m, int row, const CellRange& box, int radius, RowSums& out) {
    const int left = std::max(0, box.firstColumn - radius), right = std::min(m.cols() - 1, box.lastColumn + radius);
    const int outWidth = box.lastColumn - box.firstColumn + 1;
    out.sum.resize(static_cast<std::size_t>(outWidth));
    out.count.resize(static_cast<std::size_t>(outWidth));
    const EditCell* cells = &m(row, 0);
    double sum = 0;
    std::int32_t count = 0;
    // The window before the first column, one step back: each step adds its entering
    // column and drops its leaving one.
    for (int c = std::max(left, box.firstColumn - radius - 1); c < std::min(right + 1, box.firstColumn + radius); ++c) {
        const float v = cells[c].val();
        if (!std::isnan(v)) sum += v, ++count;
    }
    for (int x = 0; x < outWidth; ++x) {
        const int centre = box.firstColumn + x;
        const int enter = centre + radius, leave = centre - radius - 1;
        if (enter <= right) {
            const float v = cells[enter].val();
            if (!std::isnan(v)) sum += v, ++count;
        }
        if (leave >= left) {
            const float v = cells[leave].val();
            if (!std::isnan(v)) sum -= v, --count;
        }
        out.sum[static_cast<std::size_t>(x)] = sum;
        out.count[static_cast<std::size_t>(x)] = count;
    }
}

// Sums of value and count over a sliding window, row by row then column by column, so that
// the cost does not grow with the radius. The rows are shared between threads in bands;
// each band sweeps down keeping the row sums of the window's rows, taken before a row
// changes, so that it writes its cells in place; the rows a band reads from its
// neighbours' bands are summed before any band writes.
void smoothInside(EditableGrid& grid, const CellPolygon& region, int radius, bool shoalSafe, double strength) {
    EditCellMatrix& m = grid.matrix;
    const std::optional<CellRange> found = grid.cellsAround(region);
    if (!found) return;
    const CellRange box = *found;
    const std::vector<CellRun> runs = EditableGrid::insideRuns(region, m.rows(), m.cols());
    // The runs of each row of the box.
    const int boxRows = box.lastRow - box.firstRow + 1;
    std::vector<std::size_t> firstRunOf(static_cast<std::size_t>(boxRows) + 1, runs.size());
    for (std::size_t i = runs.size(); i-- > 0;) firstRunOf[static_cast<std::size_t>(runs[i].row - box.firstRow)] = i;
    for (int r = boxRows - 1; r >= 0; --r)
        firstRunOf[static_cast<std::size_t>(r)] =
            std::min(firstRunOf[static_cast<std::size_t>(r)], firstRunOf[static_cast<std::size_t>(r) + 1]);

    const int outWidth = box.lastColumn - box.firstColumn + 1;
    const unsigned parts = std::min<unsigned>(
        threadsFor(static_cast<std::size_t>(boxRows) * static_cast<std::size_t>(outWidth), std::size_t{1} << 20),
        static_cast<unsigned>(boxRows));
    std::vector<int> bandStart(parts + 1);
    for (unsigned k = 0; k <= parts; ++k) bandStart[k] = box.firstRow + static_cast<int>(static_cast<std::int64_t>(boxRows) * k / parts);

    // The rows within radius beyond each band that belong to the other bands.
    std::vector<std::vector<RowSums>> above(parts), below(parts);
    forEachPart(parts, [&](unsigned k) {
        const int a = bandStart[k], b = bandStart[k + 1] - 1;
        // From one row before the window's first: the sweep starts one step back.
        for (int r = std::max(0, a - radius - 1); r < a; ++r) rowSums(m, r, box, radius, above[k].emplace_back());
        if (k + 1 < parts)
            for (int r = b + 1; r <= std::min(m.rows() - 1, b + radius); ++r) rowSums(m, r, box, radius, below[k].emplace_back());
    });
    forEachPart(parts, [&](unsigned k) {
        const int a = bandStart[k], b = bandStart[k + 1] - 1;
        const int firstAbove = std::max(0, a - radius - 1);
        const int ringSize = 2 * radius + 2;
        std::vector<RowSums> ring(static_cast<std::size_t>(ringSize));
        const auto slot = [&](int r) -> RowSums& { return ring[static_cast<std::size_t>(r % ringSize)]; };
        // The sums of row r as they were before any band wrote.
        const auto enter = [&](int r) -> const RowSums& {
            if (r < a) return above[k][static_cast<std::size_t>(r - firstAbove)];
            if (r > b && k + 1 < parts) return below[k][static_cast<std::size_t>(r - b - 1)];
            rowSums(m, r, box, radius, slot(r));
            return slot(r);
        };
        std::vector<double> colSum(static_cast<std::size_t>(outWidth), 0.0);
        std::vector<std::int64_t> colCount(static_cast<std::size_t>(outWidth), 0);
        const auto add = [&](const RowSums& s, int sign) {
            for (int x = 0; x < outWidth; ++x) {
                colSum[static_cast<std::size_t>(x)] += sign * s.sum[static_cast<std::size_t>(x)];
                colCount[static_cast<std::size_t>(x)] += sign * s.count[static_cast<std::size_t>(x)];
            }
        };
        // Rows leaving the window are subtracted from their kept sums.
        std::vector<const RowSums*> kept(static_cast<std::size_t>(ringSize), nullptr);
        const auto keepOf = [&](int r) -> const RowSums*& { return kept[static_cast<std::size_t>(r % ringSize)]; };
        for (int r = firstAbove; r <= std::min(m.rows() - 1, a + radius - 1); ++r) add(*(keepOf(r) = &enter(r)), 1);
        for (int y = a; y <= b; ++y) {
            const int entering = y + radius, leaving = y - radius - 1;
            if (entering < m.rows()) add(*(keepOf(entering) = &enter(entering)), 1);
            if (leaving >= 0) add(*keepOf(leaving), -1);
            EditCell* row = &m(y, 0);
            const std::size_t end = firstRunOf[static_cast<std::size_t>(y - box.firstRow) + 1];
            for (std::size_t i = firstRunOf[static_cast<std::size_t>(y - box.firstRow)]; i < end; ++i) {
                for (int x = runs[i].firstColumn; x <= runs[i].lastColumn; ++x) {
                    EditCell& cell = row[x];
                    const float now = cell.val();
                    const std::size_t at = static_cast<std::size_t>(x - box.firstColumn);
                    if (std::isnan(now) || colCount[at] == 0) continue;
                    const double mean = colSum[at] / static_cast<double>(colCount[at]);
                    const double target = static_cast<double>(now) + strength * (mean - static_cast<double>(now));
                    if (shoalSafe && target > now) continue;  // depths are positive: larger is deeper
                    cell.diff = static_cast<float>(target - static_cast<double>(cell.base));
                }
            }
        }
    });
}

}  // namespace

std::string Smooth::describe(NumberFormat format) const {
    return "Smooth " + std::to_string(radius) + (radius == 1 ? " cell" : " cells") +
           (strength < 1 ? ", strength " + floatToText(strength, format) : std::string()) +
           (shoalSafe ? ", shoal-safe" : "");
}

void Smooth::check(const EditableGrid&) const {
    if (radius < 1 || radius > kMostRadius)
        throw Refusal("The smoothing radius must be from 1 to " + std::to_string(kMostRadius) + " cells");
    if (!(strength > 0 && strength <= 1)) throw Refusal("The smoothing strength must be above 0 and at most 1");
}

void Smooth::applyTo(EditableGrid& grid) const { smoothInside(grid, region, radius, shoalSafe, strength); }

void Smooth::write(StepFieldsOut& out) const {
    out.whole("radius", radius);
    out.flag("shoal_safe", shoalSafe);
    if (strength != 1) out.number("strength", strength);
}

Smooth Smooth::read(std::string_view, const StepFieldsIn& in) {
    Smooth s;
    s.radius = static_cast<int>(in.whole("radius", 1, kMostRadius));
    s.shoalSafe = in.flag("shoal_safe");
    // Logs written before smoothing had a strength moved cells all the way.
    if (in.has("strength")) {
        s.strength = in.number("strength");
        if (!(s.strength > 0 && s.strength <= 1)) in.refuse("its strength must be above 0 and at most 1");
    }
    return s;
}

std::optional<Smooth> Smooth::fromOperation(std::string_view name, std::optional<std::string_view> value,
                                            NumberFormat format) {
    if (name != "smooth") return std::nullopt;
    const auto refuse = [&] {
        return std::invalid_argument("Operation 'smooth' takes a radius of 1 to " + std::to_string(kMostRadius) +
                                     " cells and a strength above 0 and at most 1: smooth:R, smooth:R:S, "
                                     "smooth:R:shoal-safe or smooth:R:S:shoal-safe, not 'smooth" +
                                     (value ? ":" + shownText(*value) : std::string()) + "'");
    };
    if (!value) throw refuse();
    Smooth s;
    std::string_view text = *value;
    constexpr std::string_view kShoalSafe = ":shoal-safe";
    if (text.size() >= kShoalSafe.size() && text.substr(text.size() - kShoalSafe.size()) == kShoalSafe) {
        s.shoalSafe = true;
        text = text.substr(0, text.size() - kShoalSafe.size());
    }
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view strength = text.substr(colon + 1);
        if (!isNumeric(strength, format)) throw refuse();
        s.strength = textToFloat(strength, format);
        if (!(s.strength > 0 && s.strength <= 1)) throw refuse();
        text = text.substr(0, colon);
    }
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, s.radius);
    if (text.empty() || error != std::errc{} || stop != end || s.radius < 1 || s.radius > kMostRadius) throw refuse();
    return s;
}

}  // namespace geo
