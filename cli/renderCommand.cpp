#include "renderCommand.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include "atomicFileWriter.h"
#include "depthImage.h"
#include "filePaths.h"
#include "labelFont.h"
#include "numberText.h"
#include "pngWriter.h"

namespace cli {

namespace {

// The editor's scale panel: the scale at (6, 10) in it, 501 x 40, labels 10 below it.
constexpr int kScaleLeft = 6;
constexpr int kScaleTop = 10;
constexpr int kScaleWidth = 501;
constexpr int kScaleHeight = 40;
constexpr int kLabelGap = 10;
constexpr int kLabelTop = kScaleTop + kScaleHeight + kLabelGap;
constexpr int kPanelHeight = kLabelTop + labelFont::kHeight + 10;

// A background-filled picture part drawn into before it is written out.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    Canvas(int w, int h)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), kRenderBackground) {}
    void set(int x, int y, std::uint32_t colour) {
        if (x >= 0 && x < width && y >= 0 && y < height) pixels[static_cast<std::size_t>(y) * width + x] = colour;
    }
    const std::uint32_t* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * width; }
};

void drawText(Canvas& canvas, int left, int top, const std::string& text) {
    using namespace labelFont;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const Glyph& g = glyphOf(text[k]);
        const int x0 = left + static_cast<int>(k) * kAdvance;
        for (int gy = 0; gy < kGlyphHeight; ++gy)
            for (int gx = 0; gx < kGlyphWidth; ++gx) {
                if (!(g.rows[gy] & (1u << (kGlyphWidth - 1 - gx)))) continue;
                for (int dy = 0; dy < kPixelSize; ++dy)
                    for (int dx = 0; dx < kPixelSize; ++dx)
                        canvas.set(x0 + gx * kPixelSize + dx, top + gy * kPixelSize + dy, kRenderText);
            }
    }
}

// The scale panel for the picture's value range, at least `minWidth` wide.
Canvas scalePanel(const geo::ColourScheme& scheme, const geo::ValueSpan& span, int minWidth, geo::NumberFormat format) {
    const geo::DepthScale scale = geo::renderDepthScale(scheme, span, kScaleWidth, kScaleHeight, format);
    int width = kScaleLeft + kScaleWidth + kScaleLeft;
    for (const geo::ScaleLabel& l : scale.labels)
        width = std::max(width, kScaleLeft + l.x + labelFont::textWidth(l.text) + kScaleLeft);
    Canvas panel(std::max(width, minWidth), kPanelHeight);
    for (int y = 0; y < scale.height; ++y)
        for (int x = 0; x < scale.width; ++x) {
            const std::uint32_t p = scale.at(x, y);
            // The scale's undrawn pixels are transparent: the panel shows through.
            if (p & geo::opaquePixel) panel.set(kScaleLeft + x, kScaleTop + y, p & 0xFFFFFFu);
        }
    for (const geo::ScaleLabel& l : scale.labels) drawText(panel, kScaleLeft + l.x, kLabelTop, l.text);
    return panel;
}

}  // namespace

std::string worldFileText(const geo::RasterHeader& h, int rows) {
    const geo::NumberFormat point;
    auto line = [&](double v) { return geo::floatToText(v, point) + "\r\n"; };
    return line(h.dx) + line(0) + line(0) + line(-h.dy) + line(h.easting + h.dx / 2) +
           line(h.northing + rows * h.dy - h.dy / 2);
}

int runRender(const RenderOptions& o) {
    std::filesystem::path pgw = geo::toPath(o.out);
    pgw.replace_extension(".pgw");
    requireOutputsApart({{"FILE", o.raster.file}},
                        {{"OUT", o.out}, {"the world file", geo::isStandardStream(o.out) ? "" : geo::fromPath(pgw)}});
    LoadedRaster d;
    WarningPrinter warnings(o.raster.common.quiet);
    loadRaster(o.raster, d, warnings);
    geo::EditCellMatrix& grid = d.data.grid.matrix;
    const bool worldFile = d.data.header.isEsri && !geo::isStandardStream(o.out) && pgw != geo::toPath(o.out);
    const std::string world = worldFile ? worldFileText(d.data.header, grid.rows()) : std::string();

    geo::PixelImage picture;
    geo::ValueSpan span;
    const geo::RenderResult result =
        geo::renderDepthImage(grid, o.colours, geo::allocateInto(picture), geo::noProgress(), 0, {}, &span);
    // The editor leaves its picture as it was here; a file needs something to show.
    if (result.outcome != geo::RenderOutcome::drawn)
        throw CommandError("The grid has no cells with data, nothing was written");
    grid = geo::EditCellMatrix();  // the picture holds all that is written: free the grid first

    const Canvas panel = o.scale ? scalePanel(o.colours, span, picture.width, o.raster.common.numbers) : Canvas(0, 0);
    const int width = std::max(picture.width, panel.width);
    const int height = picture.height + panel.height;

    geo::AtomicFileWriter file(o.out);
    PngWriter png(file, width, height);
    TerminalProgress writing("Writing", o.raster.common.quiet);
    // Rows of a picture narrower than the panel are filled out with background.
    std::vector<std::uint32_t> wide(width > picture.width ? static_cast<std::size_t>(width) : 0, kRenderBackground);
    for (int y = 0; y < picture.height; ++y) {
        const std::uint32_t* row = picture.pixels.data() + static_cast<std::size_t>(y) * picture.width;
        if (!wide.empty()) {
            std::copy(row, row + picture.width, wide.begin());
            row = wide.data();
        }
        png.writeRow(row);
        if (y % 256 == 0) writing.report(y, height);
    }
    for (int y = 0; y < panel.height; ++y) png.writeRow(panel.row(y));
    png.finish();
    // Both files or neither: the world file is written out before the picture takes its
    // place, and put beside it after.
    std::optional<geo::AtomicFileWriter> worldOut;
    if (worldFile) {
        worldOut.emplace(geo::fromPath(pgw));
        worldOut->write(world);
        worldOut->writeOut();
    }
    file.commit();
    if (worldOut) worldOut->commit();
    return 0;
}

}  // namespace cli
