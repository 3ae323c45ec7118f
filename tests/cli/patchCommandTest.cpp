// depthforge-cli patch, run as the real program on a real grid: a piece of it cut out,
// deepened by a known offset and warped into another coordinate system and resolution
// through GDAL's own API, then patched back and compared with the truth and with GDAL's
// warp of the same survey onto the same cells; overlapping surveys by priority with their
// source map; feathered edges against the quality bound; the log replayed by apply.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <gdal.h>
#include <gdal_utils.h>

#include "cliFixture.h"

using clitest::CliRun;
using clitest::readAll;

namespace {

const std::string kGridData = std::string(DF_TEST_DATA_DIR) + "/grid/";
constexpr int kRows = 91, kColumns = 120;  // the Salish Sea grid, depths positive down

// A grid's values row by row (north first), NaN for no data.
std::vector<double> valuesOf(const std::string& path) {
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    if (!ds) return {};
    const int w = GDALGetRasterXSize(ds), h = GDALGetRasterYSize(ds);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    std::vector<double> v(static_cast<std::size_t>(w) * h);
    if (GDALRasterIO(band, GF_Read, 0, 0, w, h, v.data(), w, h, GDT_Float64, 0, 0) != CE_None) v.clear();
    int hasNoData = 0;
    const double noData = GDALGetRasterNoDataValue(band, &hasNoData);
    for (double& x : v)
        if (hasNoData && x == noData) x = NAN;
    GDALClose(ds);
    return v;
}

// gdal_translate / gdalwarp through the library, arguments as on their command lines.
bool translate(const std::string& from, const std::string& to, std::vector<std::string> args) {
    GDALAllRegister();
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    GDALTranslateOptions* options = GDALTranslateOptionsNew(argv.data(), nullptr);
    GDALDatasetH in = GDALOpen(from.c_str(), GA_ReadOnly);
    GDALDatasetH out = in ? GDALTranslate(to.c_str(), in, options, nullptr) : nullptr;
    GDALTranslateOptionsFree(options);
    if (out) GDALClose(out);
    if (in) GDALClose(in);
    return out != nullptr;
}
bool warp(const std::string& from, const std::string& to, std::vector<std::string> args) {
    GDALAllRegister();
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    GDALWarpAppOptions* options = GDALWarpAppOptionsNew(argv.data(), nullptr);
    GDALDatasetH in = GDALOpen(from.c_str(), GA_ReadOnly);
    GDALDatasetH out = in ? GDALWarp(to.c_str(), nullptr, 1, &in, options, nullptr) : nullptr;
    GDALWarpAppOptionsFree(options);
    if (out) GDALClose(out);
    if (in) GDALClose(in);
    return out != nullptr;
}

class PatchCommand : public clitest::CliFixture {
protected:
    std::string base;
    void SetUp() override {
        CliFixture::SetUp();
        base = write("base.asc", readAll(kGridData + "salish_topobathy_dxdy.asc"));
        write("base.prj", "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
                          "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]");
    }
    // Columns c0..c1 and rows r0..r1 of the base, offset metres deeper, as a GeoTIFF in the
    // base's own system; then, where srs is given, warped into it with cells of `resolution`.
    std::string survey(const std::string& name, int c0, int c1, int r0, int r1, double offset,
                       const std::string& srs = "", const std::string& resolution = "") {
        const std::string cut = file(name + "-cut.tif");
        EXPECT_TRUE(translate(base, cut,
                              {"-srcwin", std::to_string(c0), std::to_string(r0), std::to_string(c1 - c0 + 1),
                               std::to_string(r1 - r0 + 1), "-a_srs", "EPSG:4326", "-ot", "Float32",
                               "-scale", "0", "1", std::to_string(offset), std::to_string(1 + offset),
                               "-a_nodata", "-9999"}));
        if (srs.empty()) return cut;
        const std::string warped = file(name);
        EXPECT_TRUE(warp(cut, warped, {"-t_srs", srs, "-tr", resolution, resolution, "-r", "bilinear",
                                       "-dstnodata", "-9999", "-et", "0"}));
        return warped;
    }
    CliRun patch(const std::string& args) { return run("patch --depth-positive --decimals exact " + args); }
};

// The survey in UTM metres with finer cells, patched back unblended by nearest neighbour:
// its cells equal GDAL's own warp of it onto the grid's cells (nearest, so that the two
// warps' kernels cannot differ), they lie the offset from the truth (within what two
// resamplings of real relief leave), and every other cell is the truth.
TEST_F(PatchCommand, SurveyInAnotherSystemComesBackOntoTheTruth) {
    const std::string s = survey("utm.tif", 40, 79, 30, 59, 2.0, "EPSG:32610", "1500");
    // GDAL's warp of the same survey onto the base's cells, the same way.
    const std::string reference = file("reference.tif");
    ASSERT_TRUE(warp(s, reference, {"-t_srs", "EPSG:4326", "-te", "-125.999973713851", "48.005436579386",
                                    std::to_string(-125.999973713851 + kColumns * 0.033333658170),
                                    std::to_string(48.005436579386 + kRows * 0.021864573161), "-ts",
                                    std::to_string(kColumns), std::to_string(kRows), "-r", "near", "-et", "0",
                                    "-dstnodata", "nan", "-ot", "Float32"}));
    const CliRun r = patch(base + " " + s + " " + file("out.asc") + " --resampling nearest");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<double> truth = valuesOf(base), out = valuesOf(file("out.asc")), ref = valuesOf(reference);
    ASSERT_EQ(out.size(), truth.size());
    std::vector<double> offsets;
    int laid = 0;
    for (std::size_t i = 0; i < truth.size(); ++i) {
        if (std::isnan(ref[i])) {
            if (std::isnan(truth[i]))
                EXPECT_TRUE(std::isnan(out[i])) << i;
            else
                EXPECT_EQ(out[i], truth[i]) << i;
            continue;
        }
        ++laid;
        EXPECT_NEAR(out[i], ref[i], 1e-3) << i;
        offsets.push_back(out[i] - truth[i]);
    }
    EXPECT_GT(laid, 1000);
    std::sort(offsets.begin(), offsets.end());
    EXPECT_NEAR(offsets[offsets.size() / 2], 2.0, 0.05);  // the median cell: the offset
    EXPECT_NE(r.out.find(std::to_string(laid) + " cells laid"), std::string::npos) << r.out;
}

// Three overlapping surveys (1, 2 and 3 m deeper) with priorities 2, 3, 1: where they
// overlap the higher wins, none lower over a higher; the source map and the report say
// which cells each gave.
TEST_F(PatchCommand, OverlappingSurveysByPriorityWithTheirSourceMap) {
    const std::string a = survey("a.tif", 10, 59, 10, 49, 1.0), b = survey("b.tif", 40, 89, 20, 69, 2.0),
                      c = survey("c.tif", 30, 69, 40, 80, 3.0);
    const CliRun r = patch(base + " " + a + " " + b + " " + c + " " + file("out.asc") +
                           " --priority 2,3,1 --source-map " + file("sources.asc") + " --json");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<double> truth = valuesOf(base), out = valuesOf(file("out.asc")),
                              sources = valuesOf(file("sources.asc"));
    const double offsets[4] = {0, 1, 2, 3};
    int counts[4] = {};
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kColumns; ++col) {
            const std::size_t i = static_cast<std::size_t>(row) * kColumns + col;
            if (std::isnan(truth[i])) continue;
            const bool inA = col >= 10 && col <= 59 && row >= 10 && row <= 49;
            const bool inB = col >= 40 && col <= 89 && row >= 20 && row <= 69;
            const bool inC = col >= 30 && col <= 69 && row >= 40 && row <= 80;
            const int expected = inB ? 2 : inA ? 1 : inC ? 3 : 0;
            EXPECT_EQ(sources[i], expected) << col << "," << row;
            EXPECT_NEAR(out[i] - truth[i], offsets[expected], 1e-4) << col << "," << row;
            ++counts[expected];
        }
    const nlohmann::json report = nlohmann::json::parse(r.out);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(report["surveys"][k - 1]["cells_laid"], counts[k]) << k;

