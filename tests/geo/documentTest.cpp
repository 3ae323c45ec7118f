// The document: steps made, undone and redone to the exact cells, a take-over that starts
// the log anew, the saved state, the history's memory bound dropping the oldest steps into
// the log, and a document without a history (the CLI's) logging the same steps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document.h"

using namespace geo;

namespace {

// 2 rows, 3 columns, not square so that a swapped index shows; a rotation changes the shape.
DataSet grid(float first) {
    DataSet d;
    d.grid.matrix = EditCellMatrix(2, 3);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) d.grid.matrix(r, c).base = first + static_cast<float>(r * 3 + c);
    d.header.isEsri = true;
    d.header.nrows = 2;
    d.header.ncols = 3;
    return d;
}

DataSetOrigin origin(const std::string& name) {
    DataSetOrigin o;
    o.name = name;
    EditLogSource s;
    s.files = {{name, {}}};
    s.rows = 2;
    s.columns = 3;
    o.source = s;
    return o;
}

bool same(const EditCellMatrix& a, const EditCellMatrix& b) {
    return a.rows() == b.rows() && a.cols() == b.cols() &&
           std::memcmp(a.data(), b.data(), a.size() * sizeof(EditCell)) == 0;
}

const CellPolygon kAll{{0, 0}, {3, 0}, {3, 2}, {0, 2}};

}  // namespace

TEST(Document, StepsUndoAndRedoExactlyAndTheLogFollowsTheIndex) {
    Document doc;
    doc.start(grid(1), origin("a.asc"), true);
    EXPECT_TRUE(doc.isSaved());
    const std::vector<GridEdit> steps = {ChangeHeight{2.5, kAll}, RotateClockwise{}, SetDepth{7, {{0, 0}, {1, 0}, {1, 1}}},
                                         Mirror{MirrorAxis::northSouth}, ReverseHeights{}};
    std::vector<EditCellMatrix> after{doc.dataSet().grid.matrix};
    for (const GridEdit& s : steps) {
        ASSERT_TRUE(doc.apply(s));
        after.push_back(doc.dataSet().grid.matrix);
    }
    EXPECT_FALSE(doc.isSaved());
    EXPECT_EQ(doc.stepText(0), "Raise 2.5 m");
    EXPECT_EQ(doc.dataSet().grid.matrix.rows(), 3) << "rotated";
    for (int i = static_cast<int>(steps.size()); i > 0; --i) {
        doc.undo();
        EXPECT_TRUE(same(doc.dataSet().grid.matrix, after[static_cast<std::size_t>(i - 1)])) << "undo to " << i - 1;
    }
    EXPECT_TRUE(doc.isSaved());
    EXPECT_FALSE(doc.canUndo());
    doc.redo();
    doc.redo();
    EXPECT_TRUE(same(doc.dataSet().grid.matrix, after[2]));
    ASSERT_TRUE(doc.log().has_value());
    EXPECT_EQ(doc.log()->steps, (std::vector<GridEdit>(steps.begin(), steps.begin() + 2)));
    // A new step ends the steps undone.
    ASSERT_TRUE(doc.apply(ResetEdits{}));
    EXPECT_FALSE(doc.canRedo());
    EXPECT_EQ(doc.stepCount(), 3);
    EXPECT_NE(doc.logText().find("{\"op\":\"reset\"}"), std::string::npos) << doc.logText();
}

