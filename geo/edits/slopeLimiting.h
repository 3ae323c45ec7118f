#pragma once
// Limiting slopes for ocean models: the ratio rx0 = |h1 - h2| / (h1 + h2) of every pair of
// neighbouring wet cells (depth above 0; east-west and north-south neighbours) that
// touches the edit region is brought to at most the limit, changing the depths as little as
// the pairs need. Plain: both cells of a steep pair move towards each other, keeping their
// sum (a cell outside the region stays, the one inside moves alone). Shoal-safe: only the
// deeper cell of a pair is made shallower, so that no cell becomes deeper (a pair whose
// deeper cell lies outside the region then stays as it is). Dry cells and cells without
// data never change.

#include "editKind.h"

namespace geo {

struct LimitSlope {
    double limit = 0.2;  // rx0, above 0 and below 1
    bool shoalSafe = false;
    CellPolygon region;
    friend bool operator==(const LimitSlope&, const LimitSlope&) = default;

    static constexpr EditReach reach = EditReach::cells;
    static constexpr std::string_view operations[] = {"limit-rx0"};
    static constexpr std::string_view syntax[] = {"limit-rx0:L", "limit-rx0:L:shoal-safe"};
    std::string_view operation() const { return "limit-rx0"; }
    std::string describe(NumberFormat format) const;
    void check(const EditableGrid&) const;
    EditUndo keep(const EditableGrid& grid) const { return edits::keepAround(grid, region); }
    void applyTo(EditableGrid& grid) const;
    void revert(const EditUndo& undo, EditableGrid& grid) const { edits::restoreKept(undo, grid); }
    void write(StepFieldsOut& out) const;
    static LimitSlope read(std::string_view op, const StepFieldsIn& in);
    static std::optional<LimitSlope> fromOperation(std::string_view name, std::optional<std::string_view> value,
                                                   NumberFormat format);
};

// The largest rx0 between neighbouring wet cells of the grid (0 without such pairs).
double largestRx0(const EditCellMatrix& m);

}  // namespace geo