    // The map as the GeoTIFF's second band: info reports its counts by the sources' names.
    ASSERT_EQ(patch(base + " " + a + " " + b + " " + c + " " + file("out.tif") + " --priority 2,3,1 --source-map band")
                  .code,
              0);
    const CliRun info = run("info --json " + file("out.tif"));
    ASSERT_EQ(info.code, 0) << info.err;
    const nlohmann::json listed = nlohmann::json::parse(info.out)["patch_sources"];
    ASSERT_EQ(listed.size(), 4u) << info.out;
    const char* const names[] = {"base.asc", "a.tif-cut.tif", "b.tif-cut.tif", "c.tif-cut.tif"};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(listed[k]["name"], names[k]);
        EXPECT_EQ(listed[k]["cells"], counts[k]) << k;
    }
    // A text grid has no second band: refused, nothing written.
    EXPECT_EQ(patch(base + " " + a + " " + file("out2.asc") + " --source-map band").code, 1);
    EXPECT_FALSE(std::filesystem::exists(file("out2.asc")));
}

// Feathered over 20 cells, a survey 1 m deeper: its own cells untouched, and across its
// edge the step added to the truth's own is at most max(0.1 m, 1 % of the depth); the
// report's step before is the offset's, after it the taper's. Remove-restore the same.
TEST_F(PatchCommand, BlendedEdgesStayWithinTheQualityBound) {
    const std::string s = survey("s.tif", 45, 74, 35, 54, 1.0);
    for (const char* blend : {"feather", "remove-restore"}) {
        const CliRun r = patch(base + " " + s + " " + file("out.asc") + " --json --blend " + blend + " --blend-width 20");
        ASSERT_EQ(r.code, 0) << r.err;
        const std::vector<double> truth = valuesOf(base), out = valuesOf(file("out.asc"));
        double worst = 0;
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col + 1 < kColumns; ++col)
                for (const auto& [dc, dr] : {std::pair{1, 0}, std::pair{0, 1}}) {
                    if (row + dr >= kRows) continue;
                    const std::size_t i = static_cast<std::size_t>(row) * kColumns + col;
                    const std::size_t j = static_cast<std::size_t>(row + dr) * kColumns + col + dc;
                    const bool inside = col >= 45 && col <= 74 && row >= 35 && row <= 54;
                    if (inside) {
                        EXPECT_NEAR(out[i] - truth[i], 1.0, 1e-4) << blend << " " << col << "," << row;
                    }
                    if (std::isnan(truth[i]) || std::isnan(truth[j])) continue;
                    const double added = std::fabs((out[j] - out[i]) - (truth[j] - truth[i]));
                    const double bound = std::max(0.1, 0.01 * std::max(std::fabs(truth[i]), std::fabs(truth[j])));
                    worst = std::max(worst, added / bound);
                }
        EXPECT_LE(worst, 1.0) << blend;
        const nlohmann::json report = nlohmann::json::parse(r.out)["surveys"][0];
        EXPECT_GT(report["cells_blended"].get<int>(), 0) << blend;
        EXPECT_GT(report["largest_edge_step_before"].get<double>(), report["largest_edge_step_after"].get<double>())
            << blend;
    }
}

