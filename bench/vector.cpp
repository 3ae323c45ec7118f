// Vector import benchmark helper (bench/vector.sh):
//   bench_vector cloud OUT.csv N SEED    scattered points "x,y,z" over a synthetic seabed
//   bench_vector contours BASE           contour lines of the same seabed as a shapefile
//   bench_vector triangulate N           time the triangulation of N whole-number points (best
//                                        of three: elapsed and CPU seconds)
//   bench_vector steps FILE.xyz TARGET    the grid command's steps on an xyz file, timed one by one
//   bench_vector truth OURS.asc PEER.asc [corners]  RMS of each grid against the seabed at its
//                                        cells' centres (ours at its corners: earlier versions)
#include <shapefil.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dataSet.h"
#include "editableGrid.h"
#include "gridExport.h"
#include "rasterLoader.h"
#include "messages.h"
#include "progress.h"
#include "textReader.h"
#include "triangulation.h"
#include "vectorImport.h"

namespace {

// A shelf falling to a slope, a seamount, a sinuous canyon and sand waves, in metres
// (heights, negative below the water) over 40 km x 30 km of UTM metres.
constexpr double kX0 = 500000, kY0 = 6200000, kW = 40000, kH = 30000;

double seabed(double x, double y) {
    const double u = (x - kX0) + 0.3 * (y - kY0);
    double h = -40 - 0.002 * u - 1500 * (1 + std::tanh((u - 26000) / 4000)) / 2;
    const double mx = x - (kX0 + 15000), my = y - (kY0 + 17000);
    h += 900 * std::exp(-(mx * mx + my * my) / (2 * 3000.0 * 3000.0));
    const double canyon = (y - kY0) - (12000 + 2500 * std::sin((x - kX0) / 5000));
    h -= 250 * std::exp(-canyon * canyon / (2 * 600.0 * 600.0)) * (1 + std::tanh((u - 15000) / 5000)) / 2;
    h += 15 * std::sin((x - kX0) / 700) * std::cos((y - kY0) / 1100);
    return h;
}

int cloud(const char* path, long n, unsigned seed) {
    std::FILE* f = std::fopen(path, "w");
    if (!f) return 1;
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> ux(kX0, kX0 + kW), uy(kY0, kY0 + kH);
    std::fputs("x,y,z\n", f);
    // Lines as "%.2f,%.2f,%.2f" would write them, a buffer at a time: tens of millions
    // of lines through printf take minutes.
    std::vector<char> buffer(std::size_t{1} << 20);
    std::size_t used = 0;
    for (long i = 0; i < n; ++i) {
        const double x = ux(rng), y = uy(rng);
        const double values[3] = {x, y, seabed(x, y)};
        if (buffer.size() - used < 128) {
            std::fwrite(buffer.data(), 1, used, f);
            used = 0;
        }
        for (int k = 0; k < 3; ++k) {
            char* at = buffer.data() + used;
            used +=
                static_cast<std::size_t>(std::to_chars(at, at + 40, values[k], std::chars_format::fixed, 2).ptr - at);
            buffer[used++] = k < 2 ? ',' : '\n';
        }
    }
    std::fwrite(buffer.data(), 1, used, f);
    return std::fclose(f) == 0 ? 0 : 1;
}

// Marching squares on a fine grid, segments chained into lines through the grid edges
// they cross; one shape per line with its level in the field ELEV.
int contours(const std::string& base) {
    const int nx = 400, ny = 300;
    const double dx = kW / (nx - 1), dy = kH / (ny - 1);
    std::vector<double> v(static_cast<std::size_t>(nx) * ny);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) v[static_cast<std::size_t>(j) * nx + i] = seabed(kX0 + i * dx, kY0 + j * dy);
    auto at = [&](int i, int j) { return v[static_cast<std::size_t>(j) * nx + i]; };