TEST(Document, ATakeOverStartsTheLogAnewAndIsUndone) {
    Document doc;
    doc.start(grid(1), origin("a.asc"), true);
    doc.apply(ChangeHeight{1, kAll});
    doc.takeOver(grid(100), origin("b.asc"), true);
    EXPECT_EQ(doc.origin().name, "b.asc");
    EXPECT_EQ(doc.stepText(1), "Open b.asc");
    EXPECT_TRUE(doc.isSaved());
    EXPECT_TRUE(doc.log()->steps.empty());
    doc.apply(SetDepth{3, kAll});
    EXPECT_EQ(doc.log()->steps.size(), 1u);
    doc.undo();
    doc.undo();
    EXPECT_EQ(doc.origin().name, "a.asc");
    EXPECT_EQ(doc.dataSet().grid.matrix(0, 0).val(), 0.0f) << "the first grid with its raise";
    EXPECT_EQ(doc.log()->steps.size(), 1u);
    const std::vector<DocumentChange> changes = doc.takeChanges();
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().kind, DocumentChange::Kind::takeOver);
    EXPECT_TRUE(changes.back().undone);
}

TEST(Document, TheMemoryBoundDropsTheOldestStepsIntoTheLog) {
    Document doc;
    doc.start(grid(1), origin("a.asc"), false);
    for (int i = 0; i < 5; ++i) doc.apply(ChangeHeight{1, kAll});
    const std::int64_t five = doc.memoryUsed();
    EXPECT_EQ(doc.setMemoryLimit(five * 2 / 5), 3);
    EXPECT_EQ(doc.takeDroppedSteps(), 3);
    EXPECT_EQ(doc.stepCount(), 2);
    EXPECT_EQ(doc.log()->steps.size(), 5u) << "dropped steps stay in the log";
    EXPECT_FALSE(doc.isSaved());
    doc.undo();
    doc.undo();
    EXPECT_FALSE(doc.canUndo());
    EXPECT_EQ(doc.dataSet().grid.matrix(0, 0).val(), -2.0f) << "three raises can no longer be undone";
}

TEST(Document, WithoutAHistoryTheStepsAreLoggedAlike) {
    Document kept, plain;
    plain.keepNoHistory();
    kept.start(grid(1), origin("a.asc"), true);
    plain.start(grid(1), origin("a.asc"), true);
    for (const GridEdit& s : {GridEdit{ChangeHeight{-1, kAll}}, GridEdit{RotateClockwise{}},
                              GridEdit{SetDepth{2, {{0, 0}, {2, 0}, {2, 3}, {0, 3}}}}}) {
        kept.apply(s);
        plain.apply(s);
    }
    EXPECT_TRUE(same(kept.dataSet().grid.matrix, plain.dataSet().grid.matrix));
    EXPECT_EQ(kept.logText(), plain.logText());
    EXPECT_EQ(plain.stepCount(), 0);
    EXPECT_FALSE(plain.isSaved());
    EXPECT_EQ(plain.memoryUsed(), 0);
}

// The reference a difference is measured from: the grid as saved costs a copy only when it
// holds edits, and a reference that no longer lies on the grid's cells is let go.
TEST(Document, TheReferenceIsTheSavedGridUntilItsCellsMove) {
    Document doc;
    doc.start(grid(1), origin("a.asc"), true);
    doc.setReferenceToCurrentGrid();
    EXPECT_EQ(doc.reference(), nullptr);  // no edits: the grid as loaded is the same

    ASSERT_TRUE(doc.apply(ChangeHeight{2.5, kAll}));
    doc.setReferenceToCurrentGrid();
    ASSERT_NE(doc.reference(), nullptr);
    EXPECT_TRUE(doc.referenceIsSavedGrid());
    EXPECT_EQ(doc.referenceName(), "the grid as saved");
    EXPECT_TRUE(same(doc.reference()->grid.matrix, doc.dataSet().grid.matrix));
    EXPECT_EQ(doc.dropStaleReference(NumberFormat{}), "");
    EXPECT_NE(doc.reference(), nullptr);

    ASSERT_TRUE(doc.apply(RotateClockwise{}));  // 3 rows of 2 now
    EXPECT_NE(doc.dropStaleReference(NumberFormat{}), "");
    EXPECT_EQ(doc.reference(), nullptr);
    EXPECT_EQ(doc.referenceName(), "");
}
