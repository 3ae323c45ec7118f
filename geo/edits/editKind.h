#pragma once
// What every edit kind provides, and the pieces kinds share. An edit kind is one struct
// (its values) with the members the EditKind concept lists; gridEdits.h registers the
// kinds in one std::variant, and everything else (the history, the edit log, the CLI's
// operations, the menus) reaches a kind only through that registration.
//
// A kind's members:
//   static constexpr EditReach reach          what the edit touches (see below)
//   static constexpr std::string_view operations[]   its names in the log and on the CLI
//   static constexpr std::string_view syntax[]       the CLI's forms ("raise:M")
//   std::string_view operation() const        the name of this value in the log
//   std::string describe(NumberFormat) const  a few words for a menu or history list
//   void check(const EditableGrid&) const     refuses (Refusal) before any cell changes
//   EditUndo keep(const EditableGrid&) const  what undoes it, taken before it runs
//   void applyTo(EditableGrid&) const         the edit itself
//   void revert(const EditUndo&, EditableGrid&) const
//   void write(StepFieldsOut&) const          its values in a log step (not the region)
//   static K read(std::string_view op, const StepFieldsIn&)   back from a log step
//   static std::optional<K> fromOperation(std::string_view name, std::optional<std::string_view> value,
//                                         NumberFormat)       the CLI's OP; nullopt: not ours
// A kind with a `CellPolygon region` member is a region edit: the log writes and reads its
// region, and the CLI's --region and the window's edit region fill it (withRegion).
// A kind that changes the grid's size has `void sizeAfter(int& rows, int& columns) const`.
// A kind that moves cells to other places has `CellMove cellMove() const`, so that the
// window's export range and edit region follow their cells.

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "baseTypes.h"
#include "editableGrid.h"
#include "numberText.h"

