/*
 * Carries out, undoes, describes and parses edits by visiting whichever kind a GridEdit holds, and
 * gives the kinds shared helpers that copy the edit layer and put it back. applyKeepingUndo checks
 * an edit, keeps the old cells and only then changes the grid; revert later hands that EditUndo to
 * the same edit. Names from the CLI or the log take the opposite path: firstOfKinds tries the
 * kinds in the order GridEdit lists them until one answers. Abilities that only some kinds have
 * are tested at compile time, with a neutral result for the rest.
 */
#include "gridEdits.h"

#include <stdexcept>

#include "errors.h"

namespace geo {

// --- Pieces kinds share ------------------------------------------------------------------
namespace edits {

// Row by row through plain pointers: the box of a large polygon holds tens of millions of
// cells, and a checked access or a push_back per cell keeps the copy from running at memory speed.
std::vector<float> editLayerOf(const EditCellMatrix& m, const CellRange& range) {
    // Bounds are inclusive, so columns 2 to 4 are 3 wide. A reversed range means no cells; without
    // this test, columns 5 to 3 would give -1, a huge number once cast to size_t.
    if (range.lastColumn < range.firstColumn || range.lastRow < range.firstRow) return {};
    const std::size_t columns = static_cast<std::size_t>(range.lastColumn - range.firstColumn + 1);
    const std::size_t rows = static_cast<std::size_t>(range.lastRow - range.firstRow + 1);
    std::vector<float> layer(columns * rows);
    float* out = layer.data();
    // The layer is packed: out advances by the width of the range, while the row pointer steps by
    // the full grid width. restoreEditLayer relies on this same row order.
    for (int r = range.firstRow; r <= range.lastRow; ++r, out += columns) {
        const EditCell* in = m.data() + static_cast<std::size_t>(r) * m.cols() + range.firstColumn;
        for (std::size_t c = 0; c < columns; ++c) out[c] = in[c].diff;
    }
    return layer;
}

// Expects a layer that editLayerOf made for this same range, since its size is not checked. Only
// diff is written; the rest of each cell stays as it is.
void restoreEditLayer(EditCellMatrix& m, const CellRange& range, const std::vector<float>& layer) {
    if (range.lastColumn < range.firstColumn || range.lastRow < range.firstRow) return;
    const std::size_t columns = static_cast<std::size_t>(range.lastColumn - range.firstColumn + 1);
    const float* in = layer.data();
    for (int r = range.firstRow; r <= range.lastRow; ++r, in += columns) {
        EditCell* out = m.data() + static_cast<std::size_t>(r) * m.cols() + range.firstColumn;
        for (std::size_t c = 0; c < columns; ++c) out[c].diff = in[c];
    }
}

// Keeps the whole rectangle around the region, so cells in it but outside the polygon are copied
// too. applied is set even when there is no box, so revert still reaches the kind.
EditUndo keepAround(const EditableGrid& grid, const CellPolygon& region) {
    EditUndo undo;
    undo.applied = true;
    if (const std::optional<CellRange> box = grid.cellsAround(region)) {
        undo.cells = *box;
        undo.editLayer = editLayerOf(grid.matrix, *box);
    }
    return undo;
}

EditUndo keepEditLayer(const EditableGrid& grid) {
    EditUndo kept;
    kept.applied = true;
    // A grid of 4 rows and 3 columns gives columns 0 to 2 and rows 0 to 3.
    if (grid.matrix.cols() > 0) {
        kept.cells = CellRange{0, grid.matrix.cols() - 1, 0, grid.matrix.rows() - 1};
        kept.editLayer = editLayerOf(grid.matrix, kept.cells);
    }
    return kept;
}

// The layer goes back first and the single cells second, so a cell found in both ends up as
// cellsBefore has it. cellIndices and cellsBefore run in parallel: entry k of one belongs to entry
// k of the other.
void restoreKept(const EditUndo& undo, EditableGrid& grid) {
    restoreEditLayer(grid.matrix, undo.cells, undo.editLayer);
    EditCell* cells = grid.matrix.data();
    for (std::size_t k = 0; k < undo.cellIndices.size(); ++k) cells[undo.cellIndices[k]] = undo.cellsBefore[k];
}

std::string metresText(double metres, NumberFormat format) { return floatToText(metres, format) + " m"; }

// The message promises an unchanged grid, so a kind has to call this before it writes its first
// cell.
void refuseBeyondFloat(std::string_view described) {
    throw Refusal("\"" + std::string(described) +
                  "\" would take depths beyond what a cell holds (-3.4E38 to 3.4E38 m): nothing was changed");
}

// An empty value still counts as one: a text ending in a colon reaches the kinds with an empty
// view, not with nullopt.
void refuseValue(std::string_view name, std::optional<std::string_view> value) {
    if (value) throw std::invalid_argument("Operation '" + std::string(name) + "' takes no value");
}

}  // namespace edits

// --- The registry's dispatch -------------------------------------------------------------
namespace {

template <class... Kinds>
constexpr bool allKinds(std::variant<Kinds...>*) {
    // The pointer argument only lets the compiler deduce Kinds from GridEdit; it is never read, so
    // null will do.
    return (EditKind<Kinds> && ...);
}
static_assert(allKinds(static_cast<GridEdit*>(nullptr)), "every registered edit kind provides what editKind.h lists");

// Calls f with a default value of each kind in turn until it returns a value.
template <class Result, class F, class... Kinds>
std::optional<Result> firstOfKinds(std::variant<Kinds...>*, F&& f) {
    // The fold runs left to right, and once found is set f is not called again. An f that keeps
    // returning nullopt therefore visits every kind.
    std::optional<Result> found;
    ((found = found ? found : f(Kinds{})), ...);
    return found;
}

}  // namespace

bool acceptsEdits(const EditableGrid& grid) { return grid.matrix.rows() > 0; }

bool apply(const GridEdit& edit, EditableGrid& grid) {
    if (!acceptsEdits(grid)) return false;
    // check has to come first: it can refuse by throwing, and the grid must still be untouched
    // then.
    std::visit(
        [&](const auto& e) {
            e.check(grid);
            e.applyTo(grid);
        },
        edit);
    return true;
}

EditUndo applyKeepingUndo(const GridEdit& edit, EditableGrid& grid) {
    if (!acceptsEdits(grid)) return {};
    return std::visit(
        [&](const auto& e) {
            e.check(grid);
            // keep sits between the two: after applyTo the old cells would be gone, and before
            // check a refused edit would pay for a copy.
            EditUndo undo = e.keep(grid);
            e.applyTo(grid);
            return undo;
        },
        edit);
}

void revert(const GridEdit& edit, const EditUndo& undo, EditableGrid& grid) {
    if (!undo.applied) return;
    std::visit([&](const auto& e) { e.revert(undo, grid); }, edit);
}

std::string describe(const GridEdit& edit, NumberFormat format) {
    return std::visit([&](const auto& e) { return std::string(e.describe(format)); }, edit);
}

std::string_view operationName(const GridEdit& edit) {
    // The view outlives this call, so operation() must return text that does too, not a string
    // built on the spot.
    return std::visit([](const auto& e) { return std::string_view(e.operation()); }, edit);
}

EditReach reachOf(const GridEdit& edit) {
    return std::visit([](const auto& e) { return std::decay_t<decltype(e)>::reach; }, edit);
}

void sizeAfterStep(const GridEdit& edit, int& rows, int& columns) {
    std::visit(
        [&](const auto& e) {
            // Other kinds leave rows and columns as passed in, so a caller can run a list of steps
            // through the same two variables.
            if constexpr (ShapeChangingEdit<std::decay_t<decltype(e)>>) e.sizeAfter(rows, columns);
        },
        edit);
}

CellMove cellMoveOf(const GridEdit& edit, bool undone) {
    const CellMove move = std::visit(
        [](const auto& e) {
            if constexpr (CellMovingEdit<std::decay_t<decltype(e)>>)
                return e.cellMove();
            else
                return CellMove::none;
        },
        edit);
    if (!undone) return move;
    // A mirror is its own inverse; a turn is undone by the opposite turn.
    if (move == CellMove::turnClockwise) return CellMove::turnAnticlockwise;
    if (move == CellMove::turnAnticlockwise) return CellMove::turnClockwise;
    return move;
}

const CellPolygon* regionOf(const GridEdit& edit) {
    // The return type is spelled out because visit needs one type for all kinds, and nullptr alone
    // would deduce another. The pointer leads into edit and is valid only while edit lives
    // unchanged.
    return std::visit(
        [](const auto& e) -> const CellPolygon* {
            if constexpr (RegionEdit<std::decay_t<decltype(e)>>)
                return &e.region;
            else
                return nullptr;
        },
        edit);
}

std::int64_t historyBytes(const GridEdit& edit, const EditUndo& undo) {
    // Capacity counts rather than size, since reserved memory is held too. sizeof(GridEdit) has
    // room for the largest kind, whichever one is stored.
    std::int64_t bytes = static_cast<std::int64_t>(sizeof(GridEdit) + sizeof(EditUndo) +
                                                   undo.editLayer.capacity() * sizeof(float) +
                                                   undo.cellIndices.capacity() * sizeof(std::int64_t) +
                                                   undo.cellsBefore.capacity() * sizeof(EditCell));
    if (const CellPolygon* region = regionOf(edit))
        bytes += static_cast<std::int64_t>(region->size() * sizeof(CellPoint));
    // What a kind holds beyond its region (a patch's surveys on the grid's cells).
    bytes += std::visit(
        [](const auto& e) -> std::int64_t {
            if constexpr (requires { e.heldBytes(); })
                return e.heldBytes();
            else
                return 0;
        },
        edit);
    return bytes;
}

GridEdit withRegion(GridEdit edit, const CellPolygon& region) {
    std::visit(
        [&](auto& e) {
            if constexpr (RegionEdit<std::decay_t<decltype(e)>>) e.region = region;
        },
        edit);
    return edit;
}

CellPolygon wholeGridRegion(const EditCellMatrix& grid) {
    // Corners lie on cell edges, not on cell indices: 3 columns by 2 rows give (0,0) (3,0) (3,2)
    // (0,2).
    return {{0, 0}, {grid.cols(), 0}, {grid.cols(), grid.rows()}, {0, grid.rows()}};
}

std::string operationSyntaxList() {
    std::string list;
    // The bool result is never used; returning nullopt each time keeps the walk going through all
    // kinds.
    firstOfKinds<bool>(static_cast<GridEdit*>(nullptr), [&](auto kind) -> std::optional<bool> {
        using Kind = decltype(kind);
        // A kind with a command of its own is no export OP.
        if constexpr (requires { Kind::ownCommand; }) return std::nullopt;
        for (std::string_view s : Kind::syntax) list += (list.empty() ? "" : ", ") + std::string(s);
        return std::nullopt;
    });
    return list;
}

GridEdit parseOperation(std::string_view text, NumberFormat format) {
    // Only the first colon splits: "raise:1.5" gives "raise" and "1.5". Without a colon, substr up
    // to npos takes the whole text as the name and value is nullopt.
    const std::size_t colon = text.find(':');
    const std::string_view name = text.substr(0, colon);
    const std::optional<std::string_view> value =
        colon == std::string_view::npos ? std::nullopt : std::optional(text.substr(colon + 1));
    // A kind answers nullopt for a name that is not its own, but may throw when the name fits and
    // the value does not. "fill:0" thus ends in the message from FillHoles, not in the unknown
    // operation below.
    const std::optional<GridEdit> edit =
        firstOfKinds<GridEdit>(static_cast<GridEdit*>(nullptr), [&](auto kind) -> std::optional<GridEdit> {
            if (auto e = decltype(kind)::fromOperation(name, value, format)) return GridEdit{std::move(*e)};
            return std::nullopt;
        });
    if (!edit) throw std::invalid_argument("Unknown operation '" + std::string(text) + "' (" + operationSyntaxList() + ")");
    return *edit;
}

void writeStepFields(const GridEdit& edit, StepFieldsOut& out) {
    std::visit([&](const auto& e) { e.write(out); }, edit);
}

GridEdit readStepFields(std::string_view op, const StepFieldsIn& in) {
    const std::optional<GridEdit> edit =
        firstOfKinds<GridEdit>(static_cast<GridEdit*>(nullptr), [&](auto kind) -> std::optional<GridEdit> {
            using Kind = decltype(kind);
            // A kind can list several names, so read is given op to tell which one the step used.
            for (std::string_view name : Kind::operations)
                if (name == op) return GridEdit{Kind::read(op, in)};
            return std::nullopt;
        });
    // refuse must not return, because the next line dereferences an empty optional otherwise.
    if (!edit) in.refuse(".op \"" + shownText(op) + "\" is not an edit");
    return *edit;
}

}  // namespace geo
