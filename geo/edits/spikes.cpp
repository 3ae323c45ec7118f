/*
 * Finds cells that stand out from the surface their neighbours suggest, and removes cells, either
 * those found or those named by column and row. A cheap comparison with the adjacent cells picks
 * suspects, and only these get a surface fit over the 5 x 5 neighbourhood and a test against its
 * spread. The search reads an unchanged grid and gives the same list for the same values.
 * RemoveSpikes relies on this: keep and applyTo each search anew, so keep has to run first, on the
 * grid that applyTo will change.
 */
#include "spikes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "errors.h"
#include "parallel.h"

namespace geo {

namespace {

// The sizes 24 and 30 further down follow from this reach, (2 * 2 + 1)² - 1 = 24 neighbours, and
// have to change with it.
constexpr int kReach = 2;  // the neighbourhood: 5 x 5 cells less the centre
// Scales a median absolute deviation to the standard deviation of normally distributed values: a
// deviation of 0.1 counts as a spread of about 0.148.
constexpr double kMadToSigma = 1.4826;

// The robust test of one cell that passed the quick one: fills `expected` and says whether
// the cell stands out.
// The quadric's least squares on a whole neighbourhood (24 cells in row-major order) is one
// linear map from the values to the coefficients: fitOf = (B'B)^-1 B'.
struct WholeNeighbourhoodFit {
    // One row per neighbour, holding 1, dx, dy, dx², dx·dy and dy². The order must match the one
    // in which standsOut gathers its values, because the two are paired by index alone.
    std::array<std::array<double, 6>, 24> basis{};
    std::array<std::array<double, 24>, 6> fitOf{};
    WholeNeighbourhoodFit() {
        int k = 0;
        for (int dy = -kReach; dy <= kReach; ++dy)
            for (int dx = -kReach; dx <= kReach; ++dx)
                if (dx != 0 || dy != 0) basis[k++] = {1.0, double(dx), double(dy), double(dx * dx), double(dx * dy), double(dy * dy)};
        // Gauss-Jordan on [B'B | B'].
        double a[6][6 + 24] = {};
        for (int i = 0; i < 6; ++i) {
            for (int j = 0; j < 6; ++j)
                for (int n = 0; n < 24; ++n) a[i][j] += basis[n][i] * basis[n][j];
            for (int n = 0; n < 24; ++n) a[i][6 + n] = basis[n][i];
        }
        // No test for a vanishing pivot is needed here, unlike in the fit for partial
        // neighbourhoods: the full 5 x 5 layout determines all six terms, and it is the same for
        // every cell.
        for (int col = 0; col < 6; ++col) {
            int pivot = col;
            for (int r = col + 1; r < 6; ++r)
                if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
            for (int j = 0; j < 30; ++j) std::swap(a[col][j], a[pivot][j]);
            const double d = a[col][col];
            for (int j = 0; j < 30; ++j) a[col][j] /= d;
            for (int r = 0; r < 6; ++r) {
                if (r == col) continue;
                // Copied first, because the loop below overwrites a[r][col] on its way along the
                // row.
                const double f = a[r][col];
                for (int j = 0; j < 30; ++j) a[r][j] -= f * a[col][j];
            }
        }
        for (int t = 0; t < 6; ++t)
            for (int n = 0; n < 24; ++n) fitOf[t][n] = a[t][6 + n];
    }
};

// Gathers the neighbours with data, fits a surface to them without the cell itself, and lets judge
// compare the cell with it. The cell is left out so that a spike cannot pull the surface towards
// itself. `expected` is set whenever judge runs, even if the answer is no, and stays untouched
// with too few neighbours, so it only means something together with true.
bool standsOut(const EditCellMatrix& m, int row, int column, float value, double threshold, float& expected) {
    std::array<double, 24> dx{}, dy{}, z{};
    int n = 0;
    // The window is cut off at the grid's border but not at the edit region's: cells outside the
    // region count as neighbours too.
    for (int r = std::max(0, row - kReach); r <= std::min(m.rows() - 1, row + kReach); ++r) {
        const EditCell* cells = &m(r, 0);
        for (int c = std::max(0, column - kReach); c <= std::min(m.cols() - 1, column + kReach); ++c) {
            if (r == row && c == column) continue;
            const float v = cells[c].val();
            if (std::isnan(v)) continue;
            dx[n] = c - column, dy[n] = r - row, z[n] = v;
            ++n;
        }
    }
    if (n < kSpikeLeastNeighbours) return false;
    // Reorders the array it is given, so it only gets residuals, whose order no longer matters by
    // then. For an even count it averages the two middle values: for 1, 9, 3, 5 the upper one is
    // 5, the largest before it is 3, and the median is 4.
    const auto median = [n](std::array<double, 24>& v) {
        const int half = n / 2;
        std::nth_element(v.begin(), v.begin() + half, v.begin() + n);
        const double upper = v[half];
        if (n % 2) return upper;
        return (upper + *std::max_element(v.begin(), v.begin() + half)) / 2;
    };
    // The residuals' median and spread give the answer.
    const auto judge = [&](double atCell, std::array<double, 24>& residual) {
        // Least squares lets a neighbouring outlier drag the surface. Moving it by the median
        // residual puts it back amid the bulk of the neighbours.
        const double shift = median(residual);
        const double centre = atCell + shift;
        expected = static_cast<float>(centre);
        const double off = std::fabs(static_cast<double>(value) - centre);
        // The spread below is never less than the floor, so a cell this close could not pass the
        // final test, and the second median is saved.
        if (off <= threshold * kSpikeSpreadFloor) return false;  // within the least spread
        for (int k = 0; k < n; ++k) residual[k] = std::fabs(residual[k] - shift);
        // With a threshold of 5 and a median deviation of 0.1 the cell must be off by more than
        // about 0.74, provided the floor is below 0.148. The floor keeps perfectly even neighbours
        // from making every tiny difference a spike.
        const double spread = std::max(kMadToSigma * median(residual), kSpikeSpreadFloor);
        return off > threshold * spread;
    };
    if (n == 24) {
        // Built once, at the first full neighbourhood met. Initialising a function's static is
        // thread-safe in C++, which matters because several threads get here.
        static const WholeNeighbourhoodFit whole;
        std::array<double, 6> c{};
        for (int t = 0; t < 6; ++t)
            for (int j = 0; j < 24; ++j) c[t] += whole.fitOf[t][j] * z[j];
        std::array<double, 24> residual{};
        for (int i = 0; i < 24; ++i) {
            const std::array<double, 6>& b = whole.basis[i];
            residual[i] = z[i] - (c[0] + c[1] * b[1] + c[2] * b[2] + c[3] * b[3] + c[4] * b[4] + c[5] * b[5]);
        }
        // The cell is the origin of dx and dy, so the constant term is the surface's height there.
        const double atCell = c[0];
        return judge(atCell, residual);
    }
    // Least-squares quadric through the neighbours, so that the curvature of smooth
    // terrain is no spread; with too few neighbours for it a plane, and with a degenerate
    // spread of neighbours their mean.
    std::array<double, 6> coefficient{};
    // Solves the normal equations for the first `terms` basis functions: 6 for the quadric, 3 for
    // a plane. It returns false before touching `coefficient` when the neighbours cannot determine
    // the surface, for example when all lie in one row and dy is 0 throughout. On success the
    // unused terms are zero, so `surface` also serves for a plane.
    const auto fit = [&](int terms) {
        double a[6][7] = {};
        for (int k = 0; k < n; ++k) {
            const double basis[6] = {1, dx[k], dy[k], dx[k] * dx[k], dx[k] * dy[k], dy[k] * dy[k]};
            for (int i = 0; i < terms; ++i) {
                for (int j = 0; j < terms; ++j) a[i][j] += basis[i] * basis[j];
                a[i][terms] += basis[i] * z[k];
            }
        }
        for (int col = 0; col < terms; ++col) {
            int pivot = col;
            for (int r = col + 1; r < terms; ++r)
                if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
            if (std::fabs(a[pivot][col]) < 1e-9) return false;
            if (pivot != col)
                for (int j = 0; j <= terms; ++j) std::swap(a[col][j], a[pivot][j]);
            for (int r = 0; r < terms; ++r) {
                if (r == col) continue;
                const double f = a[r][col] / a[col][col];
                for (int j = col; j <= terms; ++j) a[r][j] -= f * a[col][j];
            }
        }
        coefficient.fill(0);
        for (int i = 0; i < terms; ++i) coefficient[i] = a[i][terms] / a[i][i];
        return true;
    };
    // A cell in the middle of the grid's edge has at most 14 neighbours and can still get the
    // quadric; one in a corner has at most 8 and gets a plane at best. A quadric that fails also
    // falls back to the plane.
    if (!(n >= 12 && fit(6)) && !fit(3)) {
        coefficient.fill(0);
        for (int k = 0; k < n; ++k) coefficient[0] += z[k] / n;
    }
    const auto surface = [&](double x, double y) {
        return coefficient[0] + coefficient[1] * x + coefficient[2] * y + coefficient[3] * x * x +
               coefficient[4] * x * y + coefficient[5] * y * y;
    };
    std::array<double, 24> residual{};
    for (int k = 0; k < n; ++k) residual[k] = z[k] - surface(dx[k], dy[k]);
    return judge(coefficient[0], residual);
}

// The cells of one row that pass the quick test against the mean of their 8 neighbours,
// judged in full. `above`, `here` and `below` hold the values of rows row-1, row, row+1
// (NaN: no data; a missing row is all NaN).
void scanRun(const EditCellMatrix& m, const CellRun& run, const float* above, const float* here, const float* below,
             double threshold, std::vector<Spike>& found) {
    const int columns = m.cols();
    const double quick = threshold * kSpikeSpreadFloor;
    for (int x = run.firstColumn; x <= run.lastColumn; ++x) {
        const float v = here[x];
        if (std::isnan(v)) continue;
        double sum = 0;
        int count = 0;
        for (int c = std::max(0, x - 1); c <= std::min(columns - 1, x + 1); ++c) {
            if (!std::isnan(above[c])) sum += above[c], ++count;
            if (!std::isnan(below[c])) sum += below[c], ++count;
            if (c != x && !std::isnan(here[c])) sum += here[c], ++count;
        }
        // This is |v - mean| <= quick multiplied by count, which avoids a division per cell. With
        // v 12 and eight neighbours of 10, |96 - 80| = 16 is compared with 8 * quick, so the cell
        // is a suspect if quick is below 2. A cell without data in any of the 8 cells around it is
        // passed over.
        if (count == 0 || std::fabs(static_cast<double>(v) * count - sum) <= quick * count) continue;
        float expected = 0;
        if (standsOut(m, run.row, x, v, threshold, expected)) found.push_back({x, run.row, v, expected});
    }
}

void rowValues(const EditCellMatrix& m, int row, std::vector<float>& out) {
    if (row < 0 || row >= m.rows()) {
        std::fill(out.begin(), out.end(), std::numeric_limits<float>::quiet_NaN());
        return;
    }
    const EditCell* cells = &m(row, 0);
    for (int c = 0; c < m.cols(); ++c) out[static_cast<std::size_t>(c)] = cells[c].val();
}

// The comparison is negated so that NaN, which fails both bounds, is refused as well.
void checkThreshold(double threshold) {
    if (!(threshold >= RemoveSpikes::kLeastThreshold && threshold <= RemoveSpikes::kMostThreshold))
        throw Refusal("The spike threshold must be from 1 to 1000 times the local spread (5 is usual)");
}

}  // namespace

// Judges the cells inside the region and changes none, so a spike found early still counts as a
// neighbour for later cells. The lists of the parts are joined in the order of the runs, which
// makes the result independent of the number of threads.
std::vector<Spike> findSpikes(const EditableGrid& grid, const CellPolygon& region, double threshold) {
    checkThreshold(threshold);
    const EditCellMatrix& m = grid.matrix;
    const std::vector<CellRun> runs = EditableGrid::insideRuns(region, m.rows(), m.cols());
    if (runs.empty()) return {};
    // Parts of whole rows, shared between threads; each lists its suspects in order.
    const unsigned parts = threadsFor(runs.size() * static_cast<std::size_t>(m.cols()), std::size_t{1} << 20);
    std::vector<std::vector<Spike>> found(parts);
    std::vector<std::size_t> firstRun(parts + 1, runs.size());
    for (unsigned k = 0; k < parts; ++k) {
        // With runs in rows 0, 0, 1, 1, 1, 2 and two parts, the second would start at run 3, in
        // the middle of row 1, and is moved on to run 5. A part may end up empty.
        std::size_t start = runs.size() * k / parts;
        // A row's runs stay in one part.
        while (start > 0 && start < runs.size() && runs[start].row == runs[start - 1].row) ++start;
        firstRun[k] = start;
    }
    forEachPart(parts, [&](unsigned k) {
        const std::size_t width = static_cast<std::size_t>(m.cols());
        std::vector<float> above(width), here(width), below(width);
        int loadedRow = std::numeric_limits<int>::min();
        for (std::size_t i = firstRun[k]; i < firstRun[k + 1]; ++i) {
            const int row = runs[i].row;
            // Going down by one row, the buffers are rotated and a single row is read. The swaps
            // leave the old `above` buffer in `below`, where it is overwritten.
            if (row == loadedRow + 1) {
                std::swap(above, here);
                std::swap(here, below);
                rowValues(m, row + 1, below);
            } else if (row != loadedRow) {
                rowValues(m, row - 1, above);
                rowValues(m, row, here);
                rowValues(m, row + 1, below);
            }
            loadedRow = row;
            scanRun(m, runs[i], above.data(), here.data(), below.data(), threshold, found[k]);
        }
    });
    std::vector<Spike> all;
    for (std::vector<Spike>& f : found) all.insert(all.end(), f.begin(), f.end());
    return all;
}

namespace {

// Copies whole cells, loaded value and edit, because clear overwrites both. It must run before
// clear. An index listed twice is harmless, as both copies hold the same earlier state.
EditUndo keepCells(const EditableGrid& grid, const std::vector<std::int64_t>& indices) {
    EditUndo undo;
    undo.applied = true;
    undo.cellIndices = indices;
    undo.cellsBefore.reserve(indices.size());
    for (std::int64_t i : indices) undo.cellsBefore.push_back(grid.matrix.data()[i]);
    return undo;
}

std::vector<std::int64_t> indicesOf(const std::vector<Spike>& spikes, int columns) {
    std::vector<std::int64_t> indices;
    indices.reserve(spikes.size());
    // Widened before multiplying: row 50000 of a grid 50000 columns wide starts at 2.5 billion,
    // beyond a 32-bit int.
    for (const Spike& s : spikes) indices.push_back(static_cast<std::int64_t>(s.row) * columns + s.column);
    return indices;
}

void clear(EditableGrid& grid, const std::vector<std::int64_t>& indices) {
    for (std::int64_t i : indices) grid.matrix.data()[i] = {std::numeric_limits<float>::quiet_NaN(), 0.0f};
}

}  // namespace

std::string RemoveSpikes::describe(NumberFormat format) const {
    return "Remove spikes (threshold " + floatToText(threshold, format) + ")";
}

void RemoveSpikes::check(const EditableGrid&) const { checkThreshold(threshold); }

EditUndo RemoveSpikes::keep(const EditableGrid& grid) const {
    return keepCells(grid, indicesOf(findSpikes(grid, region, threshold), grid.matrix.cols()));
}

void RemoveSpikes::applyTo(EditableGrid& grid) const {
    clear(grid, indicesOf(findSpikes(grid, region, threshold), grid.matrix.cols()));
}

void RemoveSpikes::write(StepFieldsOut& out) const { out.number("threshold", threshold); }

RemoveSpikes RemoveSpikes::read(std::string_view, const StepFieldsIn& in) {
    RemoveSpikes r;
    r.threshold = in.number("threshold");
    try {
        checkThreshold(r.threshold);
    } catch (const Refusal& e) {
        in.refuse(e.what());
    }
    return r;
}

std::optional<RemoveSpikes> RemoveSpikes::fromOperation(std::string_view name, std::optional<std::string_view> value,
                                                        NumberFormat format) {
    if (name != "despike") return std::nullopt;
    RemoveSpikes r;
    if (!value) return r;
    // The threshold is assigned inside the condition, only once the text is known to be numeric.
    // Without a value the default threshold stands.
    if (!isNumeric(*value, format) || !((r.threshold = textToFloat(*value, format)) >= kLeastThreshold) ||
        !(r.threshold <= kMostThreshold))
        throw std::invalid_argument("Operation 'despike' takes a threshold of 1 to 1000 times the local spread: "
                                    "despike or despike:K, not 'despike:" +
                                    shownText(*value) + "'");
    return r;
}

std::string ClearCells::describe(NumberFormat) const {
    if (cells.size() == 1)
        return "Remove the cell at column " + std::to_string(cells[0].first) + ", row " +
               std::to_string(cells[0].second);
    return "Remove " + std::to_string(cells.size()) + " cells";
}

// keep and applyTo index the grid's data without a test of their own, so this has to pass first;
// read cannot know the grid's size and only ensures that the numbers fit an int.
void ClearCells::check(const EditableGrid& grid) const {
    for (const auto& [column, row] : cells)
        if (column < 0 || row < 0 || column >= grid.matrix.cols() || row >= grid.matrix.rows())
            throw Refusal("Cell (" + std::to_string(column) + ", " + std::to_string(row) + ") lies beyond the grid");
}

namespace {
// Pairs are (column, row): {3, 2} in a grid of 10 columns becomes 23.
std::vector<std::int64_t> indicesOf(const std::vector<std::pair<int, int>>& cells, int columns) {
    std::vector<std::int64_t> indices;
    indices.reserve(cells.size());
    for (const auto& [column, row] : cells) indices.push_back(static_cast<std::int64_t>(row) * columns + column);
    return indices;
}
}  // namespace

EditUndo ClearCells::keep(const EditableGrid& grid) const {
    return keepCells(grid, indicesOf(cells, grid.matrix.cols()));
}

void ClearCells::applyTo(EditableGrid& grid) const { clear(grid, indicesOf(cells, grid.matrix.cols())); }

void ClearCells::write(StepFieldsOut& out) const {
    std::vector<std::pair<double, double>> points;
    points.reserve(cells.size());
    // A double holds every 32-bit int exactly, so the numbers come back from read unchanged.
    for (const auto& [column, row] : cells) points.emplace_back(column, row);
    out.points("cells", points);
}

ClearCells ClearCells::read(std::string_view, const StepFieldsIn& in) {
    ClearCells c;
    for (const auto& [x, y] : in.points("cells")) {
        // The range is tested before the casts below, since converting a double that does not fit
        // an int is undefined. NaN fails the comparisons and is refused too, as is a fraction such
        // as 2.5.
        if (!(x >= 0 && y >= 0 && x <= std::numeric_limits<int>::max() && y <= std::numeric_limits<int>::max()) ||
            x != std::floor(x) || y != std::floor(y))
            in.refuse("its cells must be whole column and row numbers of 0 or more");
        c.cells.emplace_back(static_cast<int>(x), static_cast<int>(y));
    }
    if (c.cells.empty()) in.refuse("it names no cell");
    return c;
}

}  // namespace geo
