#include "holeFilling.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "errors.h"
#include "parallel.h"

namespace geo {

namespace {

// A cell of the search for holes.
enum HoleState : std::uint8_t {
    kData = 0,
    kNoDataInside = 1,   // without data, inside the region, not yet visited
    kNoDataOutside = 2,  // without data, outside the region
    kVisiting = 3,
    kToFill = 4,
    kStaysOpen = 5,
};

// The holes to fill: their cells (hole k is cells[first[k]] .. cells[first[k+1]-1], grid
// indices), with state marking each cell of the grid.
struct Holes {
    std::vector<std::uint8_t> state;
    std::vector<std::size_t> cells;
    std::vector<std::size_t> first{0};
    std::size_t count() const { return first.size() - 1; }
};

Holes findHoles(const EditCellMatrix& m, const CellPolygon& region, std::int64_t maxCells) {
    const int rows = m.rows(), cols = m.cols();
    const std::size_t n = m.size();
    Holes holes;
    std::vector<std::uint8_t>& state = holes.state;
    state.assign(n, kData);
    const EditCell* cells = m.data();
    for (std::size_t i = 0; i < n; ++i)
        if (std::isnan(cells[i].val())) state[i] = kNoDataOutside;
    for (const CellRun& run : EditableGrid::insideRuns(region, rows, cols)) {
        std::uint8_t* row = state.data() + static_cast<std::size_t>(run.row) * static_cast<std::size_t>(cols);
        for (int x = run.firstColumn; x <= run.lastColumn; ++x)
            if (row[x] == kNoDataOutside) row[x] = kNoDataInside;
    }

    std::vector<std::size_t> stack;
    for (std::size_t start = 0; start < n; ++start) {
        if (state[start] != kNoDataInside) continue;
        const std::size_t patchStart = holes.cells.size();
        stack.assign(1, start);
        state[start] = kVisiting;
        bool open = false;
        while (!stack.empty()) {
            const std::size_t i = stack.back();
            stack.pop_back();
            holes.cells.push_back(i);
            const int r = static_cast<int>(i / static_cast<std::size_t>(cols));
            const int c = static_cast<int>(i % static_cast<std::size_t>(cols));
            if (r == 0 || c == 0 || r == rows - 1 || c == cols - 1) open = true;
            auto visit = [&](std::size_t j) {
                if (state[j] == kNoDataInside || state[j] == kNoDataOutside) {
                    if (state[j] == kNoDataOutside) open = true;
                    state[j] = kVisiting;
                    stack.push_back(j);
                }
            };
            if (r > 0) visit(i - static_cast<std::size_t>(cols));
            if (r < rows - 1) visit(i + static_cast<std::size_t>(cols));
            if (c > 0) visit(i - 1);
            if (c < cols - 1) visit(i + 1);
        }
        const std::size_t size = holes.cells.size() - patchStart;
        const bool fill = !open && (maxCells <= 0 || static_cast<std::int64_t>(size) <= maxCells);
        for (std::size_t k = patchStart; k < holes.cells.size(); ++k) state[holes.cells[k]] = fill ? kToFill : kStaysOpen;
        if (fill) {
            holes.first.push_back(holes.cells.size());
        } else {
            holes.cells.resize(patchStart);
        }
    }
    return holes;
}

// --- The solver ----------------------------------------------------------------------------

enum SolveState : std::uint8_t { kKnown = 0, kUnknown = 1, kMissing = 2 };

// One level of the pyramid: values and states row after row, and the unknown cells in
// row-major order with the stencil each can use.
struct Level {
    int rows = 0, cols = 0;
    std::vector<float> z;
    std::vector<std::uint8_t> state;
    std::vector<std::size_t> unknowns;
    std::vector<std::uint8_t> curvature;  // StencilBits: the 13-cell curvature stencil or the membrane's neighbours

