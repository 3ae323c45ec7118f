#pragma once
// Smoothing inside the edit region: each cell with data takes the mean of the cells with
// data within a square of radius R cells around it (with a strength S below 1, it moves
// that part of the way towards the mean); the mean reaches beyond the region, only cells
// inside it change. The shoal-safe form never makes a cell deeper: a cell
// takes the mean only where it is shallower, as charting needs.

#include "editKind.h"

namespace geo {

struct Smooth {
    int radius = 1;  // cells, at least 1
    bool shoalSafe = false;
    CellPolygon region;
    // How far a cell moves towards the mean: 1 all the way, 0.5 half of it.
    double strength = 1;
    friend bool operator==(const Smooth&, const Smooth&) = default;

    static constexpr int kMostRadius = 1000;
    static constexpr EditReach reach = EditReach::cells;
    static constexpr std::string_view operations[] = {"smooth"};
    static constexpr std::string_view syntax[] = {"smooth:R", "smooth:R:S", "smooth:R:shoal-safe", "smooth:R:S:shoal-safe"};
    std::string_view operation() const { return "smooth"; }
    std::string describe(NumberFormat format) const;
    void check(const EditableGrid&) const;
    EditUndo keep(const EditableGrid& grid) const { return edits::keepAround(grid, region); }
    void applyTo(EditableGrid& grid) const;
    void revert(const EditUndo& undo, EditableGrid& grid) const { edits::restoreKept(undo, grid); }
    void write(StepFieldsOut& out) const;
    static Smooth read(std::string_view op, const StepFieldsIn& in);
    static std::optional<Smooth> fromOperation(std::string_view name, std::optional<std::string_view> value,
                                               NumberFormat format);
};

}  // namespace geo
