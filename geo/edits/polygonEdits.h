#pragma once
// The edits inside a cell polygon: raise or lower the terrain, set a depth. Each keeps
// the edit layer of its region's bounding box for undo.

#include "editKind.h"

namespace geo {

// Raises the terrain inside a cell polygon by metres (lowers it when metres < 0): the
// depths there become smaller by metres.
struct ChangeHeight {
    double metres = 0;
    CellPolygon region;
    friend bool operator==(const ChangeHeight&, const ChangeHeight&) = default;

    static constexpr EditReach reach = EditReach::cells;
    static constexpr std::string_view operations[] = {"raise", "lower"};
    static constexpr std::string_view syntax[] = {"raise:M", "lower:M"};
    std::string_view operation() const { return metres < 0 ? "lower" : "raise"; }
    std::string describe(NumberFormat format) const;
    void check(const EditableGrid& grid) const;
    EditUndo keep(const EditableGrid& grid) const { return edits::keepAround(grid, region); }
    void applyTo(EditableGrid& grid) const { grid.raiseTerrain(metres, region); }
    void revert(const EditUndo& undo, EditableGrid& grid) const { edits::restoreKept(undo, grid); }
    void write(StepFieldsOut& out) const;
    static ChangeHeight read(std::string_view op, const StepFieldsIn& in);
    static std::optional<ChangeHeight> fromOperation(std::string_view name, std::optional<std::string_view> value,
                                                     NumberFormat format);
};

// Sets the cells inside a cell polygon to a depth; a cell without data stays without.
struct SetDepth {
    double depth = 0;
    CellPolygon region;
    friend bool operator==(const SetDepth&, const SetDepth&) = default;

    static constexpr EditReach reach = EditReach::cells;
    static constexpr std::string_view operations[] = {"set"};
    static constexpr std::string_view syntax[] = {"set:D"};
    std::string_view operation() const { return "set"; }
    std::string describe(NumberFormat format) const;
    void check(const EditableGrid& grid) const;
    EditUndo keep(const EditableGrid& grid) const { return edits::keepAround(grid, region); }
    void applyTo(EditableGrid& grid) const { grid.setDepth(depth, region); }
    void revert(const EditUndo& undo, EditableGrid& grid) const { edits::restoreKept(undo, grid); }
    void write(StepFieldsOut& out) const { out.number("depth", depth); }
    static SetDepth read(std::string_view, const StepFieldsIn& in) { return SetDepth{in.number("depth"), {}}; }
    static std::optional<SetDepth> fromOperation(std::string_view name, std::optional<std::string_view> value,
                                                 NumberFormat format);
};

// The depth typed in the depth box; Refusal kMsgEnterValidDepth when it is not a number.
double depthFromText(std::string_view text, NumberFormat format);

}  // namespace geo
