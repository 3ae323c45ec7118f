// The edits as values: what each does to the grid, that revert undoes it cell for cell,
// what each keeps for that, and how each describes itself.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "errors.h"
#include "gridEdits.h"
#include "userMessages.h"

using namespace geo;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// 4 rows, 6 columns (not square, so that a swapped index shows), with edits on some
// cells and a cell without data.
EditableGrid sample() {
    EditableGrid g;
    g.matrix = EditCellMatrix(4, 6);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c)
            g.matrix(r, c) = {static_cast<float>(10 * r + c) - 7.5f, (r + c) % 3 == 0 ? 0.25f : 0.0f};
    g.matrix(1, 4).base = kNaN;
    return g;
}

// Equal bit for bit, so that NaN cells and the sign of zero count too.
::testing::AssertionResult sameBits(const EditCellMatrix& a, const EditCellMatrix& b) {
    if (a.rows() != b.rows() || a.cols() != b.cols())
        return ::testing::AssertionFailure() << a.rows() << "x" << a.cols() << " vs " << b.rows() << "x" << b.cols();
    if (a.size() > 0 && std::memcmp(a.data(), b.data(), a.size() * sizeof(EditCell)) != 0)
        return ::testing::AssertionFailure() << "cells differ";
    return ::testing::AssertionSuccess();
}

const CellPolygon kRegion = {{1, 1}, {5, 1}, {5, 3}, {1, 3}};  // columns 1..4, rows 1..2

}  // namespace

TEST(GridEdits, EachEditDoesItsCommand) {
    const EditableGrid before = sample();
    auto after = [&](const GridEdit& e) {
        EditableGrid g = before;
        apply(e, g);
        return g.matrix;
    };
    // Raise 10 m: depths inside the region 10 smaller; lower: larger; outside unchanged.
    const EditCellMatrix raised = after(ChangeHeight{10, kRegion});
    EXPECT_EQ(raised(1, 1).val(), before.matrix(1, 1).val() - 10);
    EXPECT_EQ(raised(0, 1), before.matrix(0, 1));
    EXPECT_EQ(raised(1, 5), before.matrix(1, 5));
    EXPECT_EQ(after(ChangeHeight{-2.5, kRegion})(2, 3).val(), before.matrix(2, 3).val() + 2.5f);
    // Set depth: cells inside read the depth, the cell without data stays without.
    const EditCellMatrix set = after(SetDepth{5, kRegion});
    EXPECT_EQ(set(2, 1).val(), 5.0f);
    EXPECT_TRUE(std::isnan(set(1, 4).val()));
    EXPECT_EQ(set(3, 1), before.matrix(3, 1));
    // Reset: the loaded values again.
    const EditCellMatrix reset = after(ResetEdits{});
    for (const EditCell& c : reset.cells()) EXPECT_EQ(c.diff, 0.0f);
    // Reverse heights and depths: the loaded values change sign, the edits stay.
    const EditCellMatrix reversed = after(ReverseHeights{});
    EXPECT_EQ(reversed(0, 0), (EditCell{7.5f, 0.25f}));
    // Mirrors by their axis, the rotation clockwise: cells move with their edits.
    EXPECT_TRUE(sameBits(after(Mirror{MirrorAxis::eastWest}), mirrorMatrix(before.matrix, MirrorAxis::eastWest)));
    EXPECT_EQ(after(Mirror{MirrorAxis::northSouth})(0, 0), before.matrix(3, 0));
    const EditCellMatrix rotated = after(RotateClockwise{});
    EXPECT_EQ(rotated.rows(), 6);
    EXPECT_EQ(rotated.cols(), 4);
    EXPECT_EQ(rotated(0, 3), before.matrix(0, 0)) << "the northern row becomes the eastern column";
}

// Every kind is undone exactly by revert, alone and in a history undone in reverse order;
// a step keeps only what it cannot recompute.
TEST(GridEdits, RevertUndoesEachEditCellForCell) {
    struct Case {
        const char* name;
        GridEdit edit;
        std::size_t kept;  // cells of edit layer kept for the undo
    };
    const Case cases[] = {
        {"raise", ChangeHeight{10, kRegion}, 5 * 3},  // the bounding box: columns 1..5, rows 1..3
        {"lower by a fraction", ChangeHeight{-0.1, kRegion}, 15},
        {"set depth", SetDepth{-3.3, kRegion}, 15},
        {"region partly outside", ChangeHeight{1, {{-5, -5}, {3, -5}, {3, 2}, {-5, 2}}}, 4 * 3},
        {"region outside", ChangeHeight{1, {{10, 10}, {12, 10}, {12, 12}}}, 0},
        {"reset", ResetEdits{}, 24},
        {"reverse", ReverseHeights{}, 0},
        {"mirror east-west", Mirror{MirrorAxis::eastWest}, 0},
        {"mirror north-south", Mirror{MirrorAxis::northSouth}, 0},
        {"rotate", RotateClockwise{}, 0},
    };
    EditableGrid history = sample();
    std::vector<std::pair<GridEdit, EditUndo>> done;
    for (const Case& c : cases) {
        EditableGrid g = sample();
        const EditUndo undo = applyKeepingUndo(c.edit, g);
        EXPECT_TRUE(undo.applied) << c.name;
        EXPECT_EQ(undo.editLayer.size(), c.kept) << c.name;
        revert(c.edit, undo, g);
        EXPECT_TRUE(sameBits(g.matrix, sample().matrix)) << c.name;

        done.emplace_back(c.edit, applyKeepingUndo(c.edit, history));
    }
    for (auto step = done.rbegin(); step != done.rend(); ++step) revert(step->first, step->second, history);
    EXPECT_TRUE(sameBits(history.matrix, sample().matrix)) << "the whole history undone";
}