    SHPHandle shp = SHPCreate((base + ".shp").c_str(), SHPT_ARC);
    DBFHandle dbf = DBFCreate((base + ".dbf").c_str());
    if (!shp || !dbf) return 1;
    DBFAddField(dbf, "ELEV", FTDouble, 12, 2);
    int shapes = 0;
    for (double level = -1900; level <= 900; level += 50) {
        // Edge keys: horizontal edge (i,j)-(i+1,j) is 2*(j*nx+i), vertical (i,j)-(i,j+1) is 2*(j*nx+i)+1.
        struct Seg {
            long a, b;
        };
        std::vector<Seg> segs;
        std::unordered_map<long, std::vector<int>> byKey;
        auto cross = [&](long key) {
            const long cell = key / 2;
            const int i = static_cast<int>(cell % nx), j = static_cast<int>(cell / nx);
            const bool horizontal = key % 2 == 0;
            const double a = at(i, j), b = horizontal ? at(i + 1, j) : at(i, j + 1);
            const double t = (level - a) / (b - a);
            return horizontal ? std::pair{kX0 + (i + t) * dx, kY0 + j * dy} : std::pair{kX0 + i * dx, kY0 + (j + t) * dy};
        };
        for (int j = 0; j + 1 < ny; ++j)
            for (int i = 0; i + 1 < nx; ++i) {
                const long e[4] = {2L * (j * nx + i), 2L * (j * nx + i + 1) + 1, 2L * ((j + 1) * nx + i), 2L * (j * nx + i) + 1};
                const double c[4][2] = {{at(i, j), at(i + 1, j)}, {at(i + 1, j), at(i + 1, j + 1)},
                                        {at(i, j + 1), at(i + 1, j + 1)}, {at(i, j), at(i, j + 1)}};
                long hit[4];
                int n = 0;
                for (int k = 0; k < 4; ++k)
                    if ((c[k][0] < level) != (c[k][1] < level)) hit[n++] = e[k];
                for (int k = 0; k + 1 < n; k += 2) {
                    byKey[hit[k]].push_back(static_cast<int>(segs.size()));
                    byKey[hit[k + 1]].push_back(static_cast<int>(segs.size()));
                    segs.push_back({hit[k], hit[k + 1]});
                }
            }
        std::vector<char> used(segs.size());
        for (std::size_t s = 0; s < segs.size(); ++s) {
            if (used[s]) continue;
            used[s] = 1;
            std::vector<long> keys = {segs[s].a, segs[s].b};
            for (int dir = 0; dir < 2; ++dir) {
                for (;;) {
                    const long end = keys.back();
                    int next = -1;
                    for (int cand : byKey[end])
                        if (!used[static_cast<std::size_t>(cand)]) next = cand;
                    if (next < 0) break;
                    used[static_cast<std::size_t>(next)] = 1;
                    keys.push_back(segs[static_cast<std::size_t>(next)].a == end ? segs[static_cast<std::size_t>(next)].b
                                                                                 : segs[static_cast<std::size_t>(next)].a);
                }
                std::reverse(keys.begin(), keys.end());
            }
            std::vector<double> xs, ys;
            for (long k : keys) {
                const auto [x, y] = cross(k);
                xs.push_back(x);
                ys.push_back(y);
            }
            SHPObject* o = SHPCreateSimpleObject(SHPT_ARC, static_cast<int>(xs.size()), xs.data(), ys.data(), nullptr);
            const int id = SHPWriteObject(shp, -1, o);
            SHPDestroyObject(o);
            DBFWriteDoubleAttribute(dbf, id, 0, level);
            ++shapes;
        }
    }
    SHPClose(shp);
    DBFClose(dbf);
    std::printf("%d contour lines\n", shapes);
    return 0;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Distinct whole-number points added in (x, y) order, as the import's merged cloud comes:
// the nodes of a working grid of 4:3 shape, 77 % of them taken (the share of a 3000-wide
// grid that 10 M scattered soundings hit), so the grid of n = 6 M is about 3200 wide.
int triangulate(long n) {
    const long width = std::lround(std::sqrt(static_cast<double>(n) / (0.75 * 0.773)));
    const long height = width * 3 / 4;
    std::vector<char> taken(static_cast<std::size_t>(width) * height);
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<long> u(0, width * height - 1);
    for (long placed = 0; placed < n;) {
        const long c = u(rng);
        if (!taken[static_cast<std::size_t>(c)]) {
            taken[static_cast<std::size_t>(c)] = 1;
            ++placed;
        }
    }
    // Elapsed (the sort and the listing of the triangles share two threads) and CPU time.
    std::vector<double> elapsed, cpu;
    int triangles = 0;
    for (int rep = 0; rep < 3; ++rep) {
        geo::Triangulation d;
        d.reserve(static_cast<std::int32_t>(n));
        for (long c = 0; c < width * height; ++c)
            if (taken[static_cast<std::size_t>(c)])
                d.addPoint(static_cast<double>(c / height), static_cast<double>(c % height),
                           static_cast<double>(c % 97));
        const double t0 = wallSeconds(), c0 = cpuSeconds();
        d.mesh();
        elapsed.push_back(wallSeconds() - t0);
        cpu.push_back(cpuSeconds() - c0);
        triangles = d.nTriangles();
    }
    std::sort(elapsed.begin(), elapsed.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("%ld %d %.3f %.3f\n", n, triangles, elapsed[0], cpu[0]);
    return 0;
}

// Elapsed time of each step of an import, a step being a progress text without its counts
// (a report without text stays in the step before). The meshing step's total is the
// triangulator's nPoints.
class StepClock : public geo::Progress {
public:
    void report(std::int64_t done, std::int64_t total, std::string_view text) override {
        (void)done;
        if (text.empty()) return;
        std::string step(text);
        const auto digit = step.find_first_of("0123456789");
        if (digit != std::string::npos) step.erase(digit);
        while (!step.empty() && (step.back() == ' ' || step.back() == ':')) step.pop_back();
        if (step == "Delaunay triangulation pass") step = geo::kStepTriangulation;
        if (step == geo::kStepMeshing) meshTotal = total;
        mark(step);
    }
    void mark(const std::string& step) {
        if (step == current_) return;
        const double now = wallSeconds();
        if (!current_.empty()) std::printf("  %-28s %7.2f s\n", current_.c_str(), now - since_);
        current_ = step;
        since_ = now;
    }
    std::int64_t meshTotal = 0;

private:
    std::string current_;
    double since_ = 0;
};

// The grid command's steps (cli/vectorCommand.cpp) on an xyz file with one header line.
int steps(const char* path, int target) {
    const double t0 = wallSeconds();
    StepClock clock;
    geo::CollectedMessages messages;
    const geo::NumberFormat format;
    geo::ImportRaster raster = geo::rasteriseXyzFile(path, target, 1, true, format, clock, messages);
    clock.mark("Finishing import");
    geo::DataSet data;
    geo::ImportLocation location;
    geo::ImportedGrid imported = geo::finishImport(raster, target, location, format, {}, messages);
    raster.heights.clear();
    geo::takeOverImport(imported, data.grid.matrix, data.header, messages);
    clock.mark("Writing the grid");
    const std::string out = std::string(path) + ".asc";
    geo::saveSelection(out, geo::wholeGridRange(data.grid.matrix), false, data.grid, data.header, format,
                       geo::noProgress());
    clock.mark("done");
    std::printf("  %-28s %7.2f s (%lld nodes triangulated)\n", "all", wallSeconds() - t0,
                static_cast<long long>(clock.meshTotal - 1));
    return 0;
}

// How far two grids of the same cells lie from the seabed they were made from, at the
// centre the header gives each cell, over the cells both fill: ours holds depths, the
// peer's heights. Prints the RMS of each and the cells compared. The grid's outer ring of
// cells is left out: there the nodes lie on the data's outline, where gdal_grid's linear
// interpolation gives values metres off (tens of metres on a 1 M-point cloud's southern row)
// and our half-open rule fills fewer nodes. oursAtCorners: our values
// stand at the corners the header counts from (how grids of earlier versions placed their
// nodes), the peer's at its cells' centres.
int truth(const char* oursPath, const char* peerPath, bool oursAtCorners) {
    geo::DataSet grids[2];
    geo::CollectedMessages messages;
    const char* paths[2] = {oursPath, peerPath};
    for (int k = 0; k < 2; ++k) {
        geo::TextReader text(paths[k]);
        geo::loadRasterText(text, geo::RasterLoadOptions{}, grids[k], geo::noProgress(), geo::noProgress(), messages);
    }
    const geo::EditCellMatrix &ours = grids[0].grid.matrix, &peer = grids[1].grid.matrix;
    if (ours.rows() != peer.rows() || ours.cols() != peer.cols()) return 1;
    double ss[2] = {0, 0};
    long n = 0;
    for (int r = 1; r + 1 < ours.rows(); ++r)
        for (int c = 1; c + 1 < ours.cols(); ++c) {
            const double o = -static_cast<double>(ours(r, c).val()), g = peer(r, c).val();
            if (std::isnan(o) || std::isnan(g)) continue;
            for (int k = 0; k < 2; ++k) {
                const geo::RasterHeader& h = grids[k].header;
                const double at = k == 0 && oursAtCorners ? 0.0 : 0.5;
                const double x = h.easting + (c + at) * h.dx, y = h.northing + (ours.rows() - 1 - r + at) * h.dy;
                const double d = (k == 0 ? o : g) - seabed(x, y);
                ss[k] += d * d;
            }
            ++n;
        }
    if (n == 0) return 1;
    std::printf("%.3f %.3f %ld\n", std::sqrt(ss[0] / n), std::sqrt(ss[1] / n), n);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "cloud" && argc == 5) return cloud(argv[2], std::atol(argv[3]), static_cast<unsigned>(std::atoi(argv[4])));
    if (what == "contours" && argc == 3) return contours(argv[2]);
    if (what == "triangulate" && argc == 3) return triangulate(std::atol(argv[2]));
    if (what == "steps" && argc == 4) return steps(argv[2], std::atoi(argv[3]));
    if (what == "truth" && (argc == 4 || argc == 5))
        return truth(argv[2], argv[3], argc == 5 && std::string_view(argv[4]) == "corners");
    std::fprintf(stderr,
                 "usage: bench_vector cloud OUT.csv N SEED | contours BASE | triangulate N | steps FILE TARGET | "
                 "truth OURS.asc PEER.asc [corners]\n");
    return 2;
}
