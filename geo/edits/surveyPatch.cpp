#include "surveyPatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include "errors.h"
#include "holeFilling.h"

namespace geo {

namespace {

constexpr std::string_view kResamplingNames[] = {"nearest", "bilinear", "cubic", "average"};
constexpr std::string_view kBlendNames[] = {"none", "feather", "remove-restore"};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A box of cells, possibly reaching beyond the grid, with flat indices into it.
struct Box {
    int firstColumn = 0, firstRow = 0, columns = 0, rows = 0;
    std::size_t size() const { return static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows); }
    std::size_t index(int column, int row) const {
        return static_cast<std::size_t>(row - firstRow) * static_cast<std::size_t>(columns) +
               static_cast<std::size_t>(column - firstColumn);
    }
};

Box boxOf(const CellRange& r) {
    return {r.firstColumn, r.firstRow, r.lastColumn - r.firstColumn + 1, r.lastRow - r.firstRow + 1};
}

// The cell of the grid under a cell's value, edit and all: the value as given, as the
// hole filler gives one (a cell without a loaded value takes it as loaded).
void setValue(EditCell& cell, float value) {
    if (std::isnan(cell.base)) {
        cell.base = value;
        cell.diff = 0.0f;
    } else {
        cell.diff = static_cast<float>(static_cast<double>(value) - static_cast<double>(cell.base));
    }
}

// The nearest site (sites[i] true) of every cell of box within `layers` steps of one (8
// neighbours a step), as an index into box, -1 beyond; the cells reached besides the sites
// in `reached`. A brushfire from the sites, each cell taking the nearest of the sites its
// neighbours in the layer before carry (within a fraction of a cell of the Euclidean
// answer): it visits only the band around the sites, not the whole box.
// The buffers are the caller's, kept from one survey to the next: taken afresh, pages of
// memory the size of a survey's box cost more than the brushfire itself.
struct SiteBuffers {
    std::vector<std::int32_t> nearest;
    std::vector<std::uint8_t> inNext;
    std::vector<std::size_t> frontier, next, reached;
};

void nearestSitesWithin(const Box& box, const std::vector<std::uint8_t>& sites, int layers, SiteBuffers& buffers) {
    std::vector<std::int32_t>& nearest = buffers.nearest;
    std::vector<std::size_t>& frontier = buffers.frontier;
    std::vector<std::size_t>& next = buffers.next;
    std::vector<std::size_t>& reached = buffers.reached;
    const int w = box.columns, h = box.rows;
    nearest.assign(box.size(), -1);
    frontier.clear();
    for (std::size_t i = 0; i < box.size(); ++i)
        if (sites[i]) {
            nearest[i] = static_cast<std::int32_t>(i);
            frontier.push_back(i);
        }
    auto squared = [w](std::size_t i, std::int32_t site) {
        const std::int64_t dx = static_cast<std::int64_t>(i % static_cast<std::size_t>(w)) - site % w;
        const std::int64_t dy = static_cast<std::int64_t>(i / static_cast<std::size_t>(w)) - site / w;
        return dx * dx + dy * dy;
    };
    std::vector<std::uint8_t>& inNext = buffers.inNext;
    inNext.assign(box.size(), 0);
    reached.clear();
    for (int layer = 0; layer < layers && !frontier.empty(); ++layer) {
        next.clear();
        for (const std::size_t i : frontier) {
            const int x = static_cast<int>(i % static_cast<std::size_t>(w)), y = static_cast<int>(i / static_cast<std::size_t>(w));
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const std::size_t j = static_cast<std::size_t>(ny) * static_cast<std::size_t>(w) + static_cast<std::size_t>(nx);
                    if (nearest[j] < 0) {
                        nearest[j] = nearest[i];
                        inNext[j] = 1;
                        next.push_back(j);
                    } else if (inNext[j] && squared(j, nearest[i]) < squared(j, nearest[j])) {
                        nearest[j] = nearest[i];
                    }
                }
        }
        for (const std::size_t j : next) inNext[j] = 0;
        reached.insert(reached.end(), next.begin(), next.end());
        frontier.swap(next);
    }
}