// The editor's commands need cells: a grid without rows takes no edit, and undoing the
// edit that did nothing does nothing.
TEST(GridEdits, AGridWithoutRowsTakesNoEdit) {
    for (const GridEdit& e :
         {GridEdit{ChangeHeight{1, kRegion}}, GridEdit{SetDepth{1, kRegion}}, GridEdit{ResetEdits{}},
          GridEdit{ReverseHeights{}}, GridEdit{Mirror{}}, GridEdit{RotateClockwise{}}}) {
        EditableGrid empty;
        empty.matrix = EditCellMatrix(0, 5);
        EXPECT_FALSE(acceptsEdits(empty));
        EXPECT_FALSE(apply(e, empty));
        const EditUndo undo = applyKeepingUndo(e, empty);
        EXPECT_FALSE(undo.applied);
        EXPECT_EQ(empty.matrix.cols(), 5);
        revert(e, undo, empty);
        EXPECT_EQ(empty.matrix.cols(), 5);
    }
    EXPECT_TRUE(acceptsEdits(sample()));
}

TEST(GridEdits, DescribeThemselvesForAMenu) {
    const NumberFormat point{'.'}, comma{','};
    struct Case {
        GridEdit edit;
        NumberFormat format;
        const char* text;
    };
    const Case cases[] = {
        {ChangeHeight{10, kRegion}, point, "Raise 10 m"},
        {ChangeHeight{-2.5, kRegion}, comma, "Lower 2,5 m"},
        {SetDepth{5, kRegion}, point, "Set depth 5 m"},
        {SetDepth{-0.5, kRegion}, point, "Set depth -0.5 m"},
        {ResetEdits{}, point, "Reset edits"},
        {ReverseHeights{}, point, "Reverse heights and depths"},
        {Mirror{MirrorAxis::eastWest}, point, "Mirror east-west"},
        {Mirror{MirrorAxis::northSouth}, point, "Mirror north-south"},
        {RotateClockwise{}, point, "Rotate clockwise"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(c.edit, c.format), c.text);
}

TEST(GridEdits, RegionsAndTheTypedDepth) {
    const EditCellMatrix m(3, 7);
    EXPECT_EQ(wholeGridRegion(m), (CellPolygon{{0, 0}, {7, 0}, {7, 3}, {0, 3}}));
    EXPECT_EQ(withRegion(ChangeHeight{4, {}}, kRegion), GridEdit(ChangeHeight{4, kRegion}));
    EXPECT_EQ(withRegion(SetDepth{4, {}}, kRegion), GridEdit(SetDepth{4, kRegion}));
    EXPECT_EQ(withRegion(RotateClockwise{}, kRegion), GridEdit(RotateClockwise{}));

    EXPECT_EQ(depthFromText(" 12.5 ", NumberFormat{'.'}), 12.5);
    EXPECT_EQ(depthFromText("12,5", NumberFormat{','}), 12.5);
    for (const char* bad : {"", "abc", "12,5"}) {
        try {
            depthFromText(bad, NumberFormat{'.'});
            ADD_FAILURE() << bad;
        } catch (const Refusal& e) {
            EXPECT_STREQ(e.what(), kMsgEnterValidDepth);
        }
    }
}

// An edit that would take a cell beyond what a float holds is refused before any cell
// changes: an infinite cell is written as text that no file reader takes back.
TEST(GridEdits, EditsThatWouldOverflowACellAreRefused) {
    const std::string beyond = " would take depths beyond what a cell holds (-3.4E38 to 3.4E38 m): nothing was changed";
    struct Case {
        const char* name;
        std::vector<GridEdit> before;  // applied first, and accepted
        GridEdit edit;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"raise by 1e39", {}, ChangeHeight{1e39, kRegion}, "\"Raise 1E39 m\"" + beyond},
        {"lower by 3e38 twice", {ChangeHeight{-3e38, kRegion}}, ChangeHeight{-3e38, kRegion},
         "\"Lower 3E38 m\"" + beyond},
        {"set a depth of -1e39", {}, SetDepth{-1e39, kRegion}, "\"Set depth -1E39 m\"" + beyond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditableGrid g = sample();
        for (const GridEdit& e : c.before) ASSERT_TRUE(apply(e, g));
        const EditCellMatrix kept = g.matrix;
        for (const bool keepingUndo : {false, true}) {
            try {
                if (keepingUndo)
                    applyKeepingUndo(c.edit, g);
                else
                    apply(c.edit, g);
                ADD_FAILURE() << "applied";
            } catch (const Refusal& e) {
                EXPECT_EQ(std::string(e.what()), c.message);
            }
            EXPECT_TRUE(sameBits(g.matrix, kept));
        }
    }
    // Near the edge, within it: accepted.
    EditableGrid g = sample();
    EXPECT_TRUE(apply(ChangeHeight{-3e38, kRegion}, g));
    EXPECT_TRUE(std::isfinite(g.valueAt(1, 1)));
}
