// The difference picture and its scale: white where nothing changed, blue where the grid
// is now deeper (cut), red where it is shallower (fill), grey without data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "differenceImage.h"
#include "gridDifference.h"

using namespace geo;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr NumberFormat kPoint{'.'};
constexpr NumberFormat kComma{','};

// Loaded values and edits laid out as the grid reads; not square, so a swapped index shows.
EditCellMatrix grid(const std::vector<std::vector<float>>& base, const std::vector<std::vector<float>>& diff = {}) {
    EditCellMatrix m(static_cast<int>(base.size()), static_cast<int>(base[0].size()));
    for (int r = 0; r < m.rows(); ++r)
        for (int c = 0; c < m.cols(); ++c) {
            const auto row = static_cast<std::size_t>(r), column = static_cast<std::size_t>(c);
            m(r, c).base = base[row][column];
            if (!diff.empty()) m(r, c).diff = diff[row][column];
        }
    return m;
}

std::uint32_t pixel(Colour c) { return c | opaquePixel; }

std::vector<std::string> labelTexts(const DepthScale& s) {
    std::vector<std::string> out;
    for (const ScaleLabel& l : s.labels) out.push_back(l.text);
    return out;
}

}  // namespace

TEST(DifferenceImage, ColoursDivergeFromWhite) {
    struct Case {
        double difference;
        Colour colour;
    };
    // limit 4: a quarter, a half and all of the way from white to each end; beyond it clamped.
    const Case cases[] = {
        {0, kNoChangeColour},
        {4, kCutColour},
        {9, kCutColour},
        {2, rgb(144, 178, 213)},  // 255 + (33 - 255) / 2 = 144, (255 + 102) / 2 = 178.5, (255 + 172) / 2 = 213.5
        {-2, rgb(216, 139, 149)},
        {-4, kFillColour},
        {1, rgb(199, 216, 234)},
        {std::numeric_limits<double>::quiet_NaN(), kNoDataColour},
    };
    for (const Case& c : cases) EXPECT_EQ(differenceColour(c.difference, 4), c.colour) << c.difference;
}

TEST(DifferenceImage, EditsOfAGridAsPixels) {
    // Raised by 2 (shallower: fill), lowered by 4 (deeper: cut), unchanged, no data.
    const EditCellMatrix m = grid({{10, 10, 10}, {kNaN, 5, 10}}, {{-2, 4, 0}, {3, 1, 0}});
    PixelImage img;
    const DifferenceRenderResult res = renderEditDifferenceImage(m, allocateInto(img));
    ASSERT_EQ(res.outcome, RenderOutcome::drawn);
    EXPECT_EQ(res.limit, 4.0);
    EXPECT_TRUE(res.changed);
    ASSERT_EQ(img.width, 3);
    ASSERT_EQ(img.height, 2);
    EXPECT_EQ(img.at(0, 0), pixel(rgb(216, 139, 149)));
    EXPECT_EQ(img.at(1, 0), pixel(kCutColour));
    EXPECT_EQ(img.at(2, 0), pixel(kNoChangeColour));
    EXPECT_EQ(img.at(0, 1), pixel(kNoDataColour));
    EXPECT_EQ(img.at(1, 1), pixel(rgb(199, 216, 234)));
    EXPECT_EQ(img.at(2, 1), pixel(kNoChangeColour));
}

TEST(DifferenceImage, AGridAgainstAReference) {
    // Current values (base + diff) on both sides; no data in either leaves the cell grey.
    const EditCellMatrix reference = grid({{10, 10, kNaN, 7}}, {{0, 2, 0, 0}});
    const EditCellMatrix current = grid({{13, 12, 5, kNaN}}, {{1, -3, 0, 0}});
    PixelImage img;
    const DifferenceRenderResult res = renderDifferenceImage(reference, current, allocateInto(img));
    EXPECT_EQ(res.limit, 4.0);
    EXPECT_EQ(img.at(0, 0), pixel(kCutColour));         // 14 against 10
    EXPECT_EQ(img.at(1, 0), pixel(rgb(197, 81, 96)));    // 9 against 12: three quarters towards red
    EXPECT_EQ(img.at(2, 0), pixel(kNoDataColour));
    EXPECT_EQ(img.at(3, 0), pixel(kNoDataColour));
    EXPECT_THROW(renderDifferenceImage(grid({{1, 2}}), current, allocateInto(img)), GridMismatch);
}

