/*
 * Checks small value types by building each one directly: edited cells, extents, matrices, points,
 * optional values and contours. The tests share no state and need no order. Most of them probe
 * edges: NaN, negative sizes, indexes just out of range, reads of an empty value and an allocation
 * too big to meet.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "baseTypes.h"
#include "nullable.h"

using namespace geo;

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
}

TEST(BaseDiff, ValueIsBasePlusEditAndNoDataStaysNoData) {
    EXPECT_TRUE(std::isnan((EditCell{kNaN, 5.0f}.val())));
    EXPECT_FLOAT_EQ((EditCell{10.0f, -2.5f}.val()), 7.5f);
    // Added in double and rounded once.
    EXPECT_EQ((EditCell{16777216.0f, 1.0f}.val()), 16777216.0f);
}

TEST(Extents, WidthAndHeightKeepTheirSign) {
    // The values run x from, x to, y from, y to: width is 2 - 5 = -3 and height 4 - 1 = 3.
    Extents e{5, 2, 1, 4};
    EXPECT_EQ(e.width(), -3.0);
    EXPECT_EQ(e.height(), 3.0);
}

TEST(Matrix, CheckedAccessRaisesRangeErrors) {
    FloatMatrix m(2, 3, 1.5f);  // 2 rows, 3 columns: a swapped index shows
    EXPECT_EQ(m.rows(), 2);
    EXPECT_EQ(m.cols(), 3);
    m.at(1, 2) = 7.0f;
    EXPECT_EQ(m.row(1)[2], 7.0f);
    EXPECT_THROW(m.at(2, 0), std::out_of_range);
    EXPECT_THROW(m.at(0, 3), std::out_of_range);
    EXPECT_THROW(m.at(-1, 0), std::out_of_range);
    EXPECT_THROW(m.row(2), std::out_of_range);
    EXPECT_TRUE(FloatMatrix().empty());
    // Rows without columns are a matrix of their own (a degenerate raster result).
    DoubleMatrix noCols(4, 0);
    // Having no cells does not make a matrix empty(): 4 x 0 holds none, yet it differs from the
    // default-made one.
    EXPECT_FALSE(noCols.empty());
    EXPECT_THROW(noCols.at(0, 0), std::out_of_range);
}

TEST(PointZf, SameXYIgnoresHeight) {
    EXPECT_TRUE((WorkingGridPoint{2, 3, 1.0}.sameXY(WorkingGridPoint{2, 3, 9.0})));
    EXPECT_FALSE((WorkingGridPoint{2, 3, 1.0}.sameXY(WorkingGridPoint{3, 2, 1.0})));
}

TEST(Nullable, EqualityAndEmptyReads) {
    Nullable<int> a, b;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == Nullable<int>(0));
    // Held values compare by their own ==, so two NaNs differ, while two empty values are equal.
    EXPECT_FALSE(Nullable<double>(std::nan("")) == Nullable<double>(std::nan("")));
    EXPECT_TRUE(Nullable<std::string>("30U") == Nullable<std::string>("30U"));
    EXPECT_FALSE(Nullable<std::string>("30U") == Nullable<std::string>("30u"));

    Nullable<std::string> s;
    EXPECT_EQ(s.valueOr(), "");
    EXPECT_EQ(s.valueOr("x"), "x");
    try {
        (void)s.value();
        FAIL() << "reading an empty value must fail";
    } catch (const NullableError& e) {
        EXPECT_STREQ(e.what(), "Invalid operation, Nullable type has no value");
    }
    EXPECT_THROW((void)static_cast<std::string>(s), NullableError);

    Nullable<int> held(7);
    EXPECT_EQ(held.value(), 7);
    held.clear();
    EXPECT_FALSE(held.hasValue());
}

TEST(Contour, OwnsItsPoints) {
    ContourList list;
    list.emplace_back(10.0);
    list.back().points.push_back({1, 2});
    list.back().points.push_back({3, 4});
    ContourList moved = std::move(list);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].points.size(), 2u);
    EXPECT_EQ(moved[0].z, 10.0);
}

// A matrix the system cannot give fails as a std::bad_alloc that says how much was
// needed, never as a bare "std::bad_alloc".
TEST(Matrix, MemoryThatCannotBeHadSaysHowMuch) {
    try {
        // 2^20 x 2^20 floats of 4 bytes take 2^42 bytes, 4398 GB in decimal units. The count of
        // 2^40 cells does not fit in 32 bits, so the size has to be worked out in a wider type.
        FloatMatrix m(1 << 20, 1 << 20);  // 4 TB
        ADD_FAILURE() << "made";
    } catch (const std::bad_alloc& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Not enough memory: the work needed 4398 GB more", 0), 0u) << e.what();
    }
}
