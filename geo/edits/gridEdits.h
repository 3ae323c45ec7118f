#pragma once
// The edits of the data set as values. Each one says what it does, applies itself to the
// editable grid, and on request keeps what it needs to be undone exactly:
//
//   ChangeHeight, SetDepth  the edit layer of the region's bounding box
//   ResetEdits              the whole edit layer
//   ReverseHeights, Mirror  nothing: each is its own inverse
//   RotateClockwise         nothing: a rotation counter-clockwise undoes it
//
// The window and the CLI build these values and call apply; neither maps a command to the
// grid routines itself. A closed set of small structs in one std::variant rather than a
// class hierarchy: edits are copied, compared, listed in a history and written to an
// edit log, and every visitor (apply, revert, describe, a log writer) must handle every
// kind, which std::visit checks at compile time.

#include <string>
#include <variant>
#include <vector>

#include "baseTypes.h"
#include "editableGrid.h"
#include "numberText.h"

namespace geo {

// Raises the terrain inside a cell polygon by metres (lowers it when metres < 0): the
// depths there become smaller by metres.
struct ChangeHeight {
    double metres = 0;
    CellPolygon region;
    friend bool operator==(const ChangeHeight&, const ChangeHeight&) = default;
};

// Sets the cells inside a cell polygon to a depth; a cell without data stays without.
struct SetDepth {
    double depth = 0;
    CellPolygon region;
    friend bool operator==(const SetDepth&, const SetDepth&) = default;
};

// Undoes every edit: each cell reads its loaded value again.
struct ResetEdits {
    friend bool operator==(const ResetEdits&, const ResetEdits&) = default;
};

// Reverses heights and depths of the loaded values; the edits keep theirs.
struct ReverseHeights {
    friend bool operator==(const ReverseHeights&, const ReverseHeights&) = default;
};

// Mirrors the grid, cells with their edits.
struct Mirror {
    MirrorAxis axis = MirrorAxis::eastWest;
    friend bool operator==(const Mirror&, const Mirror&) = default;
};

// Rotates the grid clockwise, cells with their edits: the northern row becomes the
// eastern column, and a grid of R rows and C columns one of C rows and R columns.
struct RotateClockwise {
    friend bool operator==(const RotateClockwise&, const RotateClockwise&) = default;
};

using GridEdit = std::variant<ChangeHeight, SetDepth, ResetEdits, ReverseHeights, Mirror, RotateClockwise>;

// What an applied edit keeps so that revert undoes it exactly.
struct EditUndo {
    bool applied = false;           // false: the grid took no edit, and revert does nothing
    CellRange cells{0, -1, 0, -1};  // the cells whose edit layer was kept (none: empty range)
    std::vector<float> editLayer;   // their edit layer, row after row
};

// The editor's commands need cells: a grid without rows takes no edit.
bool acceptsEdits(const EditableGrid& grid);

// Applies the edit; false, and nothing done, when the grid accepts no edits. Keeps
// nothing: a caller without a history pays no copy of the edit layer. A raise, lower or
// set depth that would take a cell beyond what a float holds is refused (Refusal) before
// any cell changes.
bool apply(const GridEdit& edit, EditableGrid& grid);
// Applies the edit as apply does and returns what undoes it.
EditUndo applyKeepingUndo(const GridEdit& edit, EditableGrid& grid);
// Undoes an edit applied last to this grid with applyKeepingUndo, cell for cell.
void revert(const GridEdit& edit, const EditUndo& undo, EditableGrid& grid);

// The edit in a few words for a menu or a history list: "Raise 10 m", "Lower 2.5 m",
// "Set depth 5 m", "Reset edits", "Reverse heights and depths", "Mirror east-west",
// "Mirror north-south", "Rotate clockwise". Numbers in the given format.
std::string describe(const GridEdit& edit, NumberFormat format);

// The edit with its cell polygon replaced by region (raise, lower and set depth); other
// edits as they are.
GridEdit withRegion(GridEdit edit, const CellPolygon& region);
// The whole grid as a cell polygon: (0,0) (C,0) (C,R) (0,R), as "Select all" gives it.
CellPolygon wholeGridRegion(const EditCellMatrix& grid);

// The depth typed in the depth box; Refusal kMsgEnterValidDepth when it is not a number.
double depthFromText(std::string_view text, NumberFormat format);

}  // namespace geo
