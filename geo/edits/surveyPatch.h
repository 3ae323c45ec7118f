#pragma once
// Patching new surveys into the grid: each survey, already resampled onto the grid's
// cells, is laid over the grid where it has data, in priority order, optionally only
// within depth limits and the edit region; the step at its edge is then blended out into
// the cells of lower priority (the base or lower surveys), never into its own cells or a
// higher survey's. A survey's cells keep its values exactly.
//
// Blending, over a width of N cells beyond the survey's cells (distances between cell
// centres, in cells). The change at the edge, D, is taken at each cell of the survey
// beside cells of lower priority with data: the survey minus the surface those cells
// belong to, continued under the survey (the grid as it was, or the lower survey's own
// values), so that the terrain's own slope is no step; where that surface stops at the
// edge, the survey minus the cells beside it.
//   feather         each cell of the zone takes the D of the survey's nearest edge cell,
//                   times 1 - d / (N + 1) at distance d: the step falls N + 1 fold;
//   remove-restore  D is gridded across the zone (the hole filler's minimum-curvature
//                   surface between the survey's edge and a rim beyond the width, each
//                   holding its nearest edge cell's D), then tapered the same way: the
//                   change varies smoothly along the edge where D does.
// Cells without data stay without data; cells of the zone outside the region are not
// touched. Surveys are taken lowest priority first, so a higher survey's blend is made
// against the grid its lower ones left.
//
// The surveys' values are not in the edit log: a log step names each survey by its file
// name (a label only), size and SHA-256, and a replay is given the files and binds them
// (bindSurveyValues) after checking their fingerprints.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editKind.h"

namespace geo {

enum class PatchResampling { nearest, bilinear, cubic, average };
enum class PatchBlend { none, feather, removeRestore };

// "nearest", "bilinear", "cubic", "average"; and back (nothing for another word).
std::string_view resamplingName(PatchResampling r);
std::optional<PatchResampling> resamplingOfName(std::string_view name);
// "none", "feather", "remove-restore"; and back.
std::string_view blendName(PatchBlend b);
std::optional<PatchBlend> blendOfName(std::string_view name);

// A survey on the grid's cells: the box of cells it reaches and their values (rows of the
// box, depths positive down, NaN where it has no data).
struct SurveyValues {
    CellRange cells{0, -1, 0, -1};
    std::vector<float> values;
    float at(int column, int row) const {
        return values[static_cast<std::size_t>(row - cells.firstRow) *
                          static_cast<std::size_t>(cells.lastColumn - cells.firstColumn + 1) +
                      static_cast<std::size_t>(column - cells.firstColumn)];
    }
};

struct PatchSurvey {
    std::string label;   // the file's name as given, for the log and messages; never opened
    std::uint64_t bytes = 0;
    std::string sha256;  // 64 lower-case hexadecimal digits
    int priority = 0;    // higher over lower; equal: the later survey over the earlier
    // Shared: the history and the log copy edits, and a survey can hold millions of cells.
    // Null for a survey read from a log and not yet bound.
    std::shared_ptr<const SurveyValues> resampled;
    friend bool operator==(const PatchSurvey& a, const PatchSurvey& b);
};

struct PatchOptions {
    PatchResampling resampling = PatchResampling::bilinear;  // how the surveys were brought onto the cells
    // How the survey files were read, for a replay to read them again the same way.
    ImportLimits surveyLimits;
    bool surveysHoldDepths = false;  // rasters GDAL reads: depths positive down, not elevations up
    // Only survey depths within these (metres, positive down, both included) are laid.
    std::optional<double> shallowest, deepest;
    PatchBlend blend = PatchBlend::none;
    int blendWidth = 0;  // cells beyond the survey's edge; 0: no blending
    friend bool operator==(const PatchOptions&, const PatchOptions&) = default;
};

// What a patch did, per survey in the order given.
struct PatchReport {
    struct Survey {
        std::int64_t cellsLaid = 0;     // cells that took the survey's value
        std::int64_t cellsBlended = 0;  // cells of its blend zone that changed
        // The largest step across the survey's edge, between a cell of the survey and a
        // 4-neighbour of lower priority (both with data), beyond the terrain's own: the
        // step of the surface the neighbour belongs to between the two cells taken off
        // (where it reaches under the survey). With the surveys laid unblended, and after.
        double largestStepBefore = 0;
        double largestStepAfter = 0;
    };
    std::vector<Survey> surveys;
};

struct PatchSurveys {
    std::vector<PatchSurvey> surveys;  // in the order given
    PatchOptions options;
    CellPolygon region;
    // Where set, applyTo leaves what it did here (the CLI prints it); not part of the value.
    std::shared_ptr<PatchReport> report;
    friend bool operator==(const PatchSurveys& a, const PatchSurveys& b) {
        return a.surveys == b.surveys && a.options == b.options && a.region == b.region;
    }

    static constexpr EditReach reach = EditReach::cells;
    static constexpr std::string_view operations[] = {"patch"};
    static constexpr std::string_view syntax[] = {"patch"};
    // A command of its own on the CLI (patch), not an export OP.
    static constexpr bool ownCommand = true;
    std::string_view operation() const { return "patch"; }
    // The surveys' values the step holds, for the history's memory bound.
    std::int64_t heldBytes() const {
        std::int64_t bytes = 0;
        for (const PatchSurvey& s : surveys)
            if (s.resampled) bytes += static_cast<std::int64_t>(s.resampled->values.capacity() * sizeof(float));
        return bytes;
    }
    std::string describe(NumberFormat format) const;
    // Refusal for a survey without its values (a replay not given its file), a depth
    // range the wrong way round, or a blend without a width.
    void check(const EditableGrid& grid) const;
    EditUndo keep(const EditableGrid& grid) const;
    void applyTo(EditableGrid& grid) const;
    void revert(const EditUndo& undo, EditableGrid& grid) const { edits::restoreKept(undo, grid); }
    void write(StepFieldsOut& out) const;
    static PatchSurveys read(std::string_view op, const StepFieldsIn& in);
    static std::optional<PatchSurveys> fromOperation(std::string_view, std::optional<std::string_view>, NumberFormat) {
        return std::nullopt;
    }
};

// The patch applied, with what it did.
PatchReport patchSurveys(const PatchSurveys& patch, EditableGrid& grid);

// Where each cell of the grid will have come from once the patch is applied to it: 0 the
// grid as it is, k the k-th survey (1-based, in the order given); -1 a cell without data.
// Blended cells belong to what they were blended into.
IntMatrix patchSources(const PatchSurveys& patch, const EditableGrid& before);

// The cells the patch may change: the surveys' boxes grown by the blend width, within the
// grid; nothing for a patch without values.
std::optional<CellRange> patchReach(const PatchSurveys& patch, int rows, int columns);

}  // namespace geo