    std::size_t at(int r, int c) const {
        return static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(c);
    }
};

// Tension between the thin plate (0: minimum curvature) and the membrane (1). A little
// tension keeps the surface from overshooting on rough relief; the repair bench measured
// this value against pure curvature and pure membrane on real grids.
constexpr float kTension = 0.1f;
// Over-relaxation and sweeps per level: the finest level takes 10 sweeps and each coarser
// level twice as many (at most 200); the coarsest, a few cells, sweeps until no cell moves
// by more than a millionth of the depths. Measured on real grids: more
// sweeps change the error by under 1 %.
constexpr float kOverRelaxation = 1.6f;
constexpr int kFineSweeps = 10;
constexpr int kMostSweeps = 200;
constexpr std::size_t kSmallLevel = 16;   // unknown cells of the coarsest level
constexpr std::size_t kStillLevel = 128;  // levels of at most this many unknown cells sweep to stillness
constexpr float kStillness = 1e-6f;

// What an unknown cell's stencil may use: kFullStencil, or the neighbours it has.
enum StencilBits : std::uint8_t { kNorth = 1, kSouth = 2, kWest = 4, kEast = 8, kFullStencil = 16 };

void listUnknowns(Level& level) {
    level.unknowns.clear();
    level.curvature.clear();
    static constexpr int kOffsets[12][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1},
                                            {1, -1}, {1, 1}, {-2, 0}, {2, 0}, {0, -2}, {0, 2}};
    for (int r = 0; r < level.rows; ++r)
        for (int c = 0; c < level.cols; ++c) {
            const std::size_t i = level.at(r, c);
            if (level.state[i] != kUnknown) continue;
            level.unknowns.push_back(i);
            bool full = r >= 2 && c >= 2 && r + 2 < level.rows && c + 2 < level.cols;
            if (full)
                for (const auto& o : kOffsets)
                    if (level.state[level.at(r + o[0], c + o[1])] == kMissing) full = false;
            std::uint8_t bits = full ? kFullStencil : 0;
            if (!full) {
                if (r > 0 && level.state[i - static_cast<std::size_t>(level.cols)] != kMissing) bits |= kNorth;
                if (r + 1 < level.rows && level.state[i + static_cast<std::size_t>(level.cols)] != kMissing) bits |= kSouth;
                if (c > 0 && level.state[i - 1] != kMissing) bits |= kWest;
                if (c + 1 < level.cols && level.state[i + 1] != kMissing) bits |= kEast;
            }
            level.curvature.push_back(bits);
        }
}

// The next coarser level: a cell of it is unknown when any of its four cells is, known
// (the mean of its known cells) when none is unknown and one is known, missing otherwise.
// Known cells are thus means of data alone, so that a plane stays a plane on every level.
Level coarsen(const Level& fine) {
    Level coarse;
    coarse.rows = (fine.rows + 1) / 2;
    coarse.cols = (fine.cols + 1) / 2;
    const std::size_t n = static_cast<std::size_t>(coarse.rows) * static_cast<std::size_t>(coarse.cols);
    coarse.z.assign(n, 0.0f);
    coarse.state.assign(n, kMissing);
    for (int R = 0; R < coarse.rows; ++R)
        for (int C = 0; C < coarse.cols; ++C) {
            double sum = 0;
            int known = 0;
            bool unknown = false;
            for (int r = 2 * R; r < std::min(2 * R + 2, fine.rows); ++r)
                for (int c = 2 * C; c < std::min(2 * C + 2, fine.cols); ++c) {
                    const std::size_t i = fine.at(r, c);
                    if (fine.state[i] == kKnown) {
                        sum += fine.z[i];
                        ++known;
                    } else if (fine.state[i] == kUnknown) {
                        unknown = true;
                    }
                }
            const std::size_t I = coarse.at(R, C);
            if (unknown) {
                coarse.state[I] = kUnknown;
            } else if (known > 0) {
                coarse.state[I] = kKnown;
                coarse.z[I] = static_cast<float>(sum / known);
            }
        }
    listUnknowns(coarse);
    return coarse;
}

// Starts the unknown cells of fine from coarse, bilinear between the cell centres that
// are not missing.
void prolong(const Level& coarse, Level& fine) {
    for (std::size_t i : fine.unknowns) {
        const int r = static_cast<int>(i / static_cast<std::size_t>(fine.cols));
        const int c = static_cast<int>(i % static_cast<std::size_t>(fine.cols));
        const double y = (r - 0.5) / 2, x = (c - 0.5) / 2;
        const int r0 = static_cast<int>(std::floor(y)), c0 = static_cast<int>(std::floor(x));
        const double fy = y - r0, fx = x - c0;
        double sum = 0, weights = 0;
        for (int dr = 0; dr <= 1; ++dr)
            for (int dc = 0; dc <= 1; ++dc) {
                const int R = r0 + dr, C = c0 + dc;
                if (R < 0 || C < 0 || R >= coarse.rows || C >= coarse.cols) continue;
                const std::size_t I = coarse.at(R, C);
                if (coarse.state[I] == kMissing) continue;
                const double w = (dr ? fy : 1 - fy) * (dc ? fx : 1 - fx);
                sum += w * coarse.z[I];
                weights += w;
            }
        fine.z[i] = weights > 0 ? static_cast<float>(sum / weights) : coarse.z[coarse.at(r / 2, c / 2)];
    }
}

// Gauss-Seidel sweeps (over-relaxed) over the unknown cells until the largest change of a sweep is
// below tolerance or after maxSweeps.
void relax(Level& level, float tolerance, int maxSweeps) {
    const std::size_t w = static_cast<std::size_t>(level.cols);
    float* z = level.z.data();
    const std::size_t count = level.unknowns.size();
    constexpr float kPlate = 1.0f - kTension;
    constexpr float kCentre = 20.0f * kPlate + 4.0f * kTension;
    for (int sweep = 0; sweep < maxSweeps; ++sweep) {
        float largest = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t i = level.unknowns[k];
            float next;
            const std::uint8_t bits = level.curvature[k];
            if (bits == kFullStencil) {
                const float near = z[i - w] + z[i + w] + z[i - 1] + z[i + 1];
                const float diagonal = z[i - w - 1] + z[i - w + 1] + z[i + w - 1] + z[i + w + 1];
                const float far = z[i - 2 * w] + z[i + 2 * w] + z[i - 2] + z[i + 2];
                next = (kPlate * (8.0f * near - 2.0f * diagonal - far) + kTension * near) / kCentre;
            } else {
                if (bits == 0) continue;
                float sum = 0;
                int n = 0;
                if (bits & kNorth) sum += z[i - w], ++n;
                if (bits & kSouth) sum += z[i + w], ++n;
                if (bits & kWest) sum += z[i - 1], ++n;
                if (bits & kEast) sum += z[i + 1], ++n;
                next = sum / static_cast<float>(n);
            }
            next = z[i] + kOverRelaxation * (next - z[i]);
            largest = std::max(largest, std::fabs(next - z[i]));
            z[i] = next;
        }
        if (largest <= tolerance) break;
    }
}

