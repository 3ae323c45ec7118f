// The repair section's measuring program (bench/repair.sh runs it beside gdal_fillnodata):
//   bench_repair punch IN OUT_HOLED SEED
//       punches disks of 2 to 25 cells radius into the data cells of IN until about 10 % of
//       them are gone, at least 30 cells from the border, and writes OUT_HOLED (GeoTIFF,
//       no data -99999)
//   bench_repair quality ORIGINAL HOLED PEER_FILLED
//       fills HOLED in memory with our fill and prints, for ours and the peer's, the RMSE
//       and the largest error on the punched cells, the punched cells left unfilled and
//       the cells without data in ORIGINAL beyond its outer edge that were filled
//   bench_repair sea IN OUT
//       writes IN with the cells at or above sea level as no data
//   bench_repair spikes GRID SEED [K]
//       injects spikes of 0.5 to 5 m (either sign) into 0.1 % of the data cells of GRID,
//       apart from each other, and prints how many the finder found (by size) and how many
//       clean cells it flagged, before and after the injection (threshold K, default 5)
//   bench_repair speed HOLED OUT
//       reads HOLED, fills it in memory and writes OUT (GeoTIFF); prints the seconds of
//       the fill alone, of one plain pass over the grid, and of smoothing the filled grid
//       at radius 5 (plain, then shoal-safe)
#include <gdal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "gridEdits.h"

