#pragma once
// Brush strokes: raise, lower, smooth or flatten to a depth under a round brush dragged
// over the grid. A stroke is one edit: its path and settings, so that undo takes it back
// whole and a replay of the log gives the same values.

#include <cstdint>
#include <utility>
#include <vector>

#include "editKind.h"

namespace geo {

enum class BrushMode { raise, lower, smooth, flatten };

// Dabs are laid along the path every quarter radius (at least half a cell), from its
// first point, each one at once; a dab's weight falls from 1 at its centre to 0 at its
// radius as (1 - (d/r)^2)^2, so that strokes blend without an edge. Per dab and cell:
//   raise, lower   the terrain moves by strength x weight metres
//   smooth         the cell moves strength x weight of the way to the mean of its 3 x 3
//                  cells with data (as they were before the dab)
//   flatten        the cell moves strength x weight of the way to the depth
// (strength at most 1 for smooth and flatten). Cells without data stay without.
struct BrushStroke {
    BrushMode mode = BrushMode::raise;
    double radius = 5;    // cells
    double strength = 1;  // metres a dab (raise, lower); the part of the way (smooth, flatten)
    double depth = 0;     // flatten's depth
    // Grid positions (column, row; cell centres at half cells) the brush passed.
    std::vector<std::pair<double, double>> path;
    friend bool operator==(const BrushStroke&, const BrushStroke&) = default;

    static constexpr double kMostRadius = 1000;
    static constexpr EditReach reach = EditReach::cells;
    static constexpr std::string_view operations[] = {"brush"};
    static constexpr std::string_view syntax[] = {"brush"};
    // The window's tool: the CLI replays strokes from a log.
    static constexpr bool ownCommand = true;
    std::string_view operation() const { return "brush"; }
    std::string describe(NumberFormat format) const;
    // Refusal for a radius, strength or path that makes no stroke.
    void check(const EditableGrid& grid) const;
    EditUndo keep(const EditableGrid& grid) const;
    void applyTo(EditableGrid& grid) const;
    void revert(const EditUndo& undo, EditableGrid& grid) const { edits::restoreKept(undo, grid); }
    void write(StepFieldsOut& out) const;
    static BrushStroke read(std::string_view op, const StepFieldsIn& in);
    static std::optional<BrushStroke> fromOperation(std::string_view, std::optional<std::string_view>, NumberFormat) {
        return std::nullopt;
    }
};

// The dab centres of a stroke, in order.
std::vector<std::pair<double, double>> brushDabs(const BrushStroke& stroke);
// The cells a stroke may change, clamped to a grid of rows x columns; none for a stroke
// wholly off the grid.
std::optional<CellRange> brushCells(const BrushStroke& stroke, int rows, int columns);

}  // namespace geo
