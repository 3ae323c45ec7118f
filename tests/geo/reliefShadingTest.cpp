// Shaded relief: the light on slopes of known direction and steepness, and the picture it
// brightens or darkens.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "depthImage.h"
#include "reliefShading.h"

namespace geo {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// 5 rows and 7 columns whose depth is `depth(row, column)`.
template <class F>
EditCellMatrix grid(F depth) {
    EditCellMatrix m(5, 7);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 7; ++c) m(r, c) = {static_cast<float>(depth(r, c)), 0.0f};
    return m;
}

TEST(ReliefShading, LightOnPlanesOfKnownSlope) {
    const double s45 = std::sqrt(0.5);
    // Heights are negated depths; rows run south, columns east; cells 10 m.
    const EditCellMatrix flat = grid([](int, int) { return 20.0; });
    const EditCellMatrix risingEast = grid([](int, int c) { return -10.0 * c; });  // 1 m up per metre east
    const EditCellMatrix risingNorth = grid([](int r, int) { return 10.0 * r; });  // 1 m up per metre north
    const EditCellMatrix editedEast = [] {
        EditCellMatrix m = grid([](int, int) { return 0.0; });
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 7; ++c) m(r, c).diff = static_cast<float>(-10.0 * c);  // the edits count
        return m;
    }();
    struct Case {
        const char* name;
        const EditCellMatrix& m;
        ReliefShading sun;
        double cellWidth;
        double light;
    } cases[] = {
        {"flat ground", flat, {315, 45, 1}, 10, s45},
        {"flat ground, low sun", flat, {315, 10, 1}, 10, std::sin(10 * std::acos(-1.0) / 180)},
        {"a slope facing the sun", risingEast, {270, 45, 1}, 10, 1.0},
        {"a slope facing away", risingEast, {90, 45, 1}, 10, 0.0},
        {"sun along the slope's level line", risingEast, {0, 45, 1}, 10, s45 / std::sqrt(2.0)},
        {"rising north, sun in the south", risingNorth, {180, 45, 1}, 10, 1.0},
        {"rising north, sun in the north", risingNorth, {0, 45, 1}, 10, 0.0},
        {"exaggerated twice", risingEast, {270, 45, 2}, 10, 3 * s45 / std::sqrt(5.0)},
        {"cells twice as wide: half the slope", risingEast, {270, 45, 1}, 20, 1.5 * s45 / std::sqrt(1.25)},
        {"a slope made by edits", editedEast, {270, 45, 1}, 10, 1.0},
    };
    for (const auto& c : cases)
        for (int r = 1; r < 4; ++r)
            for (int col = 1; col < 6; ++col)
                EXPECT_NEAR(reliefLight(c.m, r, col, c.cellWidth, 10, c.sun), c.light, 1e-9) << c.name;
}

TEST(ReliefShading, CellsWithoutDataAndTheEdges) {
    EditCellMatrix m = grid([](int, int c) { return -10.0 * c; });
    m(2, 3).base = kNaN;
    const ReliefShading sun{270, 45, 1};
    EXPECT_TRUE(std::isnan(reliefLight(m, 2, 3, 10, 10, sun)));
    // Around the hole a missing neighbour counts as the cell itself: the slope is gentler
    // but the light stays a number.
    EXPECT_FALSE(std::isnan(reliefLight(m, 2, 2, 10, 10, sun)));
    EXPECT_LT(reliefLight(m, 2, 2, 10, 10, sun), 1.0);
    EXPECT_FALSE(std::isnan(reliefLight(m, 0, 0, 10, 10, sun)));

    const EditCellMatrix flat = grid([](int, int) { return 5.0; });
    EXPECT_NEAR(reliefLight(flat, 0, 0, 10, 10, sun), std::sqrt(0.5), 1e-9) << "the corner of flat ground";
}