// The log of a patch replays with apply given the survey file, to the same bytes; without
// it, or given another file, apply refuses by the survey's name and writes nothing.
TEST_F(PatchCommand, LogReplaysWithTheSurveyGivenAndRefusesWithout) {
    const std::string s = survey("utm.tif", 40, 79, 30, 59, 2.0, "EPSG:32610", "1500");
    const std::string other = survey("other.tif", 40, 79, 30, 59, 2.5, "EPSG:32610", "1500");
    ASSERT_EQ(patch(base + " " + s + " " + file("out.asc") + " --blend feather --blend-width 4 --log-out " +
                    file("log.json")).code,
              0);
    const CliRun replay =
        run("apply --decimals exact " + base + " " + file("log.json") + " " + file("again.asc") + " --survey " + other +
            " --survey " + s);
    ASSERT_EQ(replay.code, 0) << replay.err;
    EXPECT_EQ(readAll(file("again.asc")), readAll(file("out.asc")));

    for (const std::string& given : {std::string(), " --survey " + other}) {
        const CliRun refused = run("apply " + base + " " + file("log.json") + " " + file("refused.asc") + given);
        EXPECT_EQ(refused.code, 1);
        EXPECT_NE(refused.err.find("\"utm.tif\""), std::string::npos) << refused.err;
        EXPECT_FALSE(std::filesystem::exists(file("refused.asc")));
    }
}

// What the command line gets wrong is refused as a usage error before anything is read.
TEST_F(PatchCommand, WrongCommandLinesAreUsageErrors) {
    const std::string s = survey("s.tif", 45, 74, 35, 54, 1.0);
    const std::string files = base + " " + s + " " + file("out.asc");
    struct Case {
        std::string args, message;
    };
    const Case cases[] = {
        {base + " " + file("out.asc"), "BASE SURVEY... OUT"},
        {files + " --priority 1,2", "--priority gives 2 priorities for 1 surveys"},
        {files + " --blend feather", "needs --blend-width"},
        {files + " --blend-width 3", "--blend-width needs --blend"},
        {files + " --resampling spline", "--resampling takes nearest"},
        {files + " --depth-limits 30:10", "--depth-limits: the shallow limit"},
    };
    for (const Case& k : cases) {
        const CliRun r = patch(k.args);
        EXPECT_EQ(r.code, 2) << k.args;
        EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(file("out.asc")));
    }
}

}  // namespace
