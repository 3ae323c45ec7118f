#pragma once
// Filling holes: the patches of cells without data that data encloses (gaps between
// survey lines, under a vessel's nadir, rejected soundings) get a surface that is smooth
// across their rim and follows the terrain's trend; patches open to the grid's border or
// beyond the edit region are left as they are, so nothing is extrapolated past a survey's
// outer edge.

#include <cstdint>

#include "editKind.h"

namespace geo {

// A hole: a 4-connected patch of cells without data (NaN after edits) whose cells all lie
// inside the region and none on the grid's first or last row or column. Holes of more
// than maxCells cells stay open (maxCells 0: any size).
//
// The surface solves minimum curvature with a little tension ((1-t) ∇⁴z - t ∇²z = 0, the
// data around the hole held fixed) hole by hole on a pyramid of coarser grids: the
// coarsest level is solved outright, each finer one starts from the coarser answer and is
// relaxed by over-relaxed Gauss-Seidel. Holes are shared between threads. Cells too near other
// missing cells for the curvature stencil use the membrane (∇²z = 0). A plane is filled
// exactly. A cell that had no loaded value takes the filled value as its loaded value (so
// that reversing heights and depths turns it too); a cell whose edits removed its value
// gets the edit that gives it the filled value. Returns the number of cells filled.
std::int64_t fillHoles(EditableGrid& grid, const CellPolygon& region, std::int64_t maxCells);

// Fills the holes inside the region; `fill` takes every hole, `fill:N` those of at most
// N cells. Undo gives back the cells without data.
struct FillHoles {
    std::int64_t maxCells = 0;  // 0: every hole
    CellPolygon region;
    friend bool operator==(const FillHoles&, const FillHoles&) = default;

    static constexpr EditReach reach = EditReach::cells;
    static constexpr std::string_view operations[] = {"fill"};
    static constexpr std::string_view syntax[] = {"fill", "fill:N"};
    std::string_view operation() const { return "fill"; }
    std::string describe(NumberFormat format) const;
    void check(const EditableGrid&) const {}
    // Only cells without data can change: they are kept whole.
    EditUndo keep(const EditableGrid& grid) const {
        return edits::keepCellsWhere(grid, region, [](const EditCell& c) { return std::isnan(c.val()); });
    }
    void applyTo(EditableGrid& grid) const { fillHoles(grid, region, maxCells); }
    void revert(const EditUndo& undo, EditableGrid& grid) const { edits::restoreKept(undo, grid); }
    void write(StepFieldsOut& out) const;
    static FillHoles read(std::string_view op, const StepFieldsIn& in);
    static std::optional<FillHoles> fromOperation(std::string_view name, std::optional<std::string_view> value,
                                                  NumberFormat format);
};

}  // namespace geo