TEST(ReliefShading, PictureBrightensAndDarkensByTheLight) {
    // Three columns: rising east, flat, falling east; a sun in the west.
    EditCellMatrix m(3, 9);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 9; ++c)
            m(r, c) = {static_cast<float>(c < 3 ? -10.0 * c : c < 6 ? -20.0 : -20.0 + 10.0 * (c - 5)), 0};
    m(0, 7).base = kNaN;
    constexpr std::uint32_t kColour = 0xFF326496u;  // R 150, G 100, B 50
    std::vector<std::uint32_t> pixels(27, kColour);
    const ReliefShading sun{270, 45, 1};
    shadeRelief(m, 10, 10, sun, pixels.data());
    auto channels = [](std::uint32_t p) {
        return std::vector<int>{int(p & 0xFF), int(p >> 8 & 0xFF), int(p >> 16 & 0xFF)};
    };
    // Facing the sun: light 1, factor 0.4 + 0.6 / sin 45 = 1.2485, 160 / 128 as applied;
    // facing away: 0.4, 51 / 128.
    EXPECT_EQ(channels(pixels[1 * 9 + 1]), (std::vector<int>{188, 125, 63}));
    EXPECT_EQ(channels(pixels[1 * 9 + 4]), (std::vector<int>{150, 100, 50})) << "flat ground keeps its colour";
    EXPECT_EQ(channels(pixels[1 * 9 + 7]), (std::vector<int>{60, 40, 20}));
    EXPECT_EQ(pixels[0 * 9 + 7], kColour) << "a cell without data keeps its colour";
    EXPECT_EQ(pixels[1 * 9 + 1] >> 24, 0xFFu);

    // Bright colours stay within 255.
    std::vector<std::uint32_t> white(27, 0xFFFFFFFFu);
    shadeRelief(m, 10, 10, sun, white.data());
    EXPECT_EQ(white[1 * 9 + 1], 0xFFFFFFFFu);
}

TEST(ReliefShading, PictureFollowsTheLightOfEveryCellWhateverTheThreads) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> depth(-50, 200);
    EditCellMatrix m(61, 37);  // a width that is not a whole number of lanes
    for (std::size_t i = 0; i < m.size(); ++i) m.data()[i] = {i % 17 == 0 ? kNaN : depth(random), depth(random) / 20};
    const ReliefShading sun{123, 33, 3};
    std::vector<std::uint32_t> one(m.size(), 0xFF808080u), three(m.size(), 0xFF808080u);
    shadeRelief(m, 7, 9, sun, one.data(), 1);
    shadeRelief(m, 7, 9, sun, three.data(), 3);
    EXPECT_EQ(one, three);
    for (int r = 0; r < m.rows(); ++r)
        for (int c = 0; c < m.cols(); ++c) {
            const double light = reliefLight(m, r, c, 7, 9, sun);
            const int expected =
                std::isnan(light) ? 128 : std::min(255, int(std::lround(128 * reliefFactor(light, sun))));
            EXPECT_NEAR(int(one[static_cast<std::size_t>(r) * m.cols() + c] & 0xFF), expected, 1) << r << "," << c;
        }
}

TEST(ReliefShading, ShadedWhileColouredAsAfterwards) {
    // The relief blended into each block of rows as it is coloured gives the picture that
    // shading the coloured picture gives, with one thread or several.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> depth(-80, 300);
    EditCellMatrix m(157, 43);
    for (std::size_t i = 0; i < m.size(); ++i) m.data()[i] = {i % 23 == 0 ? kNaN : depth(random), 0};
    const ReliefShading sun{200, 30, 2};
    PixelImage afterwards;
    renderDepthImage(m, DepthColours{}, allocateInto(afterwards));
    shadeRelief(m, 5, 5, sun, afterwards.pixels.data());
    for (unsigned threads : {1u, 3u}) {
        PixelImage whileColoured;
        std::atomic<int> blocks{0};
        renderDepthImage(m, DepthColours{}, allocateInto(whileColoured), noProgress(), threads,
                         [&](int from, int to, std::uint32_t* pixels) {
                             ++blocks;
                             shadeReliefRows(m, 5, 5, sun, pixels, from, to);
                         });
        EXPECT_EQ(whileColoured.pixels, afterwards.pixels) << threads;
        EXPECT_GT(blocks, 1) << "in blocks of rows";
    }
}

}  // namespace
}  // namespace geo
