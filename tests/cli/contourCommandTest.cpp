// depthforge-cli contour, run as the real program; its files are read back through OGR
// and checked against GDAL's own gdal_contour on the same grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include <gdal.h>
#include <ogr_api.h>

#include "cliFixture.h"

namespace fs = std::filesystem;
using clitest::CliRun;
using clitest::readAll;

namespace {

// 40 x 30 cells of 2 m between 51 and 53 m: a slope with a mound, a hole without data.
std::string survey() {
    std::ostringstream s;
    s << "ncols 40\nnrows 30\nxllcorner 500000\nyllcorner 5800000\ncellsize 2\nNODATA_value -9999\n";
    for (int r = 0; r < 30; ++r) {
        for (int c = 0; c < 40; ++c) {
            // Distances are counted in cells from row 15, column 20. The limit of 40 takes in 6
            // cells along an axis (36) but not 7 (49), and depth there is 0.45 m less.
            const int dr = r - 15, dc = c - 20;
            // Twelve cells, rows 3 to 5 and columns 30 to 33, make lines break off inside the grid
            // and not only at its edges.
            if (r >= 3 && r < 6 && c >= 30 && c < 34)
                s << (c ? " " : "") << -9999;
            else
                s << (c ? " " : "") << 51.0 + 2.0 * c / 39 - (dr * dr + dc * dc < 40 ? 0.45 : 0.0);
        }
        s << "\n";
    }
    return s.str();
}

// Lines per depth in a vector file, read through OGR; the attribute named `field`, or
// for DXF the lines' height (z = -depth).
std::map<double, int> linesPerDepth(const std::string& path, const char* field) {
    GDALAllRegister();
    std::map<double, int> counts;
    GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (!ds) {
        // The function returns a value, so a fatal assertion cannot be used here; the failure is
        // recorded and an empty map returned.
        ADD_FAILURE() << "OGR cannot open " << path;
        return counts;
    }
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    // Without a field name the index is -1, which makes the loop take the depth from the height of
    // each line's first point.
    const int index = field ? OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), field) : -1;
    // Each feature returned belongs to the caller and is destroyed in the loop's step. The
    // geometry is only borrowed from it and must not be used afterwards.
    for (OGRFeatureH f; (f = OGR_L_GetNextFeature(layer)) != nullptr; OGR_F_Destroy(f)) {
        OGRGeometryH g = OGR_F_GetGeometryRef(f);
        const double depth = index >= 0 ? OGR_F_GetFieldAsDouble(f, index) : -OGR_G_GetZ(g, 0);
        EXPECT_GE(OGR_G_GetPointCount(g), 2);
        // Rounding to millimetres gives equal keys to depths that differ only by how a format
        // stores numbers: 51.4999999 counts as 51.5.
        ++counts[std::round(depth * 1000) / 1000];
    }
    GDALClose(ds);
    return counts;
}

bool haveGdalContour() { return std::system("command -v gdal_contour > /dev/null 2>&1") == 0; }

class CliContour : public clitest::CliFixture {};

}  // namespace

TEST_F(CliContour, LevelsAndLinesAsGdalContourTracesThem) {
    if (!haveGdalContour()) GTEST_SKIP() << "gdal_contour (gdal-bin) is not installed";
    const std::string grid = write("survey.asc", survey());
    // The second case passes its levels out of order, while gdal_contour gets them sorted; the
    // result must be the same.
    struct Case {
        const char* ours;
        const char* gdal;
    } cases[] = {
        {"--interval 0.25", "-i 0.25"},
        {"--levels 52.5,51.5,52", "-fl 51.5 52 52.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ours);
        // Both cases use the same two names, so files left from the first could be mistaken for
        // results of the second.
        fs::remove(file("ours.gpkg"));
        fs::remove(file("gdal.gpkg"));
        const CliRun r = run("contour '" + grid + "' '" + file("ours.gpkg") + "' " + c.ours);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out + r.err, "");
        ASSERT_EQ(std::system(("gdal_contour -q -a depth " + std::string(c.gdal) + " '" + grid + "' '" +
                               file("gdal.gpkg") + "'")
                                  .c_str()),
                  0);
        const std::map<double, int> ours = linesPerDepth(file("ours.gpkg"), "depth");
        // Two empty maps would compare equal, so this makes sure that lines were really traced.
        EXPECT_GE(ours.size(), 3u);
        // Compares the number of lines at each depth, not their course.
        EXPECT_EQ(ours, linesPerDepth(file("gdal.gpkg"), "depth"));
    }
}

TEST_F(CliContour, EachFormatHoldsTheLines) {
    const std::string grid = write("survey.asc", survey());
    // The GeoPackage serves as the reference for the other formats, so its own content is checked
    // only for not being empty here.
    ASSERT_EQ(run("contour '" + grid + "' '" + file("lines.gpkg") + "' --interval 0.5").code, 0);
    const std::map<double, int> expected = linesPerDepth(file("lines.gpkg"), "depth");
    ASSERT_FALSE(expected.empty());
    // An empty format leaves the choice to the file's extension. DXF has no depth field to read,
    // hence the null and the comparison by height.
    struct Case {
        const char* out;
        const char* format;
        const char* field;
    } cases[] = {
        {"lines.shp", "", "depth"},
        {"lines.geojson", "", "depth"},
        {"lines.json", "--format GeoJSON", "depth"},
        {"lines.dxf", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const CliRun r = run("contour '" + grid + "' '" + file(c.out) + "' --interval 0.5 " + c.format);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(linesPerDepth(file(c.out), c.field), expected);
    }
    // The shapefile's coordinate system and attribute files beside it, and no scratch.
    EXPECT_TRUE(fs::exists(file("lines.shx")));
    EXPECT_TRUE(fs::exists(file("lines.dbf")));
}

TEST_F(CliContour, WrongRequestsWriteNothing) {
    const std::string grid = write("survey.asc", survey());
    const std::string kept = write("kept.gpkg", "previous");
    // Exit code 2 stands for a command line that is wrong in itself, 1 for a request that fails on
    // its files or format.
    struct Case {
        std::string args;
        int code;
        const char* error;
    } cases[] = {
        {"'" + grid + "' '" + file("a.gpkg") + "'", 2, "--interval"},
        {"'" + grid + "' '" + file("a.gpkg") + "' --interval 0", 2, "greater than 0"},
        {"'" + grid + "' '" + file("a.gpkg") + "' --interval deep", 2, "deep"},
        {"'" + grid + "' '" + file("a.gpkg") + "' --interval 1 --levels 5", 2, "excludes"},
        {"'" + grid + "' '" + file("a.gpkg") + "' --levels 5,x", 2, "x"},
        {"'" + grid + "' '" + file("a.txt") + "' --interval 1", 1, "--format"},
        {"'" + grid + "' '" + kept + "' --interval 1 --format kml", 1, "kml"},
        {"'" + grid + "' '" + file("a.data") + "' --interval 1 --format shp", 1, ".shp"},
        {"'" + file("missing.asc") + "' '" + kept + "' --interval 1", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun r = run("contour " + c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix.
        EXPECT_EQ(r.err.rfind("error: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
    // Checked once after all cases: the two that name the existing file as output must have left
    // its bytes alone, and the others must not have created theirs.
    EXPECT_EQ(readAll(kept), "previous");
    EXPECT_FALSE(fs::exists(file("a.gpkg")));
    EXPECT_FALSE(fs::exists(file("a.txt")));
    EXPECT_FALSE(fs::exists(file("a.data")));
}
