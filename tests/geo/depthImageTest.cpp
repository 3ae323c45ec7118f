/*
 * Checks the depth picture, its colour scale and the cursor text, which read a grid value above 0
 * as depth and one below 0 as height. Most picture tests pass a grid through renderDepthImage,
 * which finds the range, asks the caller's allocator for pixels and fills them; the result is
 * compared with worked colours or with depthColour, the scalar rule. Threaded runs are held
 * against a single-threaded run of the same grid. The scale tests trace columns back to values.
 * The readout test alters one shared header and location step by step, so the order of its checks
 * matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>


#include "cursorReadout.h"
#include "depthImage.h"
#include "rasterHeader.h"
#include "importLocation.h"
#include "numberText.h"
#include "recordingProgress.h"

using namespace geo;
using geo::test::RecordingProgress;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Rows given as literal lists; not square, so a swapped index shows.
FloatMatrix grid(std::initializer_list<std::initializer_list<float>> rows) {
    // The column count comes from the first row, so the list needs at least one row and every row
    // must have the same length.
    FloatMatrix m(static_cast<int>(rows.size()), static_cast<int>(rows.begin()->size()));
    int r = 0;
    for (const auto& row : rows) {
        int c = 0;
        for (float v : row) m(r, c++) = v;
        ++r;
    }
    return m;
}

// The renderer stores colours with the opaque bits set, so an expected colour needs them too
// before it can equal a stored pixel.
std::uint32_t pixel(Colour c) { return c | opaquePixel; }

// The positions and totals of the reports, in order.
std::vector<std::pair<std::int64_t, std::int64_t>> reported(const RecordingProgress& p) {
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    for (const auto& r : p.reports) out.emplace_back(r.done, r.total);
    return out;
}

constexpr NumberFormat kPoint{'.'};


}  // namespace

TEST(DepthImage, GridMaximumAndMinimumSkipNoData) {
    const FloatMatrix m = grid({{kNaN, 3, -2}, {7, kNaN, 0.5f}});
    EXPECT_EQ(gridMaximum(m), 7.0f);
    EXPECT_EQ(gridMinimum(m), -2.0f);
    // A grid of nothing but NaN and a grid without cells both give NaN, which stands for having no
    // range.
    EXPECT_TRUE(std::isnan(gridMaximum(grid({{kNaN, kNaN}}))));
    EXPECT_TRUE(std::isnan(gridMinimum(FloatMatrix())));
    // The editable grid is judged by base + diff, and a NaN base stays without data.
    EditCellMatrix e(1, 3);
    // The sums are 10 - 15 = -5, NaN and 2 + 1 = 3, so the minimum comes from a cell whose loaded
    // value was the largest.
    e(0, 0) = {10, -15};
    e(0, 1) = {kNaN, 100};
    e(0, 2) = {2, 1};
    EXPECT_EQ(gridMaximum(e), 3.0f);
    EXPECT_EQ(gridMinimum(e), -5.0f);
}

TEST(DepthImage, RampColourTruncatesAndClamps) {
    EXPECT_EQ(rampColour(kWaterStartColour, kWaterEndColour, 0.5), rgb(25, 50, 152));
    EXPECT_EQ(rampColour(kWaterStartColour, kWaterEndColour, 2.0), kWaterEndColour);
    EXPECT_EQ(rampColour(kWaterStartColour, kWaterEndColour, -1.0), kWaterStartColour);
    // Green falls from 200 to 80 over the land ramp, so halfway it is 200 - 120 * 0.5 = 140.
    EXPECT_EQ(rampColour(kLandStartColour, kLandEndColour, 0.5), rgb(0, 140, 0));
}

TEST(DepthImage, CellColoursOfAKnownGrid) {
    // max 100, min -20.
    const FloatMatrix m = grid({{50, 100, -10}, {-20, 0, kNaN}});
    PixelImage img;
    // Water is scaled by the maximum and land by the minimum: 50 / 100 and -10 / -20 both give
    // 0.5, each on its own ramp. The value 0 belongs to land and gets that ramp's start colour.
    const RenderResult res = renderDepthImage(m, DepthColours{}, allocateInto(img));
    ASSERT_EQ(res.outcome, RenderOutcome::drawn);
    EXPECT_EQ(res.maximum, 100.0f);
    EXPECT_EQ(res.minimum, -20.0f);
    ASSERT_EQ(img.width, 3);
    ASSERT_EQ(img.height, 2);
    struct Case {
        int x, y;
        Colour colour;
    } cases[] = {
        {0, 0, rgb(25, 50, 152)}, {1, 0, kWaterEndColour}, {2, 0, rgb(0, 140, 0)},
        {0, 1, kLandEndColour},        {1, 1, kLandStartColour}, {2, 1, kNoDataColour},
    };
    for (const auto& c : cases) EXPECT_EQ(img.at(c.x, c.y), pixel(c.colour)) << c.x << "," << c.y;
}

TEST(DepthImage, OnlyWaterOrOnlyZeroGrids) {
    PixelImage water;
    renderDepthImage(grid({{5, 10, 20}, {40, kNaN, 80}}), DepthColours{}, allocateInto(water));
    for (std::uint32_t p : water.pixels) {
        const Colour c = p & 0xFFFFFF;
        EXPECT_TRUE(c == kNoDataColour || blueOf(c) >= 50) << std::hex << c;  // never a land green
    }
    // The scale runs from 80 at column 0 to 5 at column 500. The last column is not the start of
    // the water ramp, because the fraction is depth / maximum, 5 / 80, and not the position within
    // the range.
    const DepthScale scale = renderDepthScale(80, 5, 501, 40, DepthColours{});
    EXPECT_EQ(scale.at(0, 0), pixel(kWaterEndColour));
    EXPECT_EQ(scale.at(500, 0), pixel(rampColour(kWaterStartColour, kWaterEndColour, 5.0 / 80)));

    // Maximum and minimum are both 0 here, so a plain value / limit would be 0 / 0; the zero cells
    // must still come out as the land start colour and not as no data.
    PixelImage zeros;
    renderDepthImage(grid({{0, kNaN, 0}}), DepthColours{}, allocateInto(zeros));
    EXPECT_EQ(zeros.at(0, 0), pixel(kLandStartColour));
    EXPECT_EQ(zeros.at(1, 0), pixel(kNoDataColour));
    EXPECT_EQ(zeros.at(2, 0), pixel(kLandStartColour));
}

TEST(DepthImage, NothingIsDrawnForAnEmptyGridOrOneWithoutData) {
    bool allocated = false;
    // Returning null is harmless here because both grids must be turned down before any pixels are
    // asked for; the flag proves that the call was not made.
    auto allocator = [&](int, int) -> std::uint32_t* {
        allocated = true;
        return nullptr;
    };
    EXPECT_EQ(renderDepthImage(EditCellMatrix(), DepthColours{}, allocator).outcome, RenderOutcome::empty);
    EXPECT_EQ(renderDepthImage(grid({{kNaN, kNaN}}), DepthColours{}, allocator).outcome, RenderOutcome::noData);
    EXPECT_FALSE(allocated);
}

// The fast picture must give exactly the colour of the scalar rule for every value: random
// ones, the awkward ones (tiny, huge, infinite, negative zero), whole numbers whose
// fractions land exactly on whole channel values, and grids whose range does not fit the
// fast arithmetic at all.
TEST(DepthImage, PictureMatchesTheScalarRuleForEveryValue) {
    // The expected colour uses the range that the renderer itself reported, so this compares the
    // colour arithmetic and not the search for the range. A failed ASSERT leaves only this lambda;
    // the grids after it are still tried.
    auto expectScalarColours = [](const EditCellMatrix& m, const char* what) {
        PixelImage img;
        const RenderResult res = renderDepthImage(m, DepthColours{}, allocateInto(img));
        ASSERT_EQ(res.outcome, RenderOutcome::drawn) << what;
        for (int r = 0; r < m.rows(); ++r)
            for (int c = 0; c < m.cols(); ++c)
                ASSERT_EQ(img.at(c, r), pixel(depthColour(m(r, c).val(), res.maximum, res.minimum, DepthColours{})))
                    << what << ": row " << r << " column " << c << " value " << m(r, c).val();
    };
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> spread(-1500.0f, 4000.0f);
    EditCellMatrix random(37, 53);
    for (auto& c : random.cells()) c = {spread(rng), 0.0f};
    const float awkward[] = {0.0f, -0.0f, 1e-45f, -1e-45f, 1e-30f, 4000.0f, -1500.0f, kNaN, 3999.99f, -0.001f};
    for (std::size_t k = 0; k < std::size(awkward); ++k) random(k % 37, k) = {awkward[k], 0.0f};
    random(5, 5) = {10.0f, -15.5f};  // an edit turning water into land
    expectScalarColours(random, "random");

    // Every whole number and quarter of the start-up grid's range (-916 .. 4592).
    EditCellMatrix whole(1, (4592 + 916) * 4 + 1);
    // Quarters are exact in a float, so no rounding creeps into the input. The last index is 5508
    // * 4 = 22032, which gives -916 + 5508 = 4592, the top of the range.
    for (int k = 0; k < whole.cols(); ++k) whole(0, k) = {-916.0f + k * 0.25f, 0.0f};
    expectScalarColours(whole, "whole numbers");
    // Max 100, min -20: fractions such as 0.5 give whole channels (green 200 - 120 * 0.5).
    EditCellMatrix tenths(7, 173);
    // The 1211 cells would run on to -20 + 121 = 101; the cap at 100 keeps the maximum at the
    // round value that the fractions rely on.
    for (int k = 0; k < tenths.rows() * tenths.cols(); ++k)
        tenths.cells()[static_cast<std::size_t>(k)] = {std::min(100.0f, -20.0f + k * 0.1f), 0.0f};
    expectScalarColours(tenths, "tenths");
    // A range whose reciprocal does not fit a float.
    EditCellMatrix tiny(2, 9);
    // The values run from -6e-40 through 0 to 1.1e-39, and 1 / 1.1e-39 is about 9e38, above the
    // largest float of about 3.4e38.
    for (int k = 0; k < 18; ++k) tiny.cells()[static_cast<std::size_t>(k)] = {(k - 6) * 1e-40f, 0.0f};
    expectScalarColours(tiny, "tiny");

    // An infinite depth makes every finite fraction 0 and its own fraction NaN (black).
    const float values[] = {kInf, 10.0f, -5.0f};
    PixelImage inf;
    const RenderResult ri = renderDepthImage(grid({{kInf, 10, -5}}), DepthColours{}, allocateInto(inf));
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(inf.at(c, 0), pixel(depthColour(values[c], ri.maximum, ri.minimum, DepthColours{}))) << c;
    // The loop above only shows that both calculations agree; this pins down the colour they must
    // agree on.
    EXPECT_EQ(inf.at(0, 0), pixel(rgb(0, 0, 0)));
}

TEST(DepthImage, ProgressEveryTwentyRows) {
    RecordingProgress progress;
    PixelImage img;
    renderDepthImage(FloatMatrix(45, 2, 1.0f), DepthColours{}, allocateInto(img), progress);
    using Report = std::pair<std::int64_t, std::int64_t>;
    // A report names the row about to be reached in steps of 20, so 45 rows stop at 40 and no
    // report says 45 of 45. Completion shows in the separate count of ends.
    EXPECT_EQ(reported(progress), (std::vector<Report>{{0, 45}, {20, 45}, {40, 45}}));
    EXPECT_EQ(progress.ends, 1);
}

TEST(DepthImage, ThreadsGiveTheSamePixelsAndCheckpoints) {
    // Odd sizes, so that no block of rows and no share of the cells comes out even.
    struct Case {
        int rows, cols;
    };
    // One row is fewer than the threads asked for, and 19, 20 and 21 rows lie on either side of
    // the 20-row reporting step.
    const Case cases[] = {{1, 9}, {19, 3}, {20, 5}, {21, 7}, {101, 33}, {233, 17}};
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> spread(-300.0f, 900.0f);
    for (const Case& c : cases) {
        EditCellMatrix m(c.rows, c.cols);
        for (auto& cell : m.cells()) cell = {spread(rng), 0.0f};
        m(c.rows / 2, c.cols / 2) = {kNaN, 0.0f};
        RecordingProgress oneProgress;
        PixelImage one;
        // The run with one thread is the reference for pixels, range and reports alike.
        const RenderResult r1 = renderDepthImage(m, DepthColours{}, allocateInto(one), oneProgress, 1);
        for (unsigned threads : {2u, 3u, 4u}) {
            const std::string what = std::to_string(c.rows) + " x " + std::to_string(c.cols) + ", " +
                                     std::to_string(threads) + " threads";
            RecordingProgress progress;
            PixelImage many;
            const RenderResult r = renderDepthImage(m, DepthColours{}, allocateInto(many), progress, threads);
            EXPECT_EQ(r.maximum, r1.maximum) << what;
            EXPECT_EQ(r.minimum, r1.minimum) << what;
            EXPECT_EQ(many.pixels, one.pixels) << what;
            EXPECT_EQ(reported(progress), reported(oneProgress)) << what;
        }
    }
    // Data only in the last share of the cells still sets the range.
    FloatMatrix sparse(7, 11, kNaN);
    // The only value sits in the last of 77 cells, so shares made up wholly of NaN must not spoil
    // the range when the partial results are joined.
    sparse(6, 10) = 5.0f;
    PixelImage img;
    const RenderResult r = renderDepthImage(sparse, DepthColours{}, allocateInto(img), noProgress(), 3);
    EXPECT_EQ(r.outcome, RenderOutcome::drawn);
    EXPECT_EQ(r.maximum, 5.0f);
    EXPECT_EQ(r.minimum, 5.0f);
    EXPECT_EQ(renderDepthImage(FloatMatrix(7, 11, kNaN), DepthColours{}, allocateInto(img), noProgress(), 3).outcome,
              RenderOutcome::noData);
}

TEST(DepthImage, ScaleLabelsAndColours) {
    const DepthScale s = renderDepthScale(100, -20, 501, 40, DepthColours{});
    // Round values every 20 m, each at the column that shows it (|value|, heights too).
    const std::vector<ScaleLabel> expected = {{0, "100 m"},  {83, "80 m"}, {167, "60 m"}, {250, "40 m"},
                                              {333, "20 m"}, {417, "0 m"}, {500, "20 m"}};
    // Column x shows 100 - 120 * x / 500, so 80 m belongs at 20 * 500 / 120 = 83.3, column 83, and
    // 0 m at 416.7, column 417. The last label is the value -20 written without its sign.
    EXPECT_EQ(s.labels, expected);
    EXPECT_EQ(s.at(0, 0), pixel(kWaterEndColour));
    EXPECT_EQ(s.at(500, 38), pixel(kLandEndColour));
    EXPECT_EQ(s.at(250, 39), 0u) << "the bottom row is not drawn";
    // 100 + (-120) * 400 / 500 = 4: water, fraction 0.04.
    EXPECT_EQ(s.at(400, 10), pixel(rampColour(kWaterStartColour, kWaterEndColour, 0.04)));
}

TEST(DepthImage, ScaleLabelsAreRoundDistinctAndWhereTheirValueIs) {
    // A survey between 51 and 53 m read "53 m 52 m 52 m 51 m 51 m" when the ends were
    // labelled and rounded to metres.
    struct Case {
        double max, min;
        int width;
        std::vector<std::string> texts;
    } cases[] = {
        {53.2, 51.1, 501, {"53 m", "52.5 m", "52 m", "51.5 m"}},
        {52.04, 51.98, 501, {"52.04 m", "52.02 m", "52 m", "51.98 m"}},
        {100, -20, 180, {"100 m", "50 m", "0 m"}},
        {4000, 10, 437, {"4000 m", "3000 m", "2000 m", "1000 m"}},
        {7, 7, 300, {"7 m"}},
    };
    // The step depends on range and width: 100 to -20 is labelled every 20 m over 501 columns but
    // every 50 m over 180. Ends that are not multiples of the step get no label, so 53.2 to 51.1
    // starts at 53 m. Equal ends leave a single label.
    for (const auto& c : cases) {
        const DepthScale s = renderDepthScale(c.max, c.min, c.width, 40, DepthColours{});
        std::vector<std::string> texts;
        for (const ScaleLabel& l : s.labels) texts.push_back(l.text);
        EXPECT_EQ(texts, c.texts) << c.max << " " << c.min;
        // Strictly rising columns rule out two labels on one spot; starting at 1 lets a scale with
        // one label pass.
        for (std::size_t k = 1; k < s.labels.size(); ++k) EXPECT_GT(s.labels[k].x, s.labels[k - 1].x);
        for (const ScaleLabel& l : s.labels) {
            EXPECT_GE(l.x, 0);
            EXPECT_LT(l.x, c.width);
        }
    }
}

TEST(CursorReadout, LineForEachKindOfHeader) {
    EditCellMatrix m(5, 2);
    m(4, 0) = {-3.25f, 0.0f};
    m(0, 1) = {12.34f, 0.0f};
    m(1, 1) = {kNaN, 0.0f};
    m(2, 1) = {20.0f, -25.0f};
    RasterHeader header;
    header.easting = 1000;
    header.northing = 2000;
    header.dx = header.dy = 10;
    header.isEsri = true;
    ImportLocation location;

    // Header and location are captured by reference, so the changes made to them further down take
    // effect in later calls.
    auto line = [&](int column, int row, NumberFormat format = kPoint) {
        return cursorReadout({column, row}, m, header, location, format).line();
    };
    // The corner is at the bottom left: row 4, the last, has y 2000, and row 0 lies four cells of
    // 10 higher at 2040. The height is shown without its sign, and 3.25, an exact half, goes to
    // the even digit, 3.2.
    EXPECT_EQ(line(0, 4), "x: 1000.0000  y: 2000.0000      Height at cursor: 3.2 m");
    EXPECT_EQ(line(1, 0), "x: 1010.0000  y: 2040.0000      Depth at cursor: 12.3 m");
    EXPECT_EQ(line(1, 1), "x: 1010.0000  y: 2030.0000      No depth data");
    // The edit counts: 20 - 25 = -5, so a loaded depth reads as a height of 5 m.
    EXPECT_EQ(line(1, 2), "x: 1010.0000  y: 2020.0000      Height at cursor: 5 m");
    EXPECT_THROW(line(2, 0), std::out_of_range);
    // The decimal sign of the format applies to the position as well as to the depth.
    EXPECT_EQ(line(1, 0, NumberFormat{','}), "x: 1010,0000  y: 2040,0000      Depth at cursor: 12,3 m");

    header.isEsri = false;
    EXPECT_EQ(line(0, 4), "Height at cursor: 3.2 m");
    EXPECT_EQ(cursorReadout({0, 4}, m, header, location, kPoint).position, "");

    header.isEsri = true;
    location.setZoneFromText("30U");
    // PROJ's cs2cs: 1000 m east, 2000 m north in zone 30 lie at 0.018038974321 N,
    // 7.479785053384 W.
    const CursorReadout parts = cursorReadout({0, 4}, m, header, location, kPoint);
    // With a zone set, the position is given in whole metres and latitude and longitude follow.
    // The line is the three parts joined as they are, so the first two carry their own trailing
    // spaces.
    EXPECT_EQ(parts.line(), "x: 1000 m  y: 2000 m    0.01803897 N  7.47978505 W    Height at cursor: 3.2 m");
    EXPECT_EQ(parts.position, "x: 1000 m  y: 2000 m    ");
    EXPECT_EQ(parts.geographic, "0.01803897 N  7.47978505 W    ");
    EXPECT_EQ(parts.depth, "Height at cursor: 3.2 m");
}
