/*
 * Checks how depths become colours: a range and a palette are parsed from text, the range is
 * resolved to a span of values over a grid, and a colour map turns each depth into a colour within
 * that span. The same scheme then drives both the rendered image and the labelled scale, so their
 * tests compare pixels with the map or with each other. The grids are synthetic, with values that
 * can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "colourScheme.h"
#include "depthImage.h"

using namespace geo;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Builds a grid of unedited cells from literal rows. The first row sets the width, so there must
// be at least one row and no later row may be longer.
EditCellMatrix cells(std::initializer_list<std::initializer_list<float>> rows) {
    EditCellMatrix m(static_cast<int>(rows.size()), static_cast<int>(rows.begin()->size()));
    int r = 0;
    for (const auto& row : rows) {
        int c = 0;
        for (float v : row) m(r, c++) = {v, 0.0f};
        ++r;
    }
    return m;
}

// A survey between 51 and 53 m: 40 x 30 cells on a gentle slope with a mound.
EditCellMatrix narrowSurvey() {
    // Column 0 lies at 51 m and column 39 at 53 m. The mound takes 0.4 m off around row 15, column
    // 20; its shallowest cell, in column 15, is about 51.37 m, so it leaves the minimum at 51.
    EditCellMatrix m(30, 40);
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 40; ++c)
            m(r, c) = {static_cast<float>(51.0 + 2.0 * c / 39.0 - ((r - 15) * (r - 15) + (c - 20) * (c - 20) < 30 ? 0.4 : 0.0)),
                       0.0f};
    return m;
}

std::size_t distinctColours(const PixelImage& image) {
    return std::set<std::uint32_t>(image.pixels.begin(), image.pixels.end()).size();
}

// The weights add up to 1, so the result stays on the scale of the channels, with green counting
// most.
double luma(Colour c) { return 0.299 * redOf(c) + 0.587 * greenOf(c) + 0.114 * blueOf(c); }

}  // namespace

TEST(ColourScheme, RangeAndPaletteTexts) {
    struct Case {
        const char* text;
        bool ok;
        ColourRange range;
    } cases[] = {
        {"specified", true, {ColourRangeKind::specified, 0, 0}},
        {" data ", true, {ColourRangeKind::data, 0, 0}},
        {"view", true, {ColourRangeKind::view, 0, 0}},
        {"2,98%", true, {ColourRangeKind::percentiles, 2, 98}},
        {"0,100%", true, {ColourRangeKind::percentiles, 0, 100}},
        {"-5,60.5", true, {ColourRangeKind::fixed, -5, 60.5}},
        {"98,2%", false, {}},
        {"-1,50%", false, {}},
        {"10,10", false, {}},
        {"10", false, {}},
        {"a,b", false, {}},
        {"1,2,3", false, {}},
    };
    for (const auto& c : cases) {
        if (!c.ok) {
            EXPECT_THROW(parseColourRange(c.text), Refusal) << c.text;
            continue;
        }
        const ColourRange r = parseColourRange(c.text);
        EXPECT_EQ(r, c.range) << c.text;
        // The ranges are compared, not the texts, since \" data \" need not come back with its
        // blanks.
        EXPECT_EQ(parseColourRange(colourRangeText(r)), r) << "written back: " << c.text;
    }
    for (Palette p : {Palette::specified, Palette::ocean, Palette::topoBathy, Palette::grey})
        EXPECT_EQ(parsePalette(paletteName(p)), p);
    EXPECT_EQ(parsePalette("rainbow"), std::nullopt);
}

TEST(ColourScheme, SpansOfEachRange) {
    // 1 .. 100 and a cell without data.
    EditCellMatrix m(11, 10);
    for (int i = 0; i < 100; ++i) m(i / 10, i % 10) = {static_cast<float>(i + 1), 0.0f};
    for (int c = 0; c < 10; ++c) m(10, c) = {kNaN, 0.0f};
    EXPECT_EQ(resolveSpan({ColourRangeKind::data, 0, 0}, m, 1, 100), (ValueSpan{1, 100}));
    EXPECT_EQ(resolveSpan({ColourRangeKind::fixed, 20, 30}, m, 1, 100), (ValueSpan{20, 30}));
    const ValueSpan p = resolveSpan({ColourRangeKind::percentiles, 2, 98}, m, 1, 100);
    // The 2nd of the 100 values is 2. Interpolating between the ends would give 1 + 0.02 x 99 =
    // 2.98, and counting the ten NaN cells would also shift the ranks, most visibly at 50 and 98.
    EXPECT_NEAR(p.minimum, 2, 0.01);
    EXPECT_NEAR(p.maximum, 98, 0.01);
    EXPECT_NEAR(gridPercentile(m, 50), 50, 0.01);
    EXPECT_EQ(gridPercentile(m, 0), 1);
    EXPECT_EQ(gridPercentile(m, 100), 100);
    EXPECT_TRUE(std::isnan(gridPercentile(cells({{kNaN, kNaN}}), 50)));

    // The cells in a range: rows 2..3, columns 5..6 hold 26, 27, 36, 37.
    EXPECT_EQ(cellRangeSpan(m, {5, 6, 2, 3}), (ValueSpan{26, 37}));
    // The range lists columns before rows, both ends included, so this is the whole of row 10,
    // which holds nothing but NaN.
    EXPECT_TRUE(std::isnan(cellRangeSpan(m, {0, 9, 10, 10}).minimum)) << "a row without data";
}

TEST(ColourScheme, ANarrowSurveyShowsManyColoursOnceStretched) {
    const EditCellMatrix survey = narrowSurvey();
    PixelImage standard, stretched;
    renderDepthImage(survey, ColourScheme{}, allocateInto(standard), noProgress(), 0, {});
    ValueSpan span;
    renderDepthImage(survey, ColourScheme{{ColourRangeKind::data, 0, 0}, Palette::specified}, allocateInto(stretched),
                     noProgress(), 0, {}, &span);
    EXPECT_NEAR(span.minimum, 51.0, 1e-4);
    EXPECT_NEAR(span.maximum, 53.0, 1e-4);
    EXPECT_LT(distinctColours(standard), 12u) << "the standard colours hardly move over 2 m";
    // The slope has 40 different depths and the mound adds 11 more, one for each of columns 15 to
    // 25, so passing 40 takes colours from both.
    EXPECT_GT(distinctColours(stretched), 40u);
    for (Palette p : {Palette::ocean, Palette::topoBathy, Palette::grey}) {
        PixelImage image;
        // 2% of 1200 cells is 24, fewer than the 30 in one column, so both percentiles fall in the
        // outermost columns and the span stays close to 51 to 53.
        renderDepthImage(survey, ColourScheme{{ColourRangeKind::percentiles, 2, 98}, p}, allocateInto(image),
                         noProgress(), 0, {});
        EXPECT_GT(distinctColours(image), 40u) << paletteName(p);
    }
}

TEST(ColourScheme, TheStandardSchemeIsTheSpecifiedColouring) {
    const EditCellMatrix m = cells({{-20, -3, 0, kNaN}, {0.5f, 7, 40, 120}});
    PixelImage old, scheme;
    renderDepthImage(m, DepthColours{}, allocateInto(old));
    ValueSpan span;
    renderDepthImage(m, ColourScheme{}, allocateInto(scheme), noProgress(), 1, {}, &span);
    EXPECT_EQ(scheme.pixels, old.pixels);
    // The span reported is that of the data, with the NaN cell left out.
    EXPECT_EQ(span, (ValueSpan{-20, 120}));
}

TEST(ColourScheme, PalettesRunTheirWay) {
    const ValueSpan span{-10, 50};
    for (Palette p : {Palette::specified, Palette::ocean, Palette::topoBathy, Palette::grey}) {
        const ColourMap map({{ColourRangeKind::data, 0, 0}, p}, span);
        // Deeper water is darker, from 0 m (or the span's start) down.
        double last = 1e9;
        for (double depth = 1; depth <= 50; depth += 7) {
            const double l = luma(map.colourOf(depth));
            // Equal brightness is allowed, so neighbouring depths may share a colour; the steps 1,
            // 8 ... 50 end exactly on the span's end.
            EXPECT_LE(l, last + 1e-9) << paletteName(p) << " at " << depth;
            last = l;
        }
        // Beyond the span: the end colours; no data: grey.
        EXPECT_EQ(map.colourOf(500), map.colourOf(50)) << paletteName(p);
        EXPECT_EQ(map.colourOf(-500), map.colourOf(-10)) << paletteName(p);
        EXPECT_EQ(map.colourOf(kNaN), kNoDataColour) << paletteName(p);
    }
    // Topo-bathy splits at 0 m: land is never blue, the shallowest water is.
    const ColourMap topo({{ColourRangeKind::data, 0, 0}, Palette::topoBathy}, span);
    // 0 m itself counts as land; water begins just below it.
    for (double h : {0.0, -2.0, -10.0}) EXPECT_LT(blueOf(topo.colourOf(h)), greenOf(topo.colourOf(h))) << h;
    EXPECT_GT(blueOf(topo.colourOf(0.1)), redOf(topo.colourOf(0.1)));
    // Grey is grey.
    const Colour g = ColourMap({{ColourRangeKind::data, 0, 0}, Palette::grey}, span).colourOf(20);
    EXPECT_EQ(redOf(g), greenOf(g));
    EXPECT_EQ(greenOf(g), blueOf(g));
}

TEST(ColourScheme, ScaleOfAStretchedRangeShowsItsSpan) {
    const ColourScheme scheme{{ColourRangeKind::fixed, 51, 53}, Palette::ocean};
    // Row 0 is the deep end and row 200, the last of 201, the shallow end; the labels follow the
    // same order.
    const DepthScale s = renderDepthScale(scheme, {51, 53}, 201, 20);
    const ColourMap map(scheme, {51, 53});
    EXPECT_EQ(s.at(0, 0), map.colourOf(53) | opaquePixel);
    EXPECT_EQ(s.at(200, 0), map.colourOf(51) | opaquePixel);
    ASSERT_FALSE(s.labels.empty());
    EXPECT_EQ(s.labels.front().text, "53 m");
    EXPECT_EQ(s.labels.back().text, "51 m");
    // A comma for a decimal comma.
    const DepthScale comma = renderDepthScale(scheme, {51, 52.5}, 1001, 20, NumberFormat{','});
    // The span passed in sets the scale, not the scheme's own 51 to 53. Its end, 52.5, gets no
    // label because the first one sits on a rounder step, 52.4.
    EXPECT_EQ(comma.labels.front().text, "52,4 m");
}