// Solves one hole and writes its cells.
void fillHole(EditCellMatrix& m, const Holes& holes, std::size_t hole) {
    const std::size_t cols = static_cast<std::size_t>(m.cols());
    int firstRow = m.rows(), lastRow = -1, firstColumn = m.cols(), lastColumn = -1;
    for (std::size_t k = holes.first[hole]; k < holes.first[hole + 1]; ++k) {
        const int r = static_cast<int>(holes.cells[k] / cols), c = static_cast<int>(holes.cells[k] % cols);
        firstRow = std::min(firstRow, r), lastRow = std::max(lastRow, r);
        firstColumn = std::min(firstColumn, c), lastColumn = std::max(lastColumn, c);
    }
    // The solve covers the hole with two rings of the cells around it; other holes in
    // that box count as missing.
    firstRow = std::max(0, firstRow - 2), lastRow = std::min(m.rows() - 1, lastRow + 2);
    firstColumn = std::max(0, firstColumn - 2), lastColumn = std::min(m.cols() - 1, lastColumn + 2);
    Level top;
    top.rows = lastRow - firstRow + 1;
    top.cols = lastColumn - firstColumn + 1;
    const std::size_t n = static_cast<std::size_t>(top.rows) * static_cast<std::size_t>(top.cols);
    top.z.assign(n, 0.0f);
    top.state.assign(n, kMissing);
    float highest = 0;
    for (int r = 0; r < top.rows; ++r) {
        const std::size_t gridRow = static_cast<std::size_t>(r + firstRow) * cols + static_cast<std::size_t>(firstColumn);
        for (int c = 0; c < top.cols; ++c)
            if (holes.state[gridRow + static_cast<std::size_t>(c)] == kData) {
                const std::size_t i = top.at(r, c);
                top.state[i] = kKnown;
                top.z[i] = m.data()[gridRow + static_cast<std::size_t>(c)].val();
                highest = std::max(highest, std::fabs(top.z[i]));
            }
    }
    auto local = [&](std::size_t gridIndex) {
        return top.at(static_cast<int>(gridIndex / cols) - firstRow, static_cast<int>(gridIndex % cols) - firstColumn);
    };
    for (std::size_t k = holes.first[hole]; k < holes.first[hole + 1]; ++k) top.state[local(holes.cells[k])] = kUnknown;
    listUnknowns(top);

    std::vector<Level> levels;
    levels.push_back(std::move(top));
    // Coarser levels until the hole is a few cells, solved to stillness from the mean of
    // the data around it.
    while (levels.back().unknowns.size() > kSmallLevel && levels.back().rows > 4 && levels.back().cols > 4)
        levels.push_back(coarsen(levels.back()));
    Level& last = levels.back();
    if (!last.unknowns.empty()) {
        double sum = 0;
        std::size_t known = 0;
        for (std::size_t i = 0; i < last.z.size(); ++i)
            if (last.state[i] == kKnown) sum += last.z[i], ++known;
        for (std::size_t i : last.unknowns) last.z[i] = known ? static_cast<float>(sum / known) : 0.0f;
    }
    // Each level starts close to its answer from the coarser one, so the finer levels
    // need few sweeps; float rounding bounds how still a sweep can get.
    const float tolerance = std::max(kStillness * highest, kStillness);
    for (std::size_t l = levels.size(); l-- > 0;) {
        if (l + 1 < levels.size()) prolong(levels[l + 1], levels[l]);
        relax(levels[l], tolerance,
              l + 1 == levels.size() || levels[l].unknowns.size() <= kStillLevel
                  ? 10 * kMostSweeps
                  : std::min(kMostSweeps, kFineSweeps << std::min<std::size_t>(l, 5)));
    }

    const Level& solved = levels.front();
    for (std::size_t k = holes.first[hole]; k < holes.first[hole + 1]; ++k) {
        EditCell& cell = m.data()[holes.cells[k]];
        const float value = solved.z[local(holes.cells[k])];
        if (std::isnan(cell.base)) {
            cell.base = value;
            cell.diff = 0.0f;
        } else {
            cell.diff = static_cast<float>(static_cast<double>(value) - static_cast<double>(cell.base));
        }
    }
}

}  // namespace

