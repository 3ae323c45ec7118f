/*
 * Checks the operations on whole grids: mirroring, transposing, rotating, scaling, converting,
 * filling, looking for data and thinning by block means. Each test builds small grids from
 * literals, runs an operation and compares the result with a grid written out by hand or with
 * indices worked out in a loop. Float grids are mostly compared through a helper that lets NaN
 * match NaN. Edit grids are compared with ==, which works because the ones compared that way hold
 * no NaN. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "baseTypes.h"

using namespace geo;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A matrix from rows written as a literal grid.
FloatMatrix grid(std::vector<std::vector<float>> rows) {
    // The first row sets the column count, so the other rows must be at least as long: the copy
    // below reads them with unchecked indexing, and a longer row silently loses its tail. An empty
    // list gives 0 x 0 without touching rows[0].
    FloatMatrix m(static_cast<int>(rows.size()), rows.empty() ? 0 : static_cast<int>(rows[0].size()));
    for (int r = 0; r < m.rows(); ++r)
        for (int c = 0; c < m.cols(); ++c) m(r, c) = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    return m;
}

// Cell-by-cell equality that takes NaN as equal to NaN.
::testing::AssertionResult sameCells(const FloatMatrix& a, const FloatMatrix& b) {
    // Sizes must match before the loops run, because they take their bounds from a and would index
    // b outside its cells.
    if (a.rows() != b.rows() || a.cols() != b.cols())
        return ::testing::AssertionFailure() << a.rows() << "x" << a.cols() << " vs " << b.rows() << "x" << b.cols();
    for (int r = 0; r < a.rows(); ++r)
        for (int c = 0; c < a.cols(); ++c) {
            const float x = a(r, c), y = b(r, c);
            // There is no tolerance, so expected values must be exact in float, as 2.5 and -12.5
            // are. Unlike a comparison of bits, this takes 0 and -0 as equal.
            if (!(x == y || (std::isnan(x) && std::isnan(y))))
                return ::testing::AssertionFailure() << "cell (" << r << ", " << c << "): " << x << " vs " << y;
        }
    return ::testing::AssertionSuccess();
}

// Base values b with edits 10 * b, so that a moved cell shows it carried its edit.
EditCellMatrix editable(std::vector<std::vector<float>> rows) {
    // Going through grid keeps its rule on row lengths. A literal 4 becomes the cell {4, 40}, and
    // small whole numbers stay exact, so results can be compared with ==.
    const FloatMatrix m = grid(std::move(rows));
    EditCellMatrix out(m.rows(), m.cols());
    for (int r = 0; r < m.rows(); ++r)
        for (int c = 0; c < m.cols(); ++c) out(r, c) = {m(r, c), 10 * m(r, c)};
    return out;
}

}  // namespace

TEST(GridTransforms, MirrorTransposeAndRotateMoveWholeCells) {
    // Three rows by two columns: a swap of rows and columns shows in the size, and the middle row
    // {3, 4} must stay put in the north-south mirror.
    const FloatMatrix m = grid({{1, 2}, {3, 4}, {5, 6}});
    EXPECT_TRUE(sameCells(mirrorMatrix(m, MirrorAxis::northSouth), grid({{5, 6}, {3, 4}, {1, 2}})));
    EXPECT_TRUE(sameCells(mirrorMatrix(m, MirrorAxis::eastWest), grid({{2, 1}, {4, 3}, {6, 5}})));
    EXPECT_TRUE(sameCells(transposeMatrix(m), grid({{1, 3, 5}, {2, 4, 6}})));

    const EditCellMatrix e = editable({{1, 2, 3}, {4, 5, 6}});
    EXPECT_EQ(mirrorMatrix(e, MirrorAxis::northSouth), editable({{4, 5, 6}, {1, 2, 3}}));
    EXPECT_EQ(mirrorMatrix(e, MirrorAxis::eastWest), editable({{3, 2, 1}, {6, 5, 4}}));
    // In place, the same; an odd count of rows or columns keeps its middle one.
    for (const EditCellMatrix& before : {e, editable({{1, 2}, {3, 4}, {5, 6}}), editable({{1}}), EditCellMatrix()})
        for (MirrorAxis axis : {MirrorAxis::northSouth, MirrorAxis::eastWest}) {
            // mirrorInPlace overwrites its argument, so each axis starts from a fresh copy, while
            // the untouched original still serves to compute the expected grid.
            EditCellMatrix inPlace = before;
            mirrorInPlace(inPlace, axis);
            EXPECT_EQ(inPlace, mirrorMatrix(before, axis)) << before.rows() << "x" << before.cols();
        }
    // The old northern row becomes the eastern column.
    EXPECT_EQ(rotateClockwise(e), editable({{4, 1},
                                            {5, 2},
                                            {6, 3}}));
    // Counter-clockwise the old northern row becomes the western column, read upwards.
    EXPECT_EQ(rotateCounterClockwise(e), editable({{3, 6},
                                                   {2, 5},
                                                   {1, 4}}));
    EXPECT_EQ(rotateCounterClockwise(rotateClockwise(e)), e);
    // A grid of rows without columns turns into one of columns without rows, and back.
    const EditCellMatrix rowsOnly(3, 0);
    // There are no cells to move here, yet the sizes must still swap: 3 x 0 becomes 0 x 3. The
    // count of 3 then lives only in the columns, which is where the turn back finds it.
    const EditCellMatrix turned = rotateClockwise(rowsOnly);
    EXPECT_EQ(turned.rows(), 0);
    EXPECT_EQ(turned.cols(), 3);
    EXPECT_EQ(rotateCounterClockwise(turned).rows(), 3);
}

TEST(GridTransforms, TiledRotationAndTranspositionCoverEdgeTiles) {
    // Sizes that are not multiples of the tile, so partial tiles at both edges show.
    const int rows = 67, cols = 130;
    EditCellMatrix m(rows, cols);
    FloatMatrix s(rows, cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // With 130 columns, r * 1000 + c is different for each cell, so a misplaced cell
            // cannot match by chance. The largest value, 66129, is well within the whole numbers a
            // float holds exactly.
            m(r, c) = {static_cast<float>(r * 1000 + c), static_cast<float>(c)};
            s(r, c) = static_cast<float>(r * 1000 + c);
        }
    const EditCellMatrix rot = rotateClockwise(m);
    const EditCellMatrix back = rotateCounterClockwise(m);
    const FloatMatrix tr = transposeMatrix(s);
    // ASSERT ends the test on a wrong size, before the loops below index with the swapped
    // coordinates.
    ASSERT_EQ(rot.rows(), cols);
    ASSERT_EQ(rot.cols(), rows);
    ASSERT_EQ(back.rows(), cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Clockwise, row r becomes column 66 - r: cell (0, 0) goes to (0, 66) and (66, 129) to
            // (129, 0). Counter-clockwise, column c becomes row 129 - c, so (0, 0) goes to (129,
            // 0). ASSERT stops at the first wrong cell instead of reporting up to 8710 of them.
            ASSERT_EQ(rot(c, rows - 1 - r), m(r, c));
            ASSERT_EQ(back(cols - 1 - c, r), m(r, c));
            ASSERT_EQ(tr(c, r), s(r, c));
        }
}

TEST(GridTransforms, ScalingFlatteningAndConversions) {
    EditCellMatrix e(1, 3);
    e(0, 0) = {10, -2};
    e(0, 1) = {kNaN, 5};
    e(0, 2) = {10, -2.5f};
    scaleBaseValues(e, -1);
    EXPECT_EQ(e(0, 0), (EditCell{-10, -2}));
    // Only the base is scaled, so the edit keeps its sign: 10 - 2 read 8 before, and -10 - 2 reads
    // -12 now. A NaN base stays NaN in the edited values whatever its edit, here 5.
    EXPECT_EQ(e(0, 0).val(), -12.0f);
    EXPECT_TRUE(std::isnan(e(0, 1).base));
    EXPECT_TRUE(sameCells(editedValues(e), grid({{-12, kNaN, -12.5f}})));

    FloatMatrix s = grid({{1.5f, kNaN, -2}});
    scaleMatrix(s, 2);
    EXPECT_TRUE(sameCells(s, grid({{3, kNaN, -4}})));
    // toEditCells then editedValues returns the input unchanged.
    EXPECT_TRUE(sameCells(editedValues(toEditCells(s)), s));
    // A plain value becomes the base with a zero edit, which is why the round trip above loses
    // nothing.
    EXPECT_EQ(toEditCells(s)(0, 0), (EditCell{3, 0}));

    DoubleMatrix d(2, 1);
    d(0, 0) = 0.1;
    d(1, 0) = 1e300;
    // Narrowing rounds 0.1 to the nearest float. 1e300 is far beyond the float range and is
    // expected to come out as infinity, not as an exception.
    const FloatMatrix f = toFloatMatrix(d);
    EXPECT_EQ(f(0, 0), 0.1f);
    EXPECT_TRUE(std::isinf(f(1, 0)));

    // Filling overwrites the NaN in the middle cell too.
    fillMatrix(s, 7);
    EXPECT_TRUE(sameCells(s, grid({{7, 7, 7}})));
}

TEST(GridTransforms, EmptyInputsGiveEmptyResults) {
    const FloatMatrix none;
    EXPECT_TRUE(mirrorMatrix(none, MirrorAxis::northSouth).empty());
    EXPECT_TRUE(transposeMatrix(none).empty());
    EXPECT_TRUE(rotateClockwise(EditCellMatrix()).empty());
    // No rows but a column count (a header of nrows 0): still nothing, not columns of nothing.
    EXPECT_TRUE(transposeMatrix(FloatMatrix(0, 5)).empty());
    EXPECT_TRUE(rotateClockwise(EditCellMatrix(0, 5)).empty());
    EXPECT_TRUE(editedValues(EditCellMatrix()).empty());
    EXPECT_TRUE(decimateMatrix(none, 2).empty());
    FloatMatrix alsoNone;
    scaleMatrix(alsoNone, 3);
    EXPECT_TRUE(alsoNone.empty());
}

TEST(GridTransforms, AllNaNOrZeroLooksAtBaseOnly) {
    EditCellMatrix m(2, 3);  // all zero
    // The checks build on one another, since the same matrix is changed step by step. The edit of
    // 3 makes cell (0, 1) read 3 and the answer is still true; only the base of 0.5 turns it.
    EXPECT_TRUE(isAllNaNOrZero(m));
    m(1, 2).base = kNaN;
    EXPECT_TRUE(isAllNaNOrZero(m));
    m(0, 1).diff = 3;  // an edit does not make a cell hold data
    EXPECT_TRUE(isAllNaNOrZero(m));
    m(1, 0).base = 0.5f;
    EXPECT_FALSE(isAllNaNOrZero(m));
    EXPECT_TRUE(isAllNaNOrZero(EditCellMatrix()));
}

TEST(GridTransforms, DecimateTakesBlockMeansIgnoringNoData) {
    struct Case {
        const char* name;
        FloatMatrix in;
        int factor;
        FloatMatrix out;
    };
    // In the first case the block {1, 3, 5, 7} gives 16 / 4 = 4. In the second, {1, NaN, NaN, NaN}
    // gives 1 / 1 = 1, as the divisor counts only cells with data, and {2, 2, 2, 4} gives 10 / 4 =
    // 2.5.
    const Case cases[] = {
        {"mean of each block, all-NaN block stays NaN", grid({{1, 3, kNaN, kNaN}, {5, 7, kNaN, kNaN}}), 2,
         grid({{4, kNaN}})},
        {"partly empty block averages its values only", grid({{1, kNaN, 2, 2}, {kNaN, kNaN, 2, 4}}), 2,
         grid({{1, 2.5f}})},
        {"rows and columns beyond whole blocks are dropped",
         grid({{1, 1, 2, 2, 9},
               {1, 1, 2, 2, 9},
               {3, 3, 4, 4, 9},
               {3, 3, 4, 4, 9},
               {9, 9, 9, 9, 9},
               {9, 9, 9, 9, 9},
               {9, 9, 9, 9, 9}}),
         2, grid({{1, 2}, {3, 4}, {9, 9}})},
        {"a 1 x 1 grid by 2 is empty", grid({{5}}), 2, FloatMatrix(0, 0)},
        {"factor 1 is a copy", grid({{1, kNaN}, {2, 3}}), 1, grid({{1, kNaN}, {2, 3}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameCells(decimateMatrix(c.in, c.factor), c.out));
    }
    // A factor of 0 has no block size to divide by and must throw, even for a grid that holds
    // data.
    EXPECT_THROW(decimateMatrix(grid({{1}}), 0), std::out_of_range);
}

TEST(GridTransforms, DecimateOfSevenByFiveByTwoIsThreeByTwo) {
    // Whole blocks only: 7 / 2 = 3 rows and 5 / 2 = 2 columns, rounded down.
    const FloatMatrix d = decimateMatrix(FloatMatrix(7, 5, 1.0f), 2);
    EXPECT_EQ(d.rows(), 3);
    EXPECT_EQ(d.cols(), 2);
}