namespace geo {

// What an applied edit keeps so that revert undoes it exactly.
struct EditUndo {
    bool applied = false;           // false: the grid took no edit, and revert does nothing
    CellRange cells{0, -1, 0, -1};  // the cells whose edit layer was kept (none: empty range)
    std::vector<float> editLayer;   // their edit layer, row after row
    // Single cells kept whole (loaded value and edit layer), for edits that change few
    // cells scattered over the grid or give a cell without data a value: their indices
    // in row-major order and the cells as they were.
    std::vector<std::int64_t> cellIndices;
    std::vector<EditCell> cellsBefore;
};

// How an edit moves the cells: places in the grid the window's frames follow.
enum class CellMove { none, mirrorEastWest, mirrorNorthSouth, turnClockwise, turnAnticlockwise };

enum class EditReach {
    cells,      // values of some cells change in place (the edit layer)
    wholeGrid,  // every cell, or the cells' places: the window follows the grid's shape
};

// A step's values as the edit log holds them; the log's reader and writer implement
// these over its JSON, so that kinds stay free of the JSON library.
class StepFieldsOut {
public:
    virtual void number(std::string_view key, double value) = 0;
    virtual void whole(std::string_view key, std::int64_t value) = 0;
    virtual void text(std::string_view key, std::string_view value) = 0;
    virtual void flag(std::string_view key, bool value) = 0;
    // A list of points (a stroke's path), each [x, y].
    virtual void points(std::string_view key, const std::vector<std::pair<double, double>>& value) = 0;
    // A list of count objects (a patch's surveys), each written by each(index, its fields).
    virtual void objects(std::string_view key, std::size_t count,
                         const std::function<void(std::size_t, StepFieldsOut&)>& each) = 0;

protected:
    ~StepFieldsOut() = default;
};

class StepFieldsIn {
public:
    // Each refuses (Refusal naming the step and the key) a missing or wrong member.
    virtual double number(std::string_view key) const = 0;
    virtual std::int64_t whole(std::string_view key, std::int64_t low, std::int64_t high) const = 0;
    virtual std::string text(std::string_view key) const = 0;
    virtual bool flag(std::string_view key) const = 0;
    virtual std::vector<std::pair<double, double>> points(std::string_view key) const = 0;
    // A list of objects: each(index, its fields) for each in turn; refuses a member that
    // is not a list of objects. Returns how many there were.
    virtual std::size_t objects(std::string_view key,
                                const std::function<void(std::size_t, const StepFieldsIn&)>& each) const = 0;
    virtual bool has(std::string_view key) const = 0;
    // Refuses the step as malformed, saying why.
    [[noreturn]] virtual void refuse(std::string_view why) const = 0;

protected:
    ~StepFieldsIn() = default;
};

template <class K>
concept EditKind = requires(const K k, EditableGrid& grid, const EditableGrid& constGrid, const EditUndo& undo,
                            NumberFormat format, StepFieldsOut& out, const StepFieldsIn& in, std::string_view name,
                            std::optional<std::string_view> value) {
    { K::reach } -> std::convertible_to<EditReach>;
    { K::operations[0] } -> std::convertible_to<std::string_view>;
    { K::syntax[0] } -> std::convertible_to<std::string_view>;
    { k.operation() } -> std::convertible_to<std::string_view>;
    { k.describe(format) } -> std::convertible_to<std::string>;
    k.check(constGrid);
    { k.keep(constGrid) } -> std::same_as<EditUndo>;
    k.applyTo(grid);
    k.revert(undo, grid);
    k.write(out);
    { K::read(name, in) } -> std::same_as<K>;
    { K::fromOperation(name, value, format) } -> std::same_as<std::optional<K>>;
};

template <class K>
concept RegionEdit = requires(K k) {
    { k.region } -> std::convertible_to<CellPolygon>;
};

template <class K>
concept ShapeChangingEdit = requires(const K k, int& rows, int& columns) { k.sizeAfter(rows, columns); };

template <class K>
concept CellMovingEdit = requires(const K k) {
    { k.cellMove() } -> std::same_as<CellMove>;
};

// --- Pieces kinds share ------------------------------------------------------------------
namespace edits {

// The edit layer of the cells of range, row after row, and its way back.
std::vector<float> editLayerOf(const EditCellMatrix& m, const CellRange& range);
void restoreEditLayer(EditCellMatrix& m, const CellRange& range, const std::vector<float>& layer);
// Keeps the edit layer of the cells a polygon edit may change.
EditUndo keepAround(const EditableGrid& grid, const CellPolygon& region);
// Keeps the whole edit layer.
EditUndo keepEditLayer(const EditableGrid& grid);
// A transform undone by its inverse keeps nothing.
inline EditUndo keepNothing() { return EditUndo{true, {0, -1, 0, -1}, {}}; }
// Keeps every cell inside region for which keepCell(cell) holds, whole (see EditUndo).
template <class KeepCell>
EditUndo keepCellsWhere(const EditableGrid& grid, const CellPolygon& region, KeepCell keepCell);
// Restores what keepAround, keepEditLayer or keepCellsWhere kept.
void restoreKept(const EditUndo& undo, EditableGrid& grid);
// "10 m" in the format.
std::string metresText(double metres, NumberFormat format);
// Refuses an edit named `described` that would take a cell of region beyond what a float
// holds (newDiff gives a cell's edit layer after the edit, in double).
template <class NewDiff>
void refuseOverflow(std::string_view described, const EditableGrid& grid, const CellPolygon& region, NewDiff newDiff);
[[noreturn]] void refuseBeyondFloat(std::string_view described);
// The CLI's "OP takes no value" and "OP needs a value" refusals (std::invalid_argument).
void refuseValue(std::string_view name, std::optional<std::string_view> value);

template <class KeepCell>
EditUndo keepCellsWhere(const EditableGrid& grid, const CellPolygon& region, KeepCell keepCell) {
    EditUndo undo;
    undo.applied = true;
    const std::int64_t columns = grid.matrix.cols();
    for (const CellRun& run : EditableGrid::insideRuns(region, grid.matrix.rows(), grid.matrix.cols())) {
        const std::int64_t rowStart = static_cast<std::int64_t>(run.row) * columns;
        for (int x = run.firstColumn; x <= run.lastColumn; ++x) {
            const EditCell& cell = grid.matrix.data()[rowStart + x];
            if (!keepCell(cell)) continue;
            undo.cellIndices.push_back(rowStart + x);
            undo.cellsBefore.push_back(cell);
        }
    }
    return undo;
}

template <class NewDiff>
void refuseOverflow(std::string_view described, const EditableGrid& grid, const CellPolygon& region, NewDiff newDiff) {
    const std::size_t columns = static_cast<std::size_t>(grid.matrix.cols());
    for (const CellRun& run : EditableGrid::insideRuns(region, grid.matrix.rows(), grid.matrix.cols())) {
        const EditCell* row = grid.matrix.data() + static_cast<std::size_t>(run.row) * columns;
        for (int x = run.firstColumn; x <= run.lastColumn; ++x) {
            EditCell after = row[x];
            after.diff = static_cast<float>(newDiff(row[x]));
            if (std::isinf(after.diff) || std::isinf(after.val())) refuseBeyondFloat(described);
        }
    }
}

}  // namespace edits
}  // namespace geo
