#pragma once
// The edits of the whole grid: reset every edit, reverse heights and depths, mirror,
// rotate. The transforms are their own inverses (rotation: the other way round) and keep
// nothing for undo.

#include "editKind.h"

namespace geo {

// Undoes every edit: each cell reads its loaded value again.
struct ResetEdits {
    friend bool operator==(const ResetEdits&, const ResetEdits&) = default;

    static constexpr EditReach reach = EditReach::cells;
    static constexpr std::string_view operations[] = {"reset"};
    static constexpr std::string_view syntax[] = {"reset"};
    std::string_view operation() const { return "reset"; }
    std::string describe(NumberFormat) const { return "Reset edits"; }
    void check(const EditableGrid&) const {}
    EditUndo keep(const EditableGrid& grid) const { return edits::keepEditLayer(grid); }
    void applyTo(EditableGrid& grid) const { grid.resetEdits(); }
    void revert(const EditUndo& undo, EditableGrid& grid) const { edits::restoreKept(undo, grid); }
    void write(StepFieldsOut&) const {}
    static ResetEdits read(std::string_view, const StepFieldsIn&) { return {}; }
    static std::optional<ResetEdits> fromOperation(std::string_view name, std::optional<std::string_view> value,
                                                   NumberFormat);
};

// Reverses heights and depths of the loaded values; the edits keep theirs.
struct ReverseHeights {
    friend bool operator==(const ReverseHeights&, const ReverseHeights&) = default;

    static constexpr EditReach reach = EditReach::wholeGrid;
    static constexpr std::string_view operations[] = {"negate"};
    static constexpr std::string_view syntax[] = {"negate"};
    std::string_view operation() const { return "negate"; }
    std::string describe(NumberFormat) const { return "Reverse heights and depths"; }
    void check(const EditableGrid&) const {}
    EditUndo keep(const EditableGrid&) const { return edits::keepNothing(); }
    void applyTo(EditableGrid& grid) const { scaleBaseValues(grid.matrix, -1); }
    // Negation is exact, so it undoes itself.
    void revert(const EditUndo&, EditableGrid& grid) const { applyTo(grid); }
    void write(StepFieldsOut&) const {}
    static ReverseHeights read(std::string_view, const StepFieldsIn&) { return {}; }
    static std::optional<ReverseHeights> fromOperation(std::string_view name, std::optional<std::string_view> value,
                                                       NumberFormat);
};

// Mirrors the grid, cells with their edits.
struct Mirror {
    MirrorAxis axis = MirrorAxis::eastWest;
    friend bool operator==(const Mirror&, const Mirror&) = default;

    static constexpr EditReach reach = EditReach::wholeGrid;
    static constexpr std::string_view operations[] = {"mirror-ew", "mirror-ns"};
    static constexpr std::string_view syntax[] = {"mirror-ew", "mirror-ns"};
    std::string_view operation() const { return axis == MirrorAxis::eastWest ? "mirror-ew" : "mirror-ns"; }
    std::string describe(NumberFormat) const {
        return axis == MirrorAxis::eastWest ? "Mirror east-west" : "Mirror north-south";
    }
    void check(const EditableGrid&) const {}
    EditUndo keep(const EditableGrid&) const { return edits::keepNothing(); }
    void applyTo(EditableGrid& grid) const { mirrorInPlace(grid.matrix, axis); }
    void revert(const EditUndo&, EditableGrid& grid) const { applyTo(grid); }
    CellMove cellMove() const {
        return axis == MirrorAxis::eastWest ? CellMove::mirrorEastWest : CellMove::mirrorNorthSouth;
    }
    void write(StepFieldsOut&) const {}
    static Mirror read(std::string_view op, const StepFieldsIn&) {
        return Mirror{op == "mirror-ew" ? MirrorAxis::eastWest : MirrorAxis::northSouth};
    }
    static std::optional<Mirror> fromOperation(std::string_view name, std::optional<std::string_view> value,
                                               NumberFormat);
};

// Rotates the grid clockwise, cells with their edits: the northern row becomes the
// eastern column, and a grid of R rows and C columns one of C rows and R columns.
struct RotateClockwise {
    friend bool operator==(const RotateClockwise&, const RotateClockwise&) = default;

    static constexpr EditReach reach = EditReach::wholeGrid;
    static constexpr std::string_view operations[] = {"rotate"};
    static constexpr std::string_view syntax[] = {"rotate"};
    std::string_view operation() const { return "rotate"; }
    std::string describe(NumberFormat) const { return "Rotate clockwise"; }
    void check(const EditableGrid&) const {}
    EditUndo keep(const EditableGrid&) const { return edits::keepNothing(); }
    void applyTo(EditableGrid& grid) const { grid.matrix = rotateClockwise(grid.matrix); }
    void revert(const EditUndo&, EditableGrid& grid) const { grid.matrix = rotateCounterClockwise(grid.matrix); }
    void sizeAfter(int& rows, int& columns) const {
        if (rows > 0) std::swap(rows, columns);
    }
    CellMove cellMove() const { return CellMove::turnClockwise; }
    void write(StepFieldsOut&) const {}
    static RotateClockwise read(std::string_view, const StepFieldsIn&) { return {}; }
    static std::optional<RotateClockwise> fromOperation(std::string_view name, std::optional<std::string_view> value,
                                                        NumberFormat);
};

}  // namespace geo