// Which survey holds each cell of the reach: its rank (1 the lowest priority, ...), 0 for
// the grid. A survey holds the cells where it has a value within the depth limits and
// the region; a higher one takes them from a lower.
struct Ownership {
    Box box;                          // the reach
    std::vector<std::uint16_t> rank;  // per cell of box
    std::vector<std::size_t> byRank;  // byRank[r - 1]: the survey's index in the order given
    std::vector<std::uint8_t> inside; // per cell of box: inside the region
};

Ownership ownership(const PatchSurveys& patch, const CellRange& reach, int gridRows, int gridColumns) {
    Ownership own;
    own.box = boxOf(reach);
    own.rank.assign(own.box.size(), 0);
    own.byRank.resize(patch.surveys.size());
    std::iota(own.byRank.begin(), own.byRank.end(), std::size_t{0});
    std::stable_sort(own.byRank.begin(), own.byRank.end(), [&](std::size_t a, std::size_t b) {
        return patch.surveys[a].priority < patch.surveys[b].priority;
    });
    std::vector<std::uint8_t>& inside = own.inside;
    inside.assign(own.box.size(), 0);
    for (const CellRun& run : EditableGrid::insideRuns(patch.region, gridRows, gridColumns)) {
        if (run.row < reach.firstRow || run.row > reach.lastRow) continue;
        const int from = std::max(run.firstColumn, reach.firstColumn), to = std::min(run.lastColumn, reach.lastColumn);
        for (int x = from; x <= to; ++x) inside[own.box.index(x, run.row)] = 1;
    }
    const double shallowest = patch.options.shallowest.value_or(-std::numeric_limits<double>::infinity());
    const double deepest = patch.options.deepest.value_or(std::numeric_limits<double>::infinity());
    for (std::size_t r = 0; r < own.byRank.size(); ++r) {
        const SurveyValues& s = *patch.surveys[own.byRank[r]].resampled;
        const int firstRow = std::max(s.cells.firstRow, reach.firstRow), lastRow = std::min(s.cells.lastRow, reach.lastRow);
        const int firstColumn = std::max(s.cells.firstColumn, reach.firstColumn);
        const int lastColumn = std::min(s.cells.lastColumn, reach.lastColumn);
        for (int y = firstRow; y <= lastRow; ++y)
            for (int x = firstColumn; x <= lastColumn; ++x) {
                const float v = s.at(x, y);
                const std::size_t i = own.box.index(x, y);
                if (inside[i] && !std::isnan(v) && v >= shallowest && v <= deepest)
                    own.rank[i] = static_cast<std::uint16_t>(r + 1);
            }
    }
    return own;
}

bool bitwiseEqual(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

}  // namespace

std::string_view resamplingName(PatchResampling r) { return kResamplingNames[static_cast<int>(r)]; }
std::optional<PatchResampling> resamplingOfName(std::string_view name) {
    for (int k = 0; k < 4; ++k)
        if (kResamplingNames[k] == name) return static_cast<PatchResampling>(k);
    return std::nullopt;
}
std::string_view blendName(PatchBlend b) { return kBlendNames[static_cast<int>(b)]; }
std::optional<PatchBlend> blendOfName(std::string_view name) {
    for (int k = 0; k < 3; ++k)
        if (kBlendNames[k] == name) return static_cast<PatchBlend>(k);
    return std::nullopt;
}

bool operator==(const PatchSurvey& a, const PatchSurvey& b) {
    if (a.label != b.label || a.bytes != b.bytes || a.sha256 != b.sha256 || a.priority != b.priority) return false;
    if (!a.resampled || !b.resampled) return !a.resampled && !b.resampled;
    return a.resampled == b.resampled ||
           (a.resampled->cells == b.resampled->cells && bitwiseEqual(a.resampled->values, b.resampled->values));
}

std::optional<CellRange> patchReach(const PatchSurveys& patch, int rows, int columns) {
    std::optional<CellRange> reach;
    // One more than the width: the cells beside the blend zone are where its steps are measured.
    const int grow = std::max(0, patch.options.blend == PatchBlend::none ? 0 : patch.options.blendWidth) + 1;
    for (const PatchSurvey& s : patch.surveys) {
        if (!s.resampled || s.resampled->values.empty()) continue;
        const CellRange& c = s.resampled->cells;
        CellRange grown{std::max(0, c.firstColumn - grow), std::min(columns - 1, c.lastColumn + grow),
                        std::max(0, c.firstRow - grow), std::min(rows - 1, c.lastRow + grow)};
        if (grown.firstColumn > grown.lastColumn || grown.firstRow > grown.lastRow) continue;
        if (!reach) {
            reach = grown;
        } else {
            reach->firstColumn = std::min(reach->firstColumn, grown.firstColumn);
            reach->lastColumn = std::max(reach->lastColumn, grown.lastColumn);
            reach->firstRow = std::min(reach->firstRow, grown.firstRow);
            reach->lastRow = std::max(reach->lastRow, grown.lastRow);
        }
    }
    return reach;
}

