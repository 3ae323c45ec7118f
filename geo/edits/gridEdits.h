#pragma once
// The registry of edit kinds: every change to the grid is one of these values. Each kind
// lives in a unit of its own (editKind.h says what it provides); this is the one place
// that lists them. To add a kind: its unit, one entry in GridEdit, its tests. Everything
// here dispatches with std::visit, so a kind missing a member does not compile.
//
// The window and the CLI build these values and call apply; neither maps a command to the
// grid routines itself. Values rather than a class hierarchy: edits are copied, compared,
// listed in a history and written to an edit log.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "brush.h"
#include "channelEdit.h"
#include "editKind.h"
#include "holeFilling.h"
#include "slopeLimiting.h"
#include "smoothing.h"
#include "spikes.h"
#include "polygonEdits.h"
#include "wholeGridEdits.h"

namespace geo {

using GridEdit = std::variant<ChangeHeight, SetDepth, ResetEdits, ReverseHeights, Mirror, RotateClockwise, FillHoles,
                              Smooth, LimitSlope, DredgeChannel, RemoveSpikes, ClearCells,
                              BrushStroke>;

// The editor's commands need cells: a grid without rows takes no edit.
bool acceptsEdits(const EditableGrid& grid);

// Applies the edit; false, and nothing done, when the grid accepts no edits. Keeps
// nothing: a caller without a history pays no copy of the edit layer. An edit that would
// take a cell beyond what a float holds is refused (Refusal) before any cell changes.
bool apply(const GridEdit& edit, EditableGrid& grid);
// Applies the edit as apply does and returns what undoes it.
EditUndo applyKeepingUndo(const GridEdit& edit, EditableGrid& grid);
// Undoes an edit applied last to this grid with applyKeepingUndo, cell for cell.
void revert(const GridEdit& edit, const EditUndo& undo, EditableGrid& grid);

// The edit in a few words for a menu or a history list: "Raise 10 m", "Set depth 5 m",
// "Reset edits", "Mirror east-west", ... Numbers in the given format.
std::string describe(const GridEdit& edit, NumberFormat format);
// Its name in the edit log and on the CLI: "raise", "lower", "set", "mirror-ew", ...
std::string_view operationName(const GridEdit& edit);
EditReach reachOf(const GridEdit& edit);
// The grid size after the edit on a grid of rows x columns.
void sizeAfterStep(const GridEdit& edit, int& rows, int& columns);
// How the step moves cells, done or (undone) undone.
CellMove cellMoveOf(const GridEdit& edit, bool undone);
// Memory the edit and what undoes it hold in a history.
std::int64_t historyBytes(const GridEdit& edit, const EditUndo& undo);

// The region of a region edit, or nullptr.
const CellPolygon* regionOf(const GridEdit& edit);
// The edit with its cell polygon replaced by region (region edits); others as they are.
GridEdit withRegion(GridEdit edit, const CellPolygon& region);
// The whole grid as a cell polygon: (0,0) (C,0) (C,R) (0,R), as "Select all" gives it.
CellPolygon wholeGridRegion(const EditCellMatrix& grid);

// The CLI's OP ("raise:1.5", "negate"): the edit it names, without a region.
// std::invalid_argument for an unknown operation or a value where none belongs (and
// none where one does); the value's own conversion errors as they come.
GridEdit parseOperation(std::string_view text, NumberFormat format);
// Every operation's form, for help and messages: "raise:M, lower:M, set:D, ...".
std::string operationSyntaxList();

// A log step's values (its region aside), and the edit back from them: the edit log
// reads and writes through these. readStepFields refuses (in.refuse) an unknown op.
void writeStepFields(const GridEdit& edit, StepFieldsOut& out);
GridEdit readStepFields(std::string_view op, const StepFieldsIn& in);

}  // namespace geo