TEST(DifferenceImage, UnchangedGridIsWhiteWithAScaleOfOneMetre) {
    PixelImage img;
    const DifferenceRenderResult res = renderEditDifferenceImage(grid({{1, 2}, {3, kNaN}}), allocateInto(img));
    EXPECT_FALSE(res.changed);
    EXPECT_EQ(res.limit, 1.0);
    EXPECT_EQ(img.at(0, 0), pixel(kNoChangeColour));
    EXPECT_EQ(img.at(1, 1), pixel(kNoDataColour));
    // A grid without rows gets no picture.
    PixelImage none;
    EXPECT_EQ(renderEditDifferenceImage(EditCellMatrix(), allocateInto(none)).outcome, RenderOutcome::empty);
    EXPECT_EQ(none.width, 0);
}

TEST(DifferenceImage, EveryThreadCountMatchesTheScalarRule) {
    // Big enough for several threads, with random edits, holes and an edge shaded by the
    // finisher: each row is finished once, by rows that were coloured.
    const int rows = 301, columns = 517;
    EditCellMatrix m(rows, columns);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-50, 50);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            m(r, c).base = random() % 50 == 0 ? kNaN : value(random);
            m(r, c).diff = random() % 3 == 0 ? 0.0f : value(random) / 10;
        }
    PixelImage single;
    const DifferenceRenderResult one = renderEditDifferenceImage(m, allocateInto(single), 1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const double d = static_cast<double>(m(r, c).val()) - static_cast<double>(m(r, c).base);
            ASSERT_EQ(single.at(c, r), pixel(differenceColour(d, one.limit))) << r << "," << c;
        }
    for (unsigned threads : {2u, 3u, 4u}) {
        PixelImage img;
        std::vector<int> finished(rows, 0);
        const RowFinisher count = [&](int from, int to, std::uint32_t*) {
            for (int r = from; r < to; ++r) ++finished[static_cast<std::size_t>(r)];
        };
        const DifferenceRenderResult res = renderEditDifferenceImage(m, allocateInto(img), threads, count);
        EXPECT_EQ(res.limit, one.limit);
        EXPECT_EQ(img.pixels, single.pixels) << threads;
        EXPECT_EQ(std::count(finished.begin(), finished.end(), 1), rows) << threads;
    }
}

TEST(DifferenceImage, ScaleRunsFromCutThroughWhiteToFill) {
    const DepthScale s = renderDifferenceScale(2.5, 401, 5, kPoint);
    ASSERT_EQ(s.width, 401);
    EXPECT_EQ(s.at(0, 0), pixel(kCutColour));
    EXPECT_EQ(s.at(200, 2), pixel(kNoChangeColour));
    EXPECT_EQ(s.at(400, 3), pixel(kFillColour));
    EXPECT_EQ(s.at(100, 0), pixel(differenceColour(1.25, 2.5)));
    EXPECT_EQ(s.at(0, 4), 0u);  // the bottom row stays transparent
    // Four intervals of 100 columns, the middle one at 0; two significant digits of 2.5
    // (1.25 is a half, to even).
    const std::vector<ScaleLabel> expected = {
        {0, "2.5 m"}, {100, "1.2 m"}, {200, "0.0 m"}, {300, "1.2 m"}, {400, "2.5 m"}};
    EXPECT_EQ(s.labels, expected);
}

TEST(DifferenceImage, ScaleLabelsOfAnyLimitAndWidth) {
    struct Case {
        double limit;
        int width;
        NumberFormat format;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {1500, 201, kPoint, {"1,500 m", "0 m", "1,500 m"}},
        {45, 150, kPoint, {"45 m", "0 m", "45 m"}},
        {0.3, 650, kComma, {"0,30 m", "0,20 m", "0,10 m", "0,00 m", "0,10 m", "0,20 m", "0,30 m"}},
        {0.0004, 40, kPoint, {"0.000 m", "0.000 m", "0.000 m"}},
        {12000, 2, kComma, {"12\u202f000 m", "0 m", "12\u202f000 m"}},
    };
    for (const Case& c : cases) {
        const DepthScale s = renderDifferenceScale(c.limit, c.width, 10, c.format);
        EXPECT_EQ(labelTexts(s), c.labels) << c.limit;
        EXPECT_EQ(s.labels.front().x, 0);
        EXPECT_EQ(s.labels.back().x, c.width - 1);
    }
    EXPECT_TRUE(renderDifferenceScale(1, 0, 10, kPoint).pixels.empty());
}