PatchReport patchSurveys(const PatchSurveys& patch, EditableGrid& grid) {
    PatchReport report;
    report.surveys.resize(patch.surveys.size());
    EditCellMatrix& m = grid.matrix;
    const std::optional<CellRange> reach = patchReach(patch, m.rows(), m.cols());
    if (!reach) return report;
    const Ownership own = ownership(patch, *reach, m.rows(), m.cols());
    const Box& box = own.box;
    auto cellAt = [&](int x, int y) -> EditCell& {
        return m.data()[static_cast<std::size_t>(y) * static_cast<std::size_t>(m.cols()) + static_cast<std::size_t>(x)];
    };
    // The grid as it was, for the steps before blending.
    std::vector<float> original(box.size());
    for (int y = 0; y < box.rows; ++y)
        for (int x = 0; x < box.columns; ++x)
            original[static_cast<std::size_t>(y) * box.columns + x] = cellAt(box.firstColumn + x, box.firstRow + y).val();

    // The surface a cell of lower priority belongs to (the grid as it was, or a lower
    // survey's own values), continued under a survey's cell; NaN where it stops.
    const double shallowest = patch.options.shallowest.value_or(-std::numeric_limits<double>::infinity());
    const double deepest = patch.options.deepest.value_or(std::numeric_limits<double>::infinity());
    auto lowerSurfaceAt = [&](std::uint16_t lower, int x, int y) -> double {
        if (lower == 0) return original[box.index(x, y)];
        const SurveyValues& under = *patch.surveys[own.byRank[lower - 1]].resampled;
        if (x < under.cells.firstColumn || x > under.cells.lastColumn || y < under.cells.firstRow ||
            y > under.cells.lastRow)
            return std::numeric_limits<double>::quiet_NaN();
        const double v = under.at(x, y);
        return v >= shallowest && v <= deepest ? v : std::numeric_limits<double>::quiet_NaN();
    };
    const bool blending = patch.options.blend != PatchBlend::none && patch.options.blendWidth > 0;
    std::vector<float> change;
    std::vector<std::uint8_t> sites;
    SiteBuffers buffers;
    const int width = blending ? patch.options.blendWidth : 0;
    for (std::size_t r = 0; r < own.byRank.size(); ++r) {
        const std::uint16_t rank = static_cast<std::uint16_t>(r + 1);
        const std::size_t which = own.byRank[r];
        const SurveyValues& survey = *patch.surveys[which].resampled;
        PatchReport::Survey& said = report.surveys[which];
        // Its cells (within the reach), and around them, when blending, the zone.
        CellRange held{std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                       std::numeric_limits<int>::min()};
        for (int y = std::max(survey.cells.firstRow, reach->firstRow); y <= std::min(survey.cells.lastRow, reach->lastRow); ++y)
            for (int x = std::max(survey.cells.firstColumn, reach->firstColumn);
                 x <= std::min(survey.cells.lastColumn, reach->lastColumn); ++x)
                if (own.rank[box.index(x, y)] == rank) {
                    held.firstColumn = std::min(held.firstColumn, x);
                    held.lastColumn = std::max(held.lastColumn, x);
                    held.firstRow = std::min(held.firstRow, y);
                    held.lastRow = std::max(held.lastRow, y);
                }
        if (held.firstColumn > held.lastColumn) continue;

        // The zone's box reaches three cells past the width beyond the survey's cells, past
        // the grid's edge too: the gridded difference is held on a rim two cells deep or
        // more, so that the curvature stencil meets it flat.
        const int margin = width + 3;
        const Box zone{held.firstColumn - margin, held.firstRow - margin,
                       held.lastColumn - held.firstColumn + 1 + 2 * margin, held.lastRow - held.firstRow + 1 + 2 * margin};
        // The change at the survey's edge, at each of its cells beside cells of lower
        // priority with data, averaged over those neighbours: the survey minus the surface
        // the neighbour belongs to, continued under the survey (the grid as it was, or the
        // lower survey's own values), so that the terrain's own slope is no step; where
        // that surface stops at the edge (a lower survey ending where this one begins),
        // the survey minus the neighbour itself.
        if (blending) {
            change.assign(zone.size(), kNaN);
            sites.assign(zone.size(), 0);
            for (int y = held.firstRow; y <= held.lastRow; ++y)
                for (int x = held.firstColumn; x <= held.lastColumn; ++x) {
                    if (own.rank[box.index(x, y)] != rank) continue;
                    const double value = survey.at(x, y);
                    double sum = 0;
                    int count = 0;
                    const int offsets[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                    for (const auto& o : offsets) {
                        const int nx = x + o[0], ny = y + o[1];
                        if (nx < reach->firstColumn || ny < reach->firstRow || nx > reach->lastColumn ||
                            ny > reach->lastRow)
                            continue;
                        const std::uint16_t lower = own.rank[box.index(nx, ny)];
                        if (lower >= rank) continue;
                        const float beside = cellAt(nx, ny).val();
                        if (std::isnan(beside)) continue;
                        const double under = lowerSurfaceAt(lower, x, y);
                        sum += value - (std::isnan(under) ? static_cast<double>(beside) : under);
                        ++count;
                    }
                    if (count == 0) continue;
                    const std::size_t z = zone.index(x, y);
                    change[z] = static_cast<float>(sum / count);
                    sites[z] = 1;
                }
        }
        for (int y = held.firstRow; y <= held.lastRow; ++y)
            for (int x = held.firstColumn; x <= held.lastColumn; ++x) {
                if (own.rank[box.index(x, y)] != rank) continue;
                setValue(cellAt(x, y), survey.at(x, y));
                ++said.cellsLaid;
            }
        if (!blending) continue;

        // Three layers past the width: the rim that holds the gridded difference.
        nearestSitesWithin(zone, sites, width + 3, buffers);
        const std::vector<std::int32_t>& nearest = buffers.nearest;
        const std::vector<std::size_t>& reached = buffers.reached;
        auto distance = [&](std::size_t i) {
            const std::int32_t s = nearest[i];
            const double dx = static_cast<double>(static_cast<std::int64_t>(i % zone.columns) - s % zone.columns);
            const double dy = static_cast<double>(static_cast<std::int64_t>(i / zone.columns) - s / zone.columns);
            return std::sqrt(dx * dx + dy * dy);
        };
        std::vector<float> gridded;
        if (patch.options.blend == PatchBlend::removeRestore) {
            // The difference gridded over the zone by the hole filler: the survey's
            // differences and 0 beyond the width held, the zone between them the holes.
            EditableGrid scratch;
            scratch.matrix.resize(zone.rows, zone.columns);
            EditCell* cells = scratch.matrix.data();
            for (int zy = 0; zy < zone.rows; ++zy)
                for (int zx = 0; zx < zone.columns; ++zx) {
                    const std::size_t i = static_cast<std::size_t>(zy) * zone.columns + zx;
                    const int x = zone.firstColumn + zx, y = zone.firstRow + zy;
                    const bool held = x >= reach->firstColumn && x <= reach->lastColumn && y >= reach->firstRow &&
                                      y <= reach->lastRow && own.rank[box.index(x, y)] == rank;
                    // The survey's own cells and the rim beyond the width carry the change
                    // of the nearest edge cell; the zone between is gridded from them.
                    if (nearest[i] < 0)
                        cells[i].base = 0.0f;
                    else if (held || distance(i) > width)
                        cells[i].base = change[static_cast<std::size_t>(nearest[i])];
                    else
                        cells[i].base = kNaN;
                }
            fillHoles(scratch, {{0, 0}, {zone.columns, 0}, {zone.columns, zone.rows}, {0, zone.rows}}, 0);
            gridded.resize(zone.size());
            for (std::size_t i = 0; i < zone.size(); ++i) gridded[i] = cells[i].val();
        }
        for (const std::size_t z : reached) {
            const int x = zone.firstColumn + static_cast<int>(z % static_cast<std::size_t>(zone.columns));
            const int y = zone.firstRow + static_cast<int>(z / static_cast<std::size_t>(zone.columns));
            if (x < reach->firstColumn || x > reach->lastColumn || y < reach->firstRow || y > reach->lastRow) continue;
            // Only cells of lower priority, and only inside the region.
            const std::size_t b = box.index(x, y);
            if (own.rank[b] >= rank || !own.inside[b]) continue;
            const double d = distance(z);
            if (d > width) continue;
            EditCell& cell = cellAt(x, y);
            const float now = cell.val();
            if (std::isnan(now)) continue;
            double add = 0;
            if (patch.options.blend == PatchBlend::feather)
                add = (1.0 - d / (width + 1)) * change[static_cast<std::size_t>(nearest[z])];
            else if (!std::isnan(gridded[z]))
                add = (1.0 - d / (width + 1)) * gridded[z];
            if (add == 0) continue;
            setValue(cell, static_cast<float>(now + add));
            ++said.cellsBlended;
        }
    }

    // The steps across each survey's edge: with the surveys laid unblended, and now.
    auto unblended = [&](std::size_t b) {
        const std::uint16_t r = own.rank[b];
        if (r == 0) return original[b];
        const int x = box.firstColumn + static_cast<int>(b % box.columns);
        const int y = box.firstRow + static_cast<int>(b / box.columns);
        return patch.surveys[own.byRank[r - 1]].resampled->at(x, y);
    };
    for (int y = 0; y < box.rows; ++y)
        for (int x = 0; x < box.columns; ++x) {
            const std::size_t a = static_cast<std::size_t>(y) * box.columns + x;
            const std::uint16_t rank = own.rank[a];
            if (rank == 0) continue;
            PatchReport::Survey& said = report.surveys[own.byRank[rank - 1]];
            const int offsets[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& o : offsets) {
                const int nx = x + o[0], ny = y + o[1];
                if (nx < 0 || ny < 0 || nx >= box.columns || ny >= box.rows) continue;
                const std::size_t b = static_cast<std::size_t>(ny) * box.columns + nx;
                if (own.rank[b] >= rank) continue;
                // Beyond the terrain's own step: the lower surface's step between the two
                // cells taken off, where that surface reaches under the survey's cell.
                const double under = lowerSurfaceAt(own.rank[b], box.firstColumn + x, box.firstRow + y);
                const double terrain = std::isnan(under) ? 0.0 : under - unblended(b);
                const double before = std::fabs(static_cast<double>(unblended(a)) - unblended(b) - terrain);
                const double after =
                    std::fabs(static_cast<double>(cellAt(box.firstColumn + x, box.firstRow + y).val()) -
                              cellAt(box.firstColumn + nx, box.firstRow + ny).val() - terrain);
                if (!std::isnan(before)) said.largestStepBefore = std::max(said.largestStepBefore, before);
                if (!std::isnan(after)) said.largestStepAfter = std::max(said.largestStepAfter, after);
            }
        }
    return report;
}

IntMatrix patchSources(const PatchSurveys& patch, const EditableGrid& before) {
    const EditCellMatrix& m = before.matrix;
    IntMatrix sources(m.rows(), m.cols(), 0);
    for (std::size_t i = 0; i < m.size(); ++i)
        if (std::isnan(m.data()[i].val())) sources.data()[i] = -1;
    const std::optional<CellRange> reach = patchReach(patch, m.rows(), m.cols());
    if (!reach) return sources;
    const Ownership own = ownership(patch, *reach, m.rows(), m.cols());
    for (int y = reach->firstRow; y <= reach->lastRow; ++y)
        for (int x = reach->firstColumn; x <= reach->lastColumn; ++x)
            if (const std::uint16_t r = own.rank[own.box.index(x, y)]; r > 0)
                sources(y, x) = static_cast<std::int32_t>(own.byRank[r - 1] + 1);
    return sources;
}

// --- The edit kind ------------------------------------------------------------------------

std::string PatchSurveys::describe(NumberFormat) const {
    if (surveys.size() == 1) return "Patch in " + shownText(surveys.front().label, 60);
    return "Patch in " + std::to_string(surveys.size()) + " surveys";
}

void PatchSurveys::check(const EditableGrid&) const {
    if (surveys.empty()) throw Refusal("A patch needs at least one survey");
    for (const PatchSurvey& s : surveys)
        if (!s.resampled)
            throw Refusal("The survey \"" + shownText(s.label, 200) +
                          "\" of the patch was not given (its file, of SHA-256 " + s.sha256 +
                          ", is needed to replay the patch)");
    if (options.shallowest && options.deepest && *options.shallowest > *options.deepest)
        throw Refusal("The patch's depth limits are the wrong way round: the shallowest depth is below the deepest");
    if (options.blend != PatchBlend::none && options.blendWidth < 1)
        throw Refusal("Blending needs a width of at least one cell");
}

EditUndo PatchSurveys::keep(const EditableGrid& grid) const {
    EditUndo undo;
    undo.applied = true;
    const std::optional<CellRange> reach = patchReach(*this, grid.matrix.rows(), grid.matrix.cols());
    if (!reach) return undo;
    undo.cells = *reach;
    undo.editLayer = edits::editLayerOf(grid.matrix, *reach);
    // Cells without a loaded value take the survey's as theirs: kept whole.
    const std::int64_t columns = grid.matrix.cols();
    for (int y = reach->firstRow; y <= reach->lastRow; ++y)
        for (int x = reach->firstColumn; x <= reach->lastColumn; ++x) {
            const EditCell& cell = grid.matrix.data()[y * columns + x];
            if (std::isnan(cell.base)) {
                undo.cellIndices.push_back(y * columns + x);
                undo.cellsBefore.push_back(cell);
            }
        }
    return undo;
}

void PatchSurveys::applyTo(EditableGrid& grid) const {
    PatchReport done = patchSurveys(*this, grid);
    if (report) *report = std::move(done);
}

void PatchSurveys::write(StepFieldsOut& out) const {
    out.objects("surveys", surveys.size(), [&](std::size_t n, StepFieldsOut& item) {
        const PatchSurvey& s = surveys[n];
        item.text("label", s.label);
        item.whole("size", static_cast<std::int64_t>(s.bytes));
        item.text("sha256", s.sha256);
        item.whole("priority", s.priority);
    });
    out.text("resampling", resamplingName(options.resampling));
    out.number("max_depth", options.surveyLimits.maxDepth);
    out.number("max_height", options.surveyLimits.maxHeight);
    out.flag("depth_positive", options.surveysHoldDepths);
    if (options.shallowest) out.number("shallowest", *options.shallowest);
    if (options.deepest) out.number("deepest", *options.deepest);
    out.text("blend", blendName(options.blend));
    if (options.blend != PatchBlend::none) out.whole("blend_width", options.blendWidth);
}

PatchSurveys PatchSurveys::read(std::string_view, const StepFieldsIn& in) {
    PatchSurveys patch;
    const std::size_t count = in.objects("surveys", [&](std::size_t, const StepFieldsIn& item) {
        PatchSurvey s;
        s.label = item.text("label");
        s.bytes = static_cast<std::uint64_t>(item.whole("size", 0, std::numeric_limits<std::int64_t>::max()));
        s.sha256 = item.text("sha256");
        if (s.sha256.size() != 64 || s.sha256.find_first_not_of("0123456789abcdef") != std::string::npos)
            item.refuse(".sha256 is not 64 hexadecimal digits");
        s.priority = static_cast<int>(item.whole("priority", std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        patch.surveys.push_back(std::move(s));
    });
    if (count == 0) in.refuse(".surveys is empty");
    if (count > 65535) in.refuse(".surveys holds more than 65535 surveys");
    const std::optional<PatchResampling> resampling = resamplingOfName(in.text("resampling"));
    if (!resampling) in.refuse(".resampling is not nearest, bilinear, cubic or average");
    patch.options.resampling = *resampling;
    patch.options.surveyLimits.maxDepth = in.number("max_depth");
    patch.options.surveyLimits.maxHeight = in.number("max_height");
    patch.options.surveysHoldDepths = in.flag("depth_positive");
    auto depth = [&](std::string_view key) -> std::optional<double> {
        if (!in.has(key)) return std::nullopt;
        const double v = in.number(key);
        if (!std::isfinite(v)) in.refuse("." + std::string(key) + " is not a depth");
        return v;
    };
    patch.options.shallowest = depth("shallowest");
    patch.options.deepest = depth("deepest");
    const std::optional<PatchBlend> blend = blendOfName(in.text("blend"));
    if (!blend) in.refuse(".blend is not none, feather or remove-restore");
    patch.options.blend = *blend;
    if (*blend != PatchBlend::none) patch.options.blendWidth = static_cast<int>(in.whole("blend_width", 1, 100000));
    return patch;
}

}  // namespace geo
