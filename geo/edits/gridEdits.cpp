#include "gridEdits.h"

#include <algorithm>
#include <cmath>

#include "errors.h"
#include "userMessages.h"

namespace geo {

namespace {

template <class... Kinds>
struct Overloaded : Kinds... {
    using Kinds::operator()...;
};
template <class... Kinds>
Overloaded(Kinds...) -> Overloaded<Kinds...>;

// The edit layer of the cells of range, row after row.
std::vector<float> editLayerOf(const EditCellMatrix& m, const CellRange& range) {
    std::vector<float> layer;
    layer.reserve(static_cast<std::size_t>(range.lastColumn - range.firstColumn + 1) *
                  static_cast<std::size_t>(range.lastRow - range.firstRow + 1));
    for (int r = range.firstRow; r <= range.lastRow; ++r)
        for (int c = range.firstColumn; c <= range.lastColumn; ++c) layer.push_back(m(r, c).diff);
    return layer;
}

void restoreEditLayer(EditCellMatrix& m, const CellRange& range, const std::vector<float>& layer) {
    std::size_t k = 0;
    for (int r = range.firstRow; r <= range.lastRow; ++r)
        for (int c = range.firstColumn; c <= range.lastColumn; ++c) m(r, c).diff = layer[k++];
}

// Keeps the edit layer of the cells a polygon edit may change.
EditUndo keepAround(const EditableGrid& grid, const CellPolygon& region) {
    EditUndo undo;
    undo.applied = true;
    if (const std::optional<CellRange> box = grid.cellsAround(region)) {
        undo.cells = *box;
        undo.editLayer = editLayerOf(grid.matrix, *box);
    }
    return undo;
}

// A transform: undone by its inverse, it keeps nothing.
EditUndo keepNothing() { return EditUndo{true, {0, -1, 0, -1}, {}}; }

std::string metresText(double metres, NumberFormat format) { return floatToText(metres, format) + " m"; }

}  // namespace

bool acceptsEdits(const EditableGrid& grid) { return grid.matrix.rows() > 0; }

namespace {

// Refuses a polygon edit that would take a cell of the region beyond what a float holds
// (an infinite cell is written as no file can be read back), before any cell changes.
// newDiff gives a cell's edit layer after the edit, in double.
template <class NewDiff>
void refuseOverflow(const GridEdit& edit, const EditableGrid& grid, const CellPolygon& region, NewDiff newDiff) {
    const std::size_t columns = static_cast<std::size_t>(grid.matrix.cols());
    for (const CellRun& run : EditableGrid::insideRuns(region, grid.matrix.rows(), grid.matrix.cols())) {
        const EditCell* row = grid.matrix.data() + static_cast<std::size_t>(run.row) * columns;
        for (int x = run.firstColumn; x <= run.lastColumn; ++x) {
            EditCell after = row[x];
            after.diff = static_cast<float>(newDiff(row[x]));
            if (std::isinf(after.diff) || std::isinf(after.val()))
                throw Refusal("\"" + describe(edit, NumberFormat{}) +
                              "\" would take depths beyond what a cell holds (-3.4E38 to 3.4E38 m): nothing was "
                              "changed");
        }
    }
}

}  // namespace

bool apply(const GridEdit& edit, EditableGrid& grid) {
    if (!acceptsEdits(grid)) return false;
    if (const auto* e = std::get_if<ChangeHeight>(&edit))
        refuseOverflow(edit, grid, e->region, [&](const EditCell& c) { return static_cast<double>(c.diff) - e->metres; });
    if (const auto* e = std::get_if<SetDepth>(&edit))
        refuseOverflow(edit, grid, e->region, [&](const EditCell& c) { return e->depth - static_cast<double>(c.base); });
    std::visit(Overloaded{
                   [&](const ChangeHeight& e) { grid.raiseTerrain(e.metres, e.region); },
                   [&](const SetDepth& e) { grid.setDepth(e.depth, e.region); },
                   [&](const ResetEdits&) { grid.resetEdits(); },
                   [&](const ReverseHeights&) { scaleBaseValues(grid.matrix, -1); },
                   [&](const Mirror& e) { mirrorInPlace(grid.matrix, e.axis); },
                   [&](const RotateClockwise&) { grid.matrix = rotateClockwise(grid.matrix); },
               },
               edit);
    return true;
}

EditUndo applyKeepingUndo(const GridEdit& edit, EditableGrid& grid) {
    if (!acceptsEdits(grid)) return {};
    // What the edit changes in place is kept before it runs; what moves cells or changes
    // the loaded values is undone by the inverse transform and keeps nothing.
    EditUndo undo = std::visit(Overloaded{
                                   [&](const ChangeHeight& e) { return keepAround(grid, e.region); },
                                   [&](const SetDepth& e) { return keepAround(grid, e.region); },
                                   [&](const ResetEdits&) {
                                       EditUndo kept;
                                       kept.applied = true;
                                       if (grid.matrix.cols() > 0) {
                                           kept.cells = CellRange{0, grid.matrix.cols() - 1, 0, grid.matrix.rows() - 1};
                                           kept.editLayer = editLayerOf(grid.matrix, kept.cells);
                                       }
                                       return kept;
                                   },
                                   [](const ReverseHeights&) { return keepNothing(); },
                                   [](const Mirror&) { return keepNothing(); },
                                   [](const RotateClockwise&) { return keepNothing(); },
                               },
                               edit);
    apply(edit, grid);
    return undo;
}

void revert(const GridEdit& edit, const EditUndo& undo, EditableGrid& grid) {
    if (!undo.applied) return;
    std::visit(Overloaded{
                   [&](const ChangeHeight&) { restoreEditLayer(grid.matrix, undo.cells, undo.editLayer); },
                   [&](const SetDepth&) { restoreEditLayer(grid.matrix, undo.cells, undo.editLayer); },
                   [&](const ResetEdits&) { restoreEditLayer(grid.matrix, undo.cells, undo.editLayer); },
                   // Negation and mirroring are exact, so each undoes itself.
                   [&](const ReverseHeights&) { scaleBaseValues(grid.matrix, -1); },
                   [&](const Mirror& e) { mirrorInPlace(grid.matrix, e.axis); },
                   [&](const RotateClockwise&) { grid.matrix = rotateCounterClockwise(grid.matrix); },
               },
               edit);
}

std::string describe(const GridEdit& edit, NumberFormat format) {
    return std::visit(
        Overloaded{
            [&](const ChangeHeight& e) {
                return (e.metres < 0 ? "Lower " : "Raise ") + metresText(std::fabs(e.metres), format);
            },
            [&](const SetDepth& e) { return "Set depth " + metresText(e.depth, format); },
            [](const ResetEdits&) { return std::string("Reset edits"); },
            [](const ReverseHeights&) { return std::string("Reverse heights and depths"); },
            [](const Mirror& e) {
                return std::string(e.axis == MirrorAxis::eastWest ? "Mirror east-west" : "Mirror north-south");
            },
            [](const RotateClockwise&) { return std::string("Rotate clockwise"); },
        },
        edit);
}

GridEdit withRegion(GridEdit edit, const CellPolygon& region) {
    if (auto* e = std::get_if<ChangeHeight>(&edit)) e->region = region;
    if (auto* e = std::get_if<SetDepth>(&edit)) e->region = region;
    return edit;
}

CellPolygon wholeGridRegion(const EditCellMatrix& grid) {
    return {{0, 0}, {grid.cols(), 0}, {grid.cols(), grid.rows()}, {0, grid.rows()}};
}

double depthFromText(std::string_view text, NumberFormat format) {
    if (!isNumeric(text, format)) throw Refusal(kMsgEnterValidDepth);
    return textToFloat(text, format);
}

}  // namespace geo
