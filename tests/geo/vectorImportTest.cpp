/*
 * Takes files of points and contours through the import chain and checks what each stage hands on.
 * rasteriseXyzFile or rasteriseShapefile makes an ImportRaster from a file, finishImport turns
 * that into an ImportedGrid and fills in the ImportLocation passed to it, and takeOverImport puts
 * the result into an edit grid and its header. Failure takes several forms: an exception for input
 * that gives no grid, empty heights for a cancelled run, and a false return with a collected
 * message for a grid without data.
 */
#include <gtest/gtest.h>

#include <shapefil.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rasterisation.h"
#include "numberText.h"
#include "recordingProgress.h"
#include "vectorImport.h"

using namespace geo;
namespace fs = std::filesystem;

namespace {

const std::string kVectorData = std::string(DF_TEST_DATA_DIR) + "/vector/";

class VectorImportTest : public ::testing::Test {
protected:
    // The process number and the test's name keep this folder apart from those of tests running at
    // the same time in other processes. file() relies on the folder being there, as opening an
    // output stream does not create directories.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("df-vec-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode keeps "\r\n" and "\n" exactly as a test spells them. The stream is a temporary
    // that closes at the end of its statement, so the text is on disk before the path is returned.
    // A second call with the same name replaces the file.
    std::string file(const std::string& name, const std::string& text) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    ImportRaster xyz(const std::string& path, int target, int ignoreRows, CollectedMessages& m) {
        return rasteriseXyzFile(path, target, ignoreRows, true, kPoint, noProgress(), m);
    }

    static constexpr NumberFormat kPoint{'.'};
    fs::path dir_;
};

}  // namespace

