// The picture a view shows: the grid's picture sampled cell by cell through the mapping,
// and the edit region's cells painted along the edges the picture shows.

#include <gtest/gtest.h>

#include <vector>

#include "viewPicture.h"

namespace geo {
namespace {

constexpr std::uint32_t kBackground = 0xFFABABABu;

// A grid picture of rows x columns: bytes R = 10 * row + column, G = 7, B = 9, X = 0xFF.
std::vector<std::uint32_t> gridPicture(int rows, int columns) {
    std::vector<std::uint32_t> cells;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) cells.push_back(0xFF090700u | static_cast<std::uint32_t>(10 * r + c));
    return cells;
}
// The same cell as the view shows it: 0xFFRRGGBB.
std::uint32_t shown(int row, int column) { return 0xFF000709u | static_cast<std::uint32_t>(10 * row + column) << 16; }

struct View {
    int width, height;
    std::vector<std::uint32_t> pixels;
    View(int w, int h, std::uint32_t fill = 0) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    PixelRows rows() { return {pixels.data(), width, height, width}; }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

TEST(ViewPicture, EachPixelShowsTheCellItsCentreLiesIn) {
    const std::vector<std::uint32_t> cells = gridPicture(2, 3);
    struct Case {
        const char* name;
        PictureMapping mapping;
        int originX, originY;
        int x, y;
        std::uint32_t pixel;
    } cases[] = {
        {"fitted, first cell", PictureMapping::fitted(6, 4, 2, 3), 0, 0, 1, 1, shown(0, 0)},
        {"fitted, last cell", PictureMapping::fitted(6, 4, 2, 3), 0, 0, 5, 3, shown(1, 2)},
        {"fitted, a middle cell", PictureMapping::fitted(6, 4, 2, 3), 0, 0, 2, 1, shown(0, 1)},
        {"zoomed in, offset", PictureMapping({-3, 0, 2, 2}, 2, 3), 0, 0, 0, 0, shown(0, 1)},
        {"zoomed in, beyond the grid", PictureMapping({-3, 0, 2, 2}, 2, 3), 0, 0, 3, 0, kBackground},
        {"zoomed in, below the grid", PictureMapping({-3, 0, 2, 2}, 2, 3), 0, 0, 0, 4, kBackground},
        {"a view starting inside", PictureMapping({0, 0, 2, 2}, 2, 3), 4, 2, 0, 0, shown(1, 2)},
        {"no size on screen", PictureMapping::fitted(0, 0, 2, 3), 0, 0, 0, 0, kBackground},
    };
    for (const auto& c : cases) {
        View view(6, 6);
        drawGridPicture(cells.data(), 3, c.mapping, view.rows(), c.originX, c.originY, kBackground);
        EXPECT_EQ(view.at(c.x, c.y), c.pixel) << c.name;
    }

    // A grid much larger than the view: a pixel for every fourth cell, each the one under it.
    const std::vector<std::uint32_t> big = gridPicture(8, 8);
    View reduced(2, 2);
    drawGridPicture(big.data(), 8, PictureMapping::fitted(2, 2, 8, 8), reduced.rows(), 0, 0, kBackground);
    EXPECT_EQ(reduced.pixels, (std::vector<std::uint32_t>{shown(2, 2), shown(2, 6), shown(6, 2), shown(6, 6)}));
}

TEST(ViewPicture, RegionCellsAreHatchedAndBorderedAlongTheirEdges) {
    // Cells (columns 1 to 3, rows 1 and 2) of a 6 x 4 grid, 4 pixels a cell: pixels 4 to 15
    // across and 4 to 11 down.
    const std::vector<CellRun> runs = {{1, 1, 3}, {2, 1, 3}};
    const PictureMapping mapping = PictureMapping::fitted(24, 16, 4, 6);
    constexpr std::uint32_t kColour = 0xFFFFA500u;

    View bordered(24, 16);
    paintRegionCells(runs, mapping, bordered.rows(), 0, 0, {kColour, false, 2});
    struct Case {
        int x, y;
        bool painted;
    } borderCases[] = {
        {4, 4, true},  {5, 8, true},   {15, 8, true}, {14, 8, true},  {13, 8, false},  // left and right edges
        {8, 4, true},  {8, 5, true},   {8, 6, false}, {8, 11, true},                   // top and bottom edges
        {3, 8, false}, {16, 8, false}, {8, 3, false}, {8, 12, false},                  // outside
    };
    for (const auto& c : borderCases)
        EXPECT_EQ(bordered.at(c.x, c.y) == kColour, c.painted) << "border " << c.x << "," << c.y;

    View hatched(24, 16);
    paintRegionCells(runs, mapping, hatched.rows(), 0, 0, {kColour, true, 0});
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            const bool inside = x >= 4 && x < 16 && y >= 4 && y < 12;
            EXPECT_EQ(hatched.at(x, y) == kColour, inside && (x - y) % 8 == 0) << "hatch " << x << "," << y;
        }

    // A view that starts inside the region: no border where the view is cut, only where
    // the region ends.
    View cut(8, 6);  // pixels 8 to 15 across and 6 to 11 down
    paintRegionCells(runs, mapping, cut.rows(), 8, 6, {kColour, false, 2});
    EXPECT_NE(cut.at(0, 0), kColour) << "where the view cuts the region";
    EXPECT_NE(cut.at(3, 2), kColour);
    EXPECT_EQ(cut.at(6, 0), kColour) << "the region's right edge";
    EXPECT_EQ(cut.at(0, 5), kColour) << "the region's bottom edge";
}

}  // namespace
}  // namespace geo
