/*
 * Applies one edit to a grid, takes it back again and words it for display. The edit is a variant,
 * and apply, revert and describe each choose the branch for the kind it holds. Raising, setting a
 * depth and resetting work on the edit layer, so apply copies the old layer into the EditUndo and
 * revert writes it back. Reversing, mirroring and rotating keep no values and are undone by the
 * inverse operation. Undos must be reverted newest first, because a kept range counts cells in the
 * shape the grid had then.
 */
#include "gridEdits.h"

#include <algorithm>
#include <cmath>

#include "errors.h"
#include "userMessages.h"

namespace geo {

namespace {

// Joins lambdas into one callable for std::visit, where overload resolution picks the lambda of
// the kind held. A kind without a lambda does not compile, so a new edit needs a branch in each
// visit here.
template <class... Kinds>
struct Overloaded : Kinds... {
    using Kinds::operator()...;
};
template <class... Kinds>
Overloaded(Kinds...) -> Overloaded<Kinds...>;

// The edit layer of the cells of range, row after row.
std::vector<float> editLayerOf(const EditCellMatrix& m, const CellRange& range) {
    std::vector<float> layer;
    // Both ends of the range belong to it: columns 2 to 4 of rows 1 to 2 reserve 3 * 2 = 6 values.
    // Each factor is widened before the product, which could overflow an int.
    layer.reserve(static_cast<std::size_t>(range.lastColumn - range.firstColumn + 1) *
                  static_cast<std::size_t>(range.lastRow - range.firstRow + 1));
    for (int r = range.firstRow; r <= range.lastRow; ++r)
        for (int c = range.firstColumn; c <= range.lastColumn; ++c) layer.push_back(m(r, c).diff);
    return layer;
}

// Walks the cells in the same order as editLayerOf, so that k meets each value at its own cell.
// The layer must hold a value for every cell of range; base values stay untouched.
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

std::string metresText(double metres, NumberFormat format) { return floatToText(metres, format) + " m"; }

}  // namespace

bool acceptsEdits(const EditableGrid& grid) { return grid.matrix.rows() > 0; }

EditUndo apply(const GridEdit& edit, EditableGrid& grid) {
    if (!acceptsEdits(grid)) return {};
    return std::visit(Overloaded{
                          [&](const ChangeHeight& e) {
                              // The layer is copied before the terrain is raised; afterwards the
                              // old values would be gone.
                              EditUndo undo = keepAround(grid, e.region);
                              grid.raiseTerrain(e.metres, e.region);
                              return undo;
                          },
                          [&](const SetDepth& e) {
                              EditUndo undo = keepAround(grid, e.region);
                              grid.setDepth(e.depth, e.region);
                              return undo;
                          },
                          [&](const ResetEdits&) {
                              EditUndo undo;
                              undo.applied = true;
                              // acceptsEdits has looked at the rows only, so a grid without
                              // columns is caught here.
                              if (grid.matrix.cols() > 0) {
                                  undo.cells = CellRange{0, grid.matrix.cols() - 1, 0, grid.matrix.rows() - 1};
                                  undo.editLayer = editLayerOf(grid.matrix, undo.cells);
                              }
                              grid.resetEdits();
                              return undo;
                          },
                          [&](const ReverseHeights&) {
                              scaleBaseValues(grid.matrix, -1);
                              // The range ends before it begins (0 to -1), so it names no cell:
                              // revert needs only the edit itself.
                              return EditUndo{true, {0, -1, 0, -1}, {}};
                          },
                          [&](const Mirror& e) {
                              grid.matrix = mirrorMatrix(grid.matrix, e.axis);
                              return EditUndo{true, {0, -1, 0, -1}, {}};
                          },
                          [&](const RotateClockwise&) {
                              // Rows and columns change places, so ranges kept by earlier edits
                              // fit again only once this turn is reverted.
                              grid.matrix = rotateClockwise(grid.matrix);
                              return EditUndo{true, {0, -1, 0, -1}, {}};
                          },
                      },
                      edit);
}

void revert(const GridEdit& edit, const EditUndo& undo, EditableGrid& grid) {
    if (!undo.applied) return;
    std::visit(Overloaded{
                   [&](const ChangeHeight&) { restoreEditLayer(grid.matrix, undo.cells, undo.editLayer); },
                   [&](const SetDepth&) { restoreEditLayer(grid.matrix, undo.cells, undo.editLayer); },
                   [&](const ResetEdits&) { restoreEditLayer(grid.matrix, undo.cells, undo.editLayer); },
                   // Negation and mirroring are exact, so each undoes itself.
                   [&](const ReverseHeights&) { scaleBaseValues(grid.matrix, -1); },
                   [&](const Mirror& e) { grid.matrix = mirrorMatrix(grid.matrix, e.axis); },
                   [&](const RotateClockwise&) { grid.matrix = rotateCounterClockwise(grid.matrix); },
               },
               edit);
}

std::string describe(const GridEdit& edit, NumberFormat format) {
    return std::visit(
        Overloaded{
            [&](const ChangeHeight& e) {
                // The word carries the sign and the number its size: -2.5 reads as lowering by 2.5
                // m, and 0 counts as raising.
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

// Works on its own copy of the edit; kinds that have no region come back unchanged.
GridEdit withRegion(GridEdit edit, const CellPolygon& region) {
    if (auto* e = std::get_if<ChangeHeight>(&edit)) e->region = region;
    if (auto* e = std::get_if<SetDepth>(&edit)) e->region = region;
    return edit;
}

CellPolygon wholeGridRegion(const EditCellMatrix& grid) {
    // Corners lie on cell edges, not on cell indices, so the far ones are cols and rows without -
    // 1: 3 columns by 2 rows give (0,0), (3,0), (3,2), (0,2).
    return {{0, 0}, {grid.cols(), 0}, {grid.cols(), grid.rows()}, {0, grid.rows()}};
}

double depthFromText(std::string_view text, NumberFormat format) {
    if (!isNumeric(text, format)) throw Refusal(kMsgEnterValidDepth);
    return textToFloat(text, format);
}

}  // namespace geo
