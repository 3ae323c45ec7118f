#include "viewPicture.h"

#include <algorithm>
#include <cstring>

namespace geo {

namespace {

void fillRow(std::uint32_t* out, int from, int to, std::uint32_t value) {
    if (from < to) std::fill(out + from, out + to, value);
}

// Bytes R, G, B, X in memory (the value 0xXXBBGGRR) become the value 0xFFRRGGBB.
inline std::uint32_t toViewPixel(std::uint32_t p) {
    return 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
}

}  // namespace

void drawGridPicture(const std::uint32_t* cells, std::ptrdiff_t cellStride, const PictureMapping& mapping,
                     const PixelRows& view, int originX, int originY, std::uint32_t background) {
    if (view.width <= 0 || view.height <= 0) return;
    if (mapping.isEmpty() || cells == nullptr) {
        for (int y = 0; y < view.height; ++y) fillRow(view.row(y), 0, view.width, background);
        return;
    }
    // The columns the view shows: one run of view pixels, as the mapping only grows.
    const int firstX = std::clamp(mapping.columnEdge(0) - originX, 0, view.width);
    const int endX = std::clamp(mapping.columnEdge(mapping.columns()) - originX, firstX, view.width);
    std::vector<int> sourceColumn(static_cast<std::size_t>(endX - firstX));
    for (int x = firstX; x < endX; ++x)
        sourceColumn[static_cast<std::size_t>(x - firstX)] =
            std::clamp(mapping.columnAt(originX + x), 0, mapping.columns() - 1);

    int lastRow = -1;
    const std::uint32_t* lastOut = nullptr;
    for (int y = 0; y < view.height; ++y) {
        std::uint32_t* out = view.row(y);
        const int row = mapping.rowAt(originY + y);
        if (row < 0 || row >= mapping.rows()) {
            fillRow(out, 0, view.width, background);
            continue;
        }
        if (row == lastRow) {
            // A cell taller than a pixel: the row above shows the same cells.
            std::memcpy(out, lastOut, static_cast<std::size_t>(view.width) * sizeof *out);
            continue;
        }
        fillRow(out, 0, firstX, background);
        const std::uint32_t* source = cells + row * cellStride;
        const int* column = sourceColumn.data() - firstX;
        for (int x = firstX; x < endX; ++x) out[x] = toViewPixel(source[column[x]]);
        fillRow(out, endX, view.width, background);
        lastRow = row;
        lastOut = out;
    }
}

void paintRegionCells(const std::vector<CellRun>& runs, const PictureMapping& mapping, const PixelRows& view,
                      int originX, int originY, const RegionPaint& paint) {
    if (runs.empty() || mapping.isEmpty() || view.width <= 0 || view.height <= 0) return;
    // Which pixels show a cell of the region, over the view and a margin of the border's
    // width around it: the border is drawn where the region ends, not where the view does.
    const int margin = std::max(0, paint.borderWidth);
    const int width = view.width + 2 * margin;
    const int height = view.height + 2 * margin;
    std::vector<std::uint8_t> inside(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    const int maskX = originX - margin;
    const int maskY = originY - margin;
    for (int y = 0; y < height; ++y) {
        const int row = mapping.rowAt(maskY + y);
        if (row < 0 || row >= mapping.rows()) continue;
        const auto [from, to] = std::equal_range(runs.begin(), runs.end(), CellRun{row, 0, 0},
                                                 [](const CellRun& a, const CellRun& b) { return a.row < b.row; });
        std::uint8_t* maskRow = inside.data() + static_cast<std::size_t>(y) * width;
        for (auto run = from; run != to; ++run) {
            const int x0 = std::clamp(mapping.columnEdge(run->firstColumn) - maskX, 0, width);
            const int x1 = std::clamp(mapping.columnEdge(run->lastColumn + 1) - maskX, x0, width);
            std::memset(maskRow + x0, 1, static_cast<std::size_t>(x1 - x0));
        }
    }
    auto in = [&](int x, int y) { return inside[static_cast<std::size_t>(y + margin) * width + (x + margin)] != 0; };
    for (int y = 0; y < view.height; ++y) {
        std::uint32_t* out = view.row(y);
        for (int x = 0; x < view.width; ++x) {
            if (!in(x, y)) continue;
            // Lines of slope 1 every eight pixels, fixed to the view like a brush's pattern.
            bool painted = paint.hatch && (((originX + x) - (originY + y)) & 7) == 0;
            for (int k = 1; !painted && k <= margin; ++k)
                painted = !in(x - k, y) || !in(x + k, y) || !in(x, y - k) || !in(x, y + k);
            if (painted) out[x] = paint.colour;
        }
    }
}

}  // namespace geo