TEST_F(VectorImportTest, XyzToNorthUpDepthsAndTheHandOver) {
    // Heights rise northwards from 10 to 20 over 8000 m by 4000 m.
    const std::string path = file("ramp.xyz", "0 0 10\n8000 0 10\n0 4000 20\n8000 4000 20\n");
    CollectedMessages messages;
    const ImportRaster raster = xyz(path, 800, 0, messages);
    // One step on both axes: 800 nodes across 8000 m, and the nodes of that step that
    // reach across 4000 m, the last within half a step of the northern edge.
    const double step = 8000.0 / 799;
    // The raster's heights are indexed by x first, so their rows run west to east and their
    // columns south to north. finishImport swaps the two: the 800 here comes back below as
    // depths.cols().
    ASSERT_EQ(raster.heights.rows(), 800);
    // 4000 m is 399.5 steps of about 10.01 m, so 399 and 400 intervals both end half a step from
    // the edge. The count is therefore taken from the raster and not written out as a number.
    const int rows = raster.heights.cols();
    EXPECT_NEAR((rows - 1) * step, 4000.0, step / 2);
    ImportLocation location;
    const ImportedGrid imported = finishImport(raster, 800, location, kPoint, {}, messages);
    EXPECT_EQ(imported.extentsText, "Easting: 0.000  northing: 0.000  EW dist: 8000.000  NS dist: 4000.000");
    // The number format changes just the decimal sign of the text; the extents are those of the
    // data, without the half cell that the georeference adds around them.
    EXPECT_EQ(finishImport(raster, 800, location, NumberFormat{','}, {}, messages).extentsText,
              "Easting: 0,000  northing: 0,000  EW dist: 8000,000  NS dist: 4000,000");
    // The location keeps the working grid's steps, the same on both axes.
    EXPECT_DOUBLE_EQ(location.dx.value(), step);
    EXPECT_DOUBLE_EQ(location.dy.value(), step);
    EXPECT_DOUBLE_EQ(imported.georeference.cellsize, step);
    // The nodes are the cells' centres: the corner lies half a cell south-west of the data.
    EXPECT_DOUBLE_EQ(imported.georeference.easting, -step / 2);
    EXPECT_DOUBLE_EQ(imported.georeference.northing, -step / 2);
    EXPECT_FALSE(imported.regridded);
    // Row 0 is the northern row, holding the northern corners' height; depths are the
    // heights with their sign changed, evenly spaced between.
    ASSERT_EQ(imported.depths.rows(), rows);
    ASSERT_EQ(imported.depths.cols(), 800);
    EXPECT_FLOAT_EQ(imported.depths.at(rows - 1, 0), -10.0f);
    EXPECT_FLOAT_EQ(imported.depths.at(0, 0), -20.0f);
    EXPECT_FLOAT_EQ(imported.depths.at(0, 799), -20.0f);
    // Rows count from the north, so rows - 1 - rows / 2 is the distance from the southern row.
    // With 401 rows that is 200 of 400 intervals, giving a depth of -15; with 400 rows it is 199
    // of 399, about -14.99.
    EXPECT_FLOAT_EQ(imported.depths.at(rows / 2, 400), static_cast<float>(-(10 + 10.0 * (rows - 1 - rows / 2) / (rows - 1))));

    EditCellMatrix taken;
    RasterHeader header;
    header.headerRows = 6;
    ASSERT_TRUE(takeOverImport(imported, taken, header, messages));
    EXPECT_EQ(taken.rows(), rows);
    EXPECT_EQ(taken.at(rows - 1, 0).base, -10.0f);
    // The depth goes into base and diff starts at zero, so a freshly imported cell carries no
    // edit.
    EXPECT_EQ(taken.at(rows - 1, 0).diff, 0.0f);
    EXPECT_EQ(header.ncols, 800);
    EXPECT_EQ(header.nrows, rows);
    EXPECT_DOUBLE_EQ(header.easting, -step / 2);
    EXPECT_DOUBLE_EQ(header.cellsize, step);
    EXPECT_DOUBLE_EQ(header.dx, step);
    EXPECT_DOUBLE_EQ(header.dy, step);
    EXPECT_EQ(header.cellvalue, 1.0f);
    EXPECT_EQ(header.nodataText, "-3e+038");
    EXPECT_TRUE(header.isEsri);
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(VectorImportTest, EmptyOrDataFreeResults) {
    CollectedMessages messages;
    // One cell with a recognisable value, so that a cancelled import which touched the grid would
    // show.
    EditCellMatrix grid(1, 1, EditCell{5, 0});
    RasterHeader header;
    header.ncols = 1;
    // A cancelled import: no rows, nothing changes.
    EXPECT_FALSE(takeOverImport(ImportedGrid{}, grid, header, messages));
    EXPECT_EQ(grid.at(0, 0).base, 5);
    EXPECT_TRUE(messages.texts.empty());
    // A grid without data is taken over and reported.
    ImportedGrid blank;
    blank.depths = FloatMatrix(2, 3, std::nanf(""));
    // A depth of exactly 0 does not count as data: this cell is the only one that is not NaN, and
    // the grid is still reported as having none.
    blank.depths.at(1, 1) = 0;
    EXPECT_FALSE(takeOverImport(blank, grid, header, messages));
    EXPECT_EQ(grid.cols(), 3);
    EXPECT_EQ(header.ncols, 3);
    // Comparing the whole list also shows that the message is given once.
    EXPECT_EQ(messages.texts, std::vector<std::string>{"File could not be parsed, check formatting"});
}

TEST_F(VectorImportTest, XyzFilesThatGiveNoGrid) {
    CollectedMessages header;
    // A header line not skipped: refused, with where and why.
    try {
        xyz(kVectorData + "mass_topo_survey.xyz", 100, 0, header);
        ADD_FAILURE() << "the header line was read as a point";
    } catch (const Refusal& e) {
        EXPECT_STREQ(e.what(), "Unable to parse input at line 1 field 0, x is not a floating point value");
    }
    EXPECT_TRUE(header.texts.empty());
    CollectedMessages skipped;
    const ImportRaster survey = xyz(kVectorData + "mass_topo_survey.xyz", 100, 1, skipped);
    // The target length applies to the longer side, whichever axis that is; the other side follows
    // from the common step.
    EXPECT_EQ(std::max(survey.heights.rows(), survey.heights.cols()), 100);
    EXPECT_TRUE(skipped.texts.empty());

    // The text is the whole content of the file, and the message is only the beginning of the
    // expected error, since some errors go on with the file's path.
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    // The last two cases turn on the range of a float. 1e300 is far above its maximum of about
    // 3.4E38, while an extent of 2e-300 over 799 steps gives about 2.5e-303, which a double can
    // hold but a float rounds to 0.
    const Case cases[] = {
        {"blank first line", "\n1 2 3\n", "No points were read from "},
        {"all points equal", "5 5 1\n5 5 2\n", "All points lie at one position: no grid can be made from them"},
        {"one vertical line", "5 1 1\n5 2 2\n5 9 3\n",
         "The points have no extent in x (they all lie on one north-south line): no grid can be made from them"},
        {"an empty file", "", "No points were read from "},
        {"only points without a depth", "0,0,n\r\n1,0,n\r\n0,-1,n", "No points were read from "},
        {"positions beyond a float", "1e300,1e300,1\n-1e300,-1e300,2\n1e300,-1e300,3\n",
         "The points' positions lie beyond what a grid's header holds (between -3.4E38 and 3.4E38): no grid can be "
         "made from them"},
        {"positions too close for a cell size", "1e-300,1e-300,1\n-1e-300,-1e-300,2\n1e-300,-1e-300,3\n",
         "The points lie too close together for a grid: with target x or y length 800 its cell size would be 0"},
    };
    for (const Case& c : cases) {
        CollectedMessages m;
        const std::string path = file("case.xyz", c.text);
        try {
            xyz(path, 800, 0, m);
            ADD_FAILURE() << c.name;
        } catch (const ImportError& err) {
            // rfind with start position 0 can match only at the beginning, so this is a prefix
            // test.
            EXPECT_EQ(std::string(err.what()).rfind(c.message, 0), 0u) << c.name << ": " << err.what();
        }
    }
    // A file that cannot be opened is a system error and not an ImportError, which is kept for
    // files whose content gives no grid.
    EXPECT_THROW(xyz((dir_ / "missing.xyz").string(), 800, 0, header), std::system_error);

    // Our own xyz export with cells without data: those positions give no points.
    CollectedMessages exported;
    const ImportRaster withGaps =
        xyz(file("exported.xyz", "0,0,1\r\n1,0,n\r\n2,0,3\r\n0,-1,4\r\n1,-1,n\r\n2,-1,6"), 3, 0, exported);
    // Both points at x = 1 are left out, yet that column of nodes exists: the remaining points
    // span 2 in x, and 3 nodes across them give a step of 1.
    EXPECT_EQ(withGaps.heights.rows(), 3);
    EXPECT_TRUE(exported.texts.empty());
}

TEST_F(VectorImportTest, ShapefileContoursBecomeAGridWithinTheirHeights) {
    CollectedMessages messages;
    // The name goes without its extension, because the import appends .shp and the table check
    // .dbf.
    const std::string base = kVectorData + "luxembourg_elev_c20m_3d";
    ASSERT_TRUE(shapefileTableExists(base));
    const ImportRaster raster = rasteriseShapefile(base, 0, 120, true, noProgress(), messages);
    ASSERT_FALSE(raster.heights.empty());
    EXPECT_TRUE(messages.texts.empty());
    ImportLocation location;
    const ImportedGrid imported = finishImport(raster, 120, location, kPoint, {}, messages);
    // Linear interpolation never leaves the range of the contours' heights (20 m apart).
    float lo = INFINITY, hi = -INFINITY;
    int withData = 0;
    for (float v : imported.depths.cells())
        if (!std::isnan(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            ++withData;
        }
    EXPECT_GT(withData, imported.depths.rows() * imported.depths.cols() / 2);
    // A linear surface has its extremes at its vertices, so the lowest and highest depths must be
    // contour heights, which are multiples of 20. The changed sign does no harm, as fmod(-240, 20)
    // is -0, which equals 0.
    EXPECT_EQ(std::fmod(lo, 20.0f), 0.0f);
    EXPECT_EQ(std::fmod(hi, 20.0f), 0.0f);
    EXPECT_LT(lo, hi);

    // A shapefile whose shapes hold no vertices is refused with a message.
    const std::string empty = (dir_ / "empty").string();
    // SHPCreate writes the .shp and .shx files but no .dbf, which is why the table check below
    // finds nothing.
    SHPHandle shp = SHPCreate((empty + ".shp").c_str(), SHPT_ARC);
    SHPObject* o = SHPCreateSimpleObject(SHPT_NULL, 0, nullptr, nullptr, nullptr);
    SHPWriteObject(shp, -1, o);
    SHPDestroyObject(o);
    // Closing writes the header and index, so it has to come before the import opens the file.
    SHPClose(shp);
    EXPECT_FALSE(shapefileTableExists(empty));
    // A vertex without a finite position is refused too.
    const std::string nan = (dir_ / "nan").string();
    shp = SHPCreate((nan + ".shp").c_str(), SHPT_ARC);
    const double xs[] = {0, std::nan(""), 10}, ys[] = {0, 5, 10};
    o = SHPCreateSimpleObject(SHPT_ARC, 3, xs, ys, nullptr);
    SHPWriteObject(shp, -1, o);
    SHPDestroyObject(o);
    SHPClose(shp);
    try {
        rasteriseShapefile(nan, 0, 120, true, noProgress(), messages);
        ADD_FAILURE() << "a NaN vertex was imported";
    } catch (const ImportError& err) {
        // Contours are counted from 1 in the message, while the shape's index in the file is 0.
        // This shapefile has no table either, and the import still gets as far as its vertices.
        EXPECT_EQ(std::string(err.what()), "A vertex of contour 1 of " + nan + ".shp has a position that is not a finite number");
    }
    EXPECT_EQ(msgShapefileTableNotFound(empty), "Shapefile database file " + empty + ".dbf not found");
    try {
        rasteriseShapefile(empty, 0, 120, true, noProgress(), messages);
        ADD_FAILURE() << "an empty shapefile was imported";
    } catch (const ImportError& err) {
        EXPECT_EQ(std::string(err.what()), "The shapefile " + empty + ".shp holds no shapes with vertices");
    }
}

TEST_F(VectorImportTest, ReGriddingOnlyForDataDeclaredInDegrees) {
    // Spot heights in degrees around Luxembourg.
    std::string text;
    // 11 by 11 points from 5.8 to 6.5 degrees east and 49.4 to 50.2 north, with heights from 0 to
    // 20.
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j)
            text += std::to_string(5.8 + 0.07 * i) + " " + std::to_string(49.4 + 0.08 * j) + " " + std::to_string(i + j) + "\n";
    const std::string path = file("degrees.xyz", text);
    CollectedMessages messages;
    const ImportRaster raster = xyz(path, 60, 0, messages);
    const Extents& e = raster.extents;

    ImportLocation metres;
    metres.setZoneFromText("32U");
    // A zone alone does not cause regridding; the same raster is regridded below once
    // positionsInDegrees is set.
    EXPECT_FALSE(finishImport(raster, 60, metres, kPoint, {}, messages).regridded);

    ImportLocation degrees;
    degrees.setZoneFromText("32U");
    degrees.positionsInDegrees = true;
    const ImportedGrid imported = finishImport(raster, 60, degrees, kPoint, {}, messages);
    ASSERT_TRUE(imported.regridded);
    // The corner of the south-west cell, whose centre is the data's south-west extreme.
    EXPECT_DOUBLE_EQ(degrees.longitude.value(), e.xmin - imported.georeference.cellsize / 2);
    EXPECT_DOUBLE_EQ(degrees.latitude.value(), e.ymin - imported.georeference.cellsize / 2);
    EXPECT_DOUBLE_EQ(degrees.dx.value(), imported.georeference.cellsize);
    EXPECT_EQ(imported.regriddedHeader.ncols, imported.depths.cols());
    // 49.4 degrees of latitude is roughly 5.47 million metres, so a value left in degrees could
    // not pass.
    EXPECT_GT(imported.regriddedHeader.northing, 5e6f);  // metres north of the equator

    EditCellMatrix taken;
    RasterHeader header;
    takeOverImport(imported, taken, header, messages);
    // For a regridded import the header is taken from regriddedHeader and not from georeference.
    EXPECT_EQ(header.northing, imported.regriddedHeader.northing);
    EXPECT_EQ(header.dx, imported.regriddedHeader.dx);
    EXPECT_GT(header.cellsize, 100.0f);
}

TEST_F(VectorImportTest, CancelDuringTheWorkGivesNoGrid) {
    test::RecordingProgress progress;
    // Cancelling by a count of reports, and not by time, stops the work at a repeatable point.
    progress.cancelAfterReports = 3;
    CollectedMessages messages;
    const ImportRaster raster =
        rasteriseShapefile(kVectorData + "luxembourg_elev_c20m_3d", 0, 120, true, progress, messages);
    // Cancelling is not an error: the call returns normally, and the caller recognises it by the
    // empty heights.
    EXPECT_TRUE(raster.heights.empty());
    EXPECT_EQ(std::count(progress.texts.begin(), progress.texts.end(), kStepRationalisingCloud), 0)
        << "the cloud's pipeline never started";
}