std::int64_t fillHoles(EditableGrid& grid, const CellPolygon& region, std::int64_t maxCells) {
    EditCellMatrix& m = grid.matrix;
    if (m.rows() < 3 || m.cols() < 3) return 0;
    const Holes holes = findHoles(m, region, maxCells);
    const std::size_t count = holes.count();
    // Holes are solved apart (each reads only data cells and writes only its own), so
    // they share out between threads; each thread takes every parts-th hole.
    const unsigned parts = threadsFor(holes.cells.size(), 20000);
    forEachPart(parts, [&](unsigned part) {
        for (std::size_t h = part; h < count; h += parts) fillHole(m, holes, h);
    });
    return static_cast<std::int64_t>(holes.cells.size());
}

std::string FillHoles::describe(NumberFormat) const {
    if (maxCells <= 0) return "Fill holes";
    return "Fill holes up to " + std::to_string(maxCells) + (maxCells == 1 ? " cell" : " cells");
}

void FillHoles::write(StepFieldsOut& out) const {
    if (maxCells > 0) out.whole("max_cells", maxCells);
}

FillHoles FillHoles::read(std::string_view, const StepFieldsIn& in) {
    FillHoles fill;
    if (in.has("max_cells")) fill.maxCells = in.whole("max_cells", 1, std::numeric_limits<std::int64_t>::max());
    return fill;
}

std::optional<FillHoles> FillHoles::fromOperation(std::string_view name, std::optional<std::string_view> value,
                                                  NumberFormat) {
    if (name != "fill") return std::nullopt;
    FillHoles fill;
    if (value) {
        std::int64_t cells = 0;
        const char* end = value->data() + value->size();
        const auto [stop, error] = std::from_chars(value->data(), end, cells);
        if (value->empty() || error != std::errc{} || stop != end || cells < 1)
            throw std::invalid_argument("Operation 'fill' takes a whole number of cells of at least 1: fill:N, not 'fill:" +
                                        shownText(*value) + "'");
        fill.maxCells = cells;
    }
    return fill;
}

}  // namespace geo