namespace {

constexpr double kNoData = -99999;

struct Raster {
    int rows = 0, cols = 0;
    std::vector<float> z;  // NaN: no data
    double transform[6] = {0, 1, 0, 0, 0, -1};
    std::string projection;
};

Raster readRaster(const char* path) {
    GDALDatasetH ds = GDALOpen(path, GA_ReadOnly);
    if (!ds) {
        std::fprintf(stderr, "cannot open %s\n", path);
        std::exit(1);
    }
    Raster r;
    r.cols = GDALGetRasterXSize(ds);
    r.rows = GDALGetRasterYSize(ds);
    GDALGetGeoTransform(ds, r.transform);
    r.projection = GDALGetProjectionRef(ds);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    r.z.resize(static_cast<std::size_t>(r.rows) * r.cols);
    if (GDALRasterIO(band, GF_Read, 0, 0, r.cols, r.rows, r.z.data(), r.cols, r.rows, GDT_Float32, 0, 0) != CE_None)
        std::exit(1);
    int hasNoData = 0;
    const double noData = GDALGetRasterNoDataValue(band, &hasNoData);
    for (float& v : r.z)
        if ((hasNoData && (v == static_cast<float>(noData) || (std::isnan(noData) && std::isnan(v)))) ||
            std::fabs(v) > 1e30f)
            v = NAN;
    GDALClose(ds);
    return r;
}

void writeRaster(const Raster& r, const char* path) {
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    GDALDatasetH ds = GDALCreate(driver, path, r.cols, r.rows, 1, GDT_Float32, nullptr);
    GDALSetGeoTransform(ds, const_cast<double*>(r.transform));
    if (!r.projection.empty()) GDALSetProjection(ds, r.projection.c_str());
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    GDALSetRasterNoDataValue(band, kNoData);
    std::vector<float> out(r.z);
    for (float& v : out)
        if (std::isnan(v)) v = static_cast<float>(kNoData);
    if (GDALRasterIO(band, GF_Write, 0, 0, r.cols, r.rows, out.data(), r.cols, r.rows, GDT_Float32, 0, 0) != CE_None)
        std::exit(1);
    GDALClose(ds);
}

geo::EditableGrid toGrid(const Raster& r) {
    geo::EditableGrid g;
    g.matrix = geo::EditCellMatrix(r.rows, r.cols);
    for (std::size_t i = 0; i < r.z.size(); ++i) g.matrix.data()[i].base = r.z[i];
    return g;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int punch(const char* in, const char* out, unsigned seed) {
    Raster r = readRaster(in);
    std::size_t data = 0;
    for (float v : r.z) data += !std::isnan(v);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> radius(2, 25);
    std::size_t punched = 0;
    const std::size_t goal = data / 10;
    for (int attempt = 0; punched < goal && attempt < 10000000; ++attempt) {
        const int rad = radius(random);
        const int margin = 30 + rad;
        if (r.rows <= 2 * margin || r.cols <= 2 * margin) break;
        const int cr = std::uniform_int_distribution<int>(margin, r.rows - 1 - margin)(random);
        const int cc = std::uniform_int_distribution<int>(margin, r.cols - 1 - margin)(random);
        // Holes lie in the survey: the disk's centre on data, and apart from other holes.
        if (std::isnan(r.z[static_cast<std::size_t>(cr) * r.cols + cc])) continue;
        bool clear = true;
        for (int y = cr - rad - 2; y <= cr + rad + 2 && clear; ++y)
            for (int x = cc - rad - 2; x <= cc + rad + 2; ++x)
                if (std::isnan(r.z[static_cast<std::size_t>(y) * r.cols + x])) clear = false;
        if (!clear) continue;
        for (int y = cr - rad; y <= cr + rad; ++y)
            for (int x = cc - rad; x <= cc + rad; ++x)
                if ((y - cr) * (y - cr) + (x - cc) * (x - cc) <= rad * rad) {
                    r.z[static_cast<std::size_t>(y) * r.cols + x] = NAN;
                    ++punched;
                }
    }
    writeRaster(r, out);
    std::printf("%d x %d, %zu data cells, %zu punched (%.1f %%)\n", r.rows, r.cols, data, punched,
                100.0 * static_cast<double>(punched) / static_cast<double>(data));
    return 0;
}

struct Score {
    double rmse = 0, largest = 0;
    std::size_t unfilled = 0, extrapolated = 0;
};

// The cells without data that reach the border through cells without data: beyond the
// data's outer edge (enclosed ones, islands in a sea-floor grid, are holes).
std::vector<char> beyondEdge(const Raster& r) {
    std::vector<char> outside(r.z.size(), 0);
    std::vector<std::size_t> stack;
    auto push = [&](std::size_t i) {
        if (!outside[i] && std::isnan(r.z[i])) outside[i] = 1, stack.push_back(i);
    };
    for (int c = 0; c < r.cols; ++c) push(static_cast<std::size_t>(c)), push(static_cast<std::size_t>(r.rows - 1) * r.cols + c);
    for (int row = 0; row < r.rows; ++row) push(static_cast<std::size_t>(row) * r.cols), push(static_cast<std::size_t>(row) * r.cols + r.cols - 1);
    while (!stack.empty()) {
        const std::size_t i = stack.back();
        stack.pop_back();
        const std::size_t row = i / r.cols, c = i % r.cols;
        if (row > 0) push(i - r.cols);
        if (row + 1 < static_cast<std::size_t>(r.rows)) push(i + r.cols);
        if (c > 0) push(i - 1);
        if (c + 1 < static_cast<std::size_t>(r.cols)) push(i + 1);
    }
    return outside;
}

Score score(const Raster& original, const Raster& holed, const std::vector<float>& filled) {
    Score s;
    double sum = 0;
    std::size_t n = 0;
    const std::vector<char> outside = beyondEdge(original);
    for (std::size_t i = 0; i < original.z.size(); ++i) {
        if (std::isnan(original.z[i])) {
            s.extrapolated += outside[i] && !std::isnan(filled[i]);
            continue;
        }
        if (!std::isnan(holed.z[i])) continue;
        if (std::isnan(filled[i])) {
            ++s.unfilled;
            continue;
        }
        const double e = static_cast<double>(filled[i]) - original.z[i];
        sum += e * e;
        ++n;
        s.largest = std::max(s.largest, std::fabs(e));
    }
    s.rmse = n ? std::sqrt(sum / static_cast<double>(n)) : 0;
    return s;
}

std::vector<float> ourFill(const Raster& holed, double& fillSeconds) {
    geo::EditableGrid g = toGrid(holed);
    const auto start = std::chrono::steady_clock::now();
    geo::apply(geo::FillHoles{0, geo::wholeGridRegion(g.matrix)}, g);
    fillSeconds = seconds(start);
    std::vector<float> out(holed.z.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = g.matrix.data()[i].val();
    return out;
}

int quality(const char* originalPath, const char* holedPath, const char* peerPath) {
    const Raster original = readRaster(originalPath), holed = readRaster(holedPath), peer = readRaster(peerPath);
    double fillSeconds = 0;
    const Score ours = score(original, holed, ourFill(holed, fillSeconds));
    const Score theirs = score(original, holed, peer.z);
    std::printf("ours %.4f %.4f %zu %zu %.3f\n", ours.rmse, ours.largest, ours.unfilled, ours.extrapolated, fillSeconds);
    std::printf("peer %.4f %.4f %zu %zu\n", theirs.rmse, theirs.largest, theirs.unfilled, theirs.extrapolated);
    return 0;
}

int speed(const char* holedPath, const char* outPath) {
    Raster holed = readRaster(holedPath);
    // One plain pass: every cell read and written once, as the yardstick.
    geo::EditableGrid g = toGrid(holed);
    auto start = std::chrono::steady_clock::now();
    for (geo::EditCell& c : g.matrix.cells()) c.diff = c.diff + 1.0f;
    const double plain = seconds(start);
    double fillSeconds = 0;
    holed.z = ourFill(holed, fillSeconds);
    writeRaster(holed, outPath);
    // Smoothing at radius 5, plain and shoal-safe, over the whole filled grid.
    geo::EditableGrid filled = toGrid(holed);
    start = std::chrono::steady_clock::now();
    geo::apply(geo::Smooth{5, false, geo::wholeGridRegion(filled.matrix)}, filled);
    const double smooth = seconds(start);
    start = std::chrono::steady_clock::now();
    geo::apply(geo::Smooth{5, true, geo::wholeGridRegion(filled.matrix)}, filled);
    const double shoalSafe = seconds(start);
    // rx0 limiting to 0.2 and the spike scan, both over the whole grid.
    start = std::chrono::steady_clock::now();
    geo::apply(geo::LimitSlope{0.2, false, geo::wholeGridRegion(filled.matrix)}, filled);
    const double rx0 = seconds(start);
    start = std::chrono::steady_clock::now();
    const std::size_t suspects = geo::findSpikes(filled, geo::wholeGridRegion(filled.matrix), 5).size();
    const double scan = seconds(start);
    // A brush: one dab of radius 10 cells, and a stroke of 1,000 dabs across the grid
    // kept for undo, applied and undone.
    geo::BrushStroke dab{geo::BrushMode::raise, 10, 0.5, 0, {{2500.5, 2500.5}}};
    start = std::chrono::steady_clock::now();
    geo::apply(dab, filled);
    const double dabSeconds = seconds(start);
    geo::BrushStroke stroke{geo::BrushMode::smooth, 10, 0.5, 0, {}};
    for (int k = 0; k < 1000; ++k) stroke.path.emplace_back(100.5 + 2.5 * k, 1000.5 + 2.5 * k);
    const geo::EditUndo undo = geo::applyKeepingUndo(stroke, filled);
    start = std::chrono::steady_clock::now();
    geo::revert(stroke, undo, filled);
    const double undoSeconds = seconds(start);
    std::printf("%.3f %.4f %.3f %.3f %.3f %.3f %zu %.5f %.4f %zu\n", fillSeconds, plain, smooth, shoalSafe, rx0, scan,
                suspects, dabSeconds, undoSeconds, geo::brushDabs(stroke).size());
    return 0;
}

int spikes(const char* path, unsigned seed, double k) {
    const Raster r = readRaster(path);
    geo::EditableGrid g = toGrid(r);
    const geo::CellPolygon whole = geo::wholeGridRegion(g.matrix);
    const std::size_t before = geo::findSpikes(g, whole, k).size();
    std::size_t data = 0;
    for (float v : r.z) data += !std::isnan(v);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> size(0.5, 5.0);
    std::vector<char> spiked(r.z.size(), 0);
    std::vector<double> heights(r.z.size(), 0);
    const std::size_t goal = std::max<std::size_t>(data / 1000, 100);
    std::size_t injected = 0;
    for (int attempt = 0; injected < goal && attempt < 10000000; ++attempt) {
        const int row = std::uniform_int_distribution<int>(0, r.rows - 1)(random);
        const int col = std::uniform_int_distribution<int>(0, r.cols - 1)(random);
        const std::size_t i = static_cast<std::size_t>(row) * r.cols + col;
        if (std::isnan(r.z[i])) continue;
        bool apart = true;
        for (int y = std::max(0, row - 3); y <= std::min(r.rows - 1, row + 3) && apart; ++y)
            for (int x = std::max(0, col - 3); x <= std::min(r.cols - 1, col + 3); ++x)
                if (spiked[static_cast<std::size_t>(y) * r.cols + x]) apart = false;
        if (!apart) continue;
        const double h = size(random) * (random() % 2 ? 1 : -1);
        g.matrix.data()[i].base = static_cast<float>(r.z[i] + h);
        spiked[i] = 1, heights[i] = h;
        ++injected;
    }
    std::size_t found[3] = {0, 0, 0}, of[3] = {0, 0, 0}, falseFlags = 0;
    std::vector<char> flagged(r.z.size(), 0);
    for (const geo::Spike& s : geo::findSpikes(g, whole, k)) flagged[static_cast<std::size_t>(s.row) * r.cols + s.column] = 1;
    for (std::size_t i = 0; i < r.z.size(); ++i) {
        if (spiked[i]) {
            const double h = std::fabs(heights[i]);
            const int band = h < 1 ? 0 : h < 2 ? 1 : 2;
            ++of[band];
            found[band] += flagged[i];
        } else if (flagged[i]) {
            ++falseFlags;
        }
    }
    std::printf("%zu %zu %zu %zu %zu %zu %zu %zu %zu %zu\n", data, injected, of[0], found[0], of[1], found[1], of[2],
                found[2], falseFlags, before);
    return 0;
}

// The sea floor alone: cells at or above sea level become no data, so that the grid has a
// survey's outer edge.
int seaOnly(const char* in, const char* out) {
    Raster r = readRaster(in);
    for (float& v : r.z)
        if (!(v < 0)) v = NAN;
    writeRaster(r, out);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    GDALAllRegister();
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "punch" && argc == 5) return punch(argv[2], argv[3], static_cast<unsigned>(std::atoi(argv[4])));
    if (mode == "quality" && argc == 5) return quality(argv[2], argv[3], argv[4]);
    if (mode == "speed" && argc == 4) return speed(argv[2], argv[3]);
    if (mode == "spikes" && (argc == 4 || argc == 5))
        return spikes(argv[2], static_cast<unsigned>(std::atoi(argv[3])), argc == 5 ? std::atof(argv[4]) : 5.0);
    if (mode == "sea" && argc == 4) return seaOnly(argv[2], argv[3]);
    std::fprintf(stderr, "usage: bench_repair punch IN OUT SEED | quality ORIGINAL HOLED PEER | speed HOLED OUT\n");
    return 2;
}
