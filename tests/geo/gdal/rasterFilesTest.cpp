#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gdal.h>

#include "coordinateSystems.h"
#include "fileFormats.h"
#include "gdalFixtures.h"
#include "rasterFiles.h"

using namespace geo;
using fixtures::RasterFixture;
using fixtures::TempFolder;
namespace fs = std::filesystem;

namespace {

constexpr double kNoData = -9999.0;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// 4 columns, 3 rows: elevations as the file stores them, north row first, one cell
// without data. Not square, so that a swapped row and column index shows.
const std::vector<double> kElevations = {
    1.0, 2.0,  kNoData, 4.0,    //
    5.0, -6.5, 7.0,     8.0,    //
    9.0, 10.0, 11.0,    12.25,  //
};
// The same as our grid holds them: depths positive down, NaN for no data.
const std::vector<float> kDepths = {
    -1.0f, -2.0f, kNaN,   -4.0f,   //
    -5.0f, 6.5f,  -7.0f,  -8.0f,   //
    -9.0f, -10.0f, -11.0f, -12.25f,  //
};

RasterFixture utmRaster(const std::string& format = "GTiff") {
    RasterFixture raster;
    raster.format = format;
    raster.cols = 4;
    raster.rows = 3;
    raster.bands = {kElevations};
    raster.geotransform = {{500000.0, 25.0, 0.0, 5000075.0, 0.0, -25.0}};
    raster.crs = "EPSG:32630";
    raster.noData = kNoData;
    return raster;
}

// Cell by cell, NaN equal to NaN, values bit for bit.
void expectCells(const FloatMatrix& m, int rows, int cols, const std::vector<float>& expected) {
    ASSERT_EQ(m.rows(), rows);
    ASSERT_EQ(m.cols(), cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const float want = expected[static_cast<std::size_t>(r * cols + c)];
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(m(r, c))) << "row " << r << " column " << c << ": " << m(r, c);
            else
                EXPECT_EQ(m(r, c), want) << "row " << r << " column " << c;
        }
}

FloatMatrix matrixOf(int rows, int cols, const std::vector<float>& cells) {
    FloatMatrix m(rows, cols);
    std::copy(cells.begin(), cells.end(), m.data());
    return m;
}

// The message of the RasterFileError that f throws, or a failure.
template <class F>
std::string errorOf(F f) {
    try {
        f();
    } catch (const RasterFileError& e) {
        return e.what();
    }
    ADD_FAILURE() << "no RasterFileError";
    return "";
}

}  // namespace

// A GeoTIFF and a NetCDF file of another program: header, no data, CRS and values.
TEST(GdalRead, GeoTiffAndNetCdfGiveHeaderNoDataCrsAndDepths) {
    TempFolder folder;
    struct Case {
        const char* format;
        const char* name;
    };
    for (const Case& c : {Case{"GTiff", "survey.tif"}, Case{"netCDF", "survey.nc"}}) {
        SCOPED_TRACE(c.format);
        const std::string path = folder.file(c.name);
        fixtures::makeRaster(path, utmRaster(c.format));
        const RasterFileContents read = readRasterFile(path);
        EXPECT_EQ(read.format, c.format);
        EXPECT_EQ(read.dataType, "Float32");
        EXPECT_EQ(read.bandCount, 1);
        ASSERT_TRUE(read.noDataValue.has_value());
        EXPECT_EQ(*read.noDataValue, kNoData);
        const GridFileHeader& h = read.header;
        EXPECT_EQ(h.ncols, 4);
        EXPECT_EQ(h.nrows, 3);
        EXPECT_TRUE(h.georeferenced);
        EXPECT_NEAR(h.easting, 500000.0, 1e-6);
        EXPECT_NEAR(h.northing, 5000000.0, 1e-6);
        EXPECT_NEAR(h.dx, 25.0, 1e-9);
        EXPECT_NEAR(h.dy, 25.0, 1e-9);
        EXPECT_NEAR(h.cellsize(), 25.0, 1e-9);
        EXPECT_EQ(h.crs.epsg, 32630);
        EXPECT_NE(h.crs.wkt.find("UTM zone 30N"), std::string::npos) << h.crs.wkt;
        expectCells(read.depths, 3, 4, kDepths);
    }
}

// A grid as GMT writes it: south row first, positions at cell centres, NaN for no data,
// no coordinate system.
TEST(GdalRead, GmtStyleNetCdfGrid) {
    TempFolder folder;
    const std::string path = folder.file("gmt.nc");
    std::vector<float> southFirst;
    for (int r = 2; r >= 0; --r)
        for (int c = 0; c < 4; ++c) {
            const double v = kElevations[static_cast<std::size_t>(r * 4 + c)];
            southFirst.push_back(v == kNoData ? kNaN : static_cast<float>(v));
        }
    fixtures::makeGmtStyleGrid(path, {500012.5, 500037.5, 500062.5, 500087.5}, {5000012.5, 5000037.5, 5000062.5},
                               southFirst);
    const RasterFileContents read = readRasterFile(path);
    EXPECT_EQ(read.format, "netCDF");
    EXPECT_NEAR(read.header.easting, 500000.0, 1e-6);
    EXPECT_NEAR(read.header.northing, 5000000.0, 1e-6);
    EXPECT_NEAR(read.header.dx, 25.0, 1e-9);
    EXPECT_NEAR(read.header.dy, 25.0, 1e-9);
    EXPECT_FALSE(read.header.crs.known());
    expectCells(read.depths, 3, 4, kDepths);
}

// Elevations positive up are the usual convention and become depths; a file that holds
// depths already is taken as it is.
TEST(GdalRead, SignFollowsTheFilesConvention) {
    TempFolder folder;
    const std::string path = folder.file("depths.tif");
    fixtures::makeRaster(path, utmRaster());
    RasterReadOptions depths;
    depths.fileHoldsDepths = true;
    const RasterFileContents read = readRasterFile(path, depths);
    std::vector<float> stored(kElevations.begin(), kElevations.end());
    stored[2] = kNaN;
    expectCells(read.depths, 3, 4, stored);
    // A zero elevation is a zero depth, never "-0".
    RasterFixture zero = utmRaster();
    zero.bands = {std::vector<double>(12, 0.0)};
    fixtures::makeRaster(path, zero);
    const RasterFileContents zeros = readRasterFile(path);
    for (const float v : zeros.depths.cells()) EXPECT_FALSE(std::signbit(v));
}

// Grids stored south row first, or east column first, are turned north-up and
// west-to-east; their corner is the south-west one all the same.
TEST(GdalRead, SouthUpAndEastToWestGridsAreTurned) {
    TempFolder folder;
    struct Case {
        const char* name;
        std::array<double, 6> gt;
        bool rowsReversed, columnsReversed;
    };
    const Case cases[] = {
        {"north-up", {100.0, 2.0, 0.0, 206.0, 0.0, -2.0}, false, false},
        {"south-up", {100.0, 2.0, 0.0, 200.0, 0.0, 2.0}, true, false},
        {"east-to-west", {108.0, -2.0, 0.0, 206.0, 0.0, -2.0}, false, true},
        {"both", {108.0, -2.0, 0.0, 200.0, 0.0, 2.0}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterFixture raster = utmRaster();
        raster.geotransform = c.gt;
        const std::string path = folder.file(std::string(c.name) + ".tif");
        fixtures::makeRaster(path, raster);
        const RasterFileContents read = readRasterFile(path);
        EXPECT_NEAR(read.header.easting, 100.0, 1e-9);
        EXPECT_NEAR(read.header.northing, 200.0, 1e-9);
        EXPECT_EQ(read.header.dx, 2.0);
        EXPECT_EQ(read.header.dy, 2.0);
        std::vector<float> expected(12);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 4; ++col)
                expected[static_cast<std::size_t>(r * 4 + col)] =
                    kDepths[static_cast<std::size_t>((c.rowsReversed ? 2 - r : r) * 4 +
                                                     (c.columnsReversed ? 3 - col : col))];
        expectCells(read.depths, 3, 4, expected);
    }
}

TEST(GdalRead, RotatedOrShearedGridsAreRefused) {
    TempFolder folder;
    struct Case {
        const char* name;
        std::array<double, 6> gt;
        bool refused;
    };
    const Case cases[] = {
        {"rotated", {500000.0, 24.0, 7.0, 5000075.0, 7.0, -24.0}, true},
        {"sheared", {500000.0, 25.0, 0.0, 5000075.0, 0.5, -25.0}, true},
        // Rounding noise of the program that wrote it moves no corner noticeably.
        {"noise", {500000.0, 25.0, 1e-12, 5000075.0, -1e-12, -25.0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterFixture raster = utmRaster();
        raster.geotransform = c.gt;
        const std::string path = folder.file(std::string(c.name) + ".tif");
        fixtures::makeRaster(path, raster);
        if (c.refused) {
            const std::string message = errorOf([&] { readRasterFile(path); });
            EXPECT_NE(message.find("\"" + path + "\""), std::string::npos) << message;
            EXPECT_NE(message.find("rotated or sheared"), std::string::npos) << message;
        } else {
            expectCells(readRasterFile(path).depths, 3, 4, kDepths);
        }
    }
}

// Packed integers (scale and offset), an internal mask and a second band.
TEST(GdalRead, PackedValuesMasksAndBands) {
    TempFolder folder;
    RasterFixture packed = utmRaster();
    packed.type = GDT_Int16;
    packed.bands = {{-32768, 0, 1, 2, 100, 200, 300, 400, 32767, -1, -2, -3}};
    packed.noData = -32768;
    packed.scale = 0.01;
    packed.offset = -100.0;
    const std::string packedPath = folder.file("packed.tif");
    fixtures::makeRaster(packedPath, packed);
    const RasterFileContents read = readRasterFile(packedPath);
    EXPECT_EQ(read.dataType, "Int16");
    std::vector<float> expected;
    for (const double raw : packed.bands[0])
        expected.push_back(raw == -32768 ? kNaN : static_cast<float>(0.0 - (raw * 0.01 - 100.0)));
    expectCells(read.depths, 3, 4, expected);

    RasterFixture masked = utmRaster();
    masked.noData.reset();
    masked.bands.push_back(std::vector<double>(12, 3.0));
    masked.mask = {255, 255, 255, 255, 0, 255, 255, 255, 255, 255, 255, 0};
    const std::string maskedPath = folder.file("masked.tif");
    fixtures::makeRaster(maskedPath, masked);
    std::vector<float> maskedDepths = kDepths;
    maskedDepths[2] = 9999.0f;  // no no-data value: an ordinary cell
    maskedDepths[4] = kNaN;
    maskedDepths[11] = kNaN;
    expectCells(readRasterFile(maskedPath).depths, 3, 4, maskedDepths);

    RasterReadOptions second;
    second.band = 2;
    const RasterFileContents band2 = readRasterFile(maskedPath, second);
    EXPECT_EQ(band2.band, 2);
    EXPECT_EQ(band2.bandCount, 2);
    EXPECT_EQ(band2.depths(0, 0), -3.0f);
    second.band = 3;
    EXPECT_NE(errorOf([&] { readRasterFile(maskedPath, second); }).find("has 2 bands; there is no band 3"),
              std::string::npos);
}

// A NetCDF file of several variables: one is chosen by name, number or GDAL's full name;
// without a choice the message lists them.
TEST(GdalRead, NetCdfVariablesAreChosenByNameOrNumber) {
    TempFolder folder;
    RasterFixture raster = utmRaster("netCDF");
    raster.bands.push_back(std::vector<double>(12, 0.5));  // written as a second variable
    const std::string path = folder.file("two.nc");
    fixtures::makeRaster(path, raster);

    const std::vector<SubdatasetEntry> entries = listSubdatasets(path);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].variable, "Band1");
    EXPECT_EQ(entries[1].variable, "Band2");
    EXPECT_EQ(entries[1].name, "NETCDF:\"" + path + "\":Band2");

    const std::string message = errorOf([&] { readRasterFile(path); });
    EXPECT_EQ(message, "Raster file \"" + path + "\" holds 2 grids; choose one by its name or number: 1 Band1, 2 Band2");
    for (const std::string& choice : {std::string("Band2"), std::string("2"), entries[1].name}) {
        SCOPED_TRACE(choice);
        RasterReadOptions options;
        options.subdataset = choice;
        const RasterFileContents read = readRasterFile(path, options);
        EXPECT_EQ(read.subdataset, entries[1].name);
        EXPECT_EQ(read.header.crs.epsg, 32630);
        EXPECT_EQ(read.depths(2, 3), -0.5f);
    }
    RasterReadOptions wrong;
    wrong.subdataset = "depth";
    EXPECT_EQ(errorOf([&] { readRasterFile(path, wrong); }),
              "Raster file \"" + path + "\" holds no grid \"depth\"; its grids are: 1 Band1, 2 Band2");
    // A file of one variable opens as that grid, and a choice there is an error.
    const std::string one = folder.file("one.nc");
    fixtures::makeRaster(one, utmRaster("netCDF"));
    EXPECT_TRUE(listSubdatasets(one).empty());
    EXPECT_NE(errorOf([&] { readRasterFile(one, wrong); }).find("holds one grid only"), std::string::npos);
}

// Errors name the file in our words, GDAL's reason follows on the same line, and GDAL
// itself prints nothing.
TEST(GdalRead, ErrorsNameTheFileOnOneLineAndGdalPrintsNothing) {
    TempFolder folder;
    const std::string missing = folder.file("missing.tif");
    const std::string text = folder.file("notes.tif");
    fixtures::writeText(text, "not a raster at all\n");
    RasterFixture complex = utmRaster();
    complex.type = GDT_CFloat32;
    const std::string complexPath = folder.file("complex.tif");
    fixtures::makeRaster(complexPath, complex);
    struct Case {
        std::string path;
        std::string start;
    };
    const Case cases[] = {
        {missing, "Cannot open raster file \"" + missing + "\": "},
        {text, "Cannot open raster file \"" + text + "\": "},
        {complexPath, "Raster file \"" + complexPath + "\" holds complex values (CFloat32)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        testing::internal::CaptureStderr();
        const std::string message = errorOf([&] { readRasterFile(c.path); });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(message.rfind(c.start, 0), 0u) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

// A reader process that a format library ends (a crash, an abort) or that gives no
// answer: our one message naming the file, and the caller's grid as it was. The reader
// here is a stand-in that ends as a library would end it.
TEST(GdalReaderProcess, AReaderThatDiesBecomesOurMessage) {
    TempFolder folder;
    const std::string raster = folder.file("survey.tif");
    fixtures::makeRaster(raster, utmRaster());
    struct Case {
        const char* name;
        const char* script;
        std::string why;
    };
    const Case cases[] = {
        {"a crash", "kill -SEGV $$", "it ended the reader by signal 11"},
        {"an abort", "kill -ABRT $$", "it ended the reader by signal 6"},
        {"an exit of its own", "exit 7", "it ended the reader with code 7"},
        {"no answer", "exit 0", "the reader gave no answer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reader = folder.file("reader.sh");
        fixtures::writeText(reader, std::string("#!/bin/sh\n") + c.script + "\n");
        std::filesystem::permissions(reader, std::filesystem::perms::owner_all);
        useRasterReaderProcess(reader);
        EditCellMatrix cells(1, 2, EditCell{7.0f, 1.0f});
        const std::string message = errorOf([&] { readRasterFile(raster, {}, cells); });
        useRasterReaderProcess("");
        EXPECT_EQ(message, "The format library failed reading \"" + raster + "\" (" + c.why +
                               "); the file may be damaged, and nothing was loaded");
        ASSERT_EQ(cells.rows(), 1);
        EXPECT_EQ(cells(0, 1), (EditCell{7.0f, 1.0f})) << "the caller's grid is kept";
    }
}

// What we write reads back exactly: values bit for bit (the smallest, largest and
// awkward decimals included), no data, header and CRS; the files are what users expect
// of the format.
TEST(GdalWrite, GeoTiffAndNetCdfReadBackExactly) {
    TempFolder folder;
    const std::vector<float> cells = {
        0.1f,   -0.1f, 1e-7f,      kNaN,                                  //
        12.34f, 0.0f,  -12345.67f, std::numeric_limits<float>::max() / 2,  //
        1e-40f, kNaN,  5983.5215f, std::numeric_limits<float>::lowest() / 2,  //
    };
    const FloatMatrix depths = matrixOf(3, 4, cells);
    GridFileHeader header;
    header.ncols = 4;
    header.nrows = 3;
    header.easting = 412345.5;
    header.northing = 5983521.75;
    header.dx = 12.5;
    header.dy = 10.0;
    header.crs = coordinateSystemFromText("EPSG:32630");
    for (const char* name : {"out.tif", "OUT.TIFF", "out.nc"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.file(name);
        writeRasterFile(path, depths, header);
        const RasterFileContents read = readRasterFile(path);
        EXPECT_EQ(read.format, rasterFormatOfEnding(path));
        EXPECT_EQ(read.dataType, "Float32");
        EXPECT_EQ(read.header.ncols, 4);
        EXPECT_EQ(read.header.nrows, 3);
        EXPECT_NEAR(read.header.easting, header.easting, 1e-6);
        EXPECT_NEAR(read.header.northing, header.northing, 1e-6);
        EXPECT_NEAR(read.header.dx, header.dx, 1e-9);
        EXPECT_NEAR(read.header.dy, header.dy, 1e-9);
        EXPECT_EQ(read.header.crs.epsg, 32630);
        ASSERT_TRUE(read.noDataValue.has_value());
        EXPECT_EQ(*read.noDataValue, static_cast<double>(std::numeric_limits<float>::lowest()));
        expectCells(read.depths, 3, 4, cells);
        // Elevations positive up in the file, as other programs expect.
        EXPECT_EQ(fixtures::bandValues(path)[4], static_cast<double>(-12.34f));
    }

    GDALAllRegister();
    GDALDatasetH tiff = GDALOpen(folder.file("out.tif").c_str(), GA_ReadOnly);
    ASSERT_NE(tiff, nullptr);
    const char* compression = GDALGetMetadataItem(tiff, "COMPRESSION", "IMAGE_STRUCTURE");
    EXPECT_STREQ(compression, "DEFLATE");
    int blockX = 0, blockY = 0;
    GDALGetBlockSize(GDALGetRasterBand(tiff, 1), &blockX, &blockY);
    EXPECT_EQ(blockX, 256);  // tiled, not strips
    EXPECT_EQ(blockY, 256);
    GDALClose(tiff);
    // Nothing left beside the files (no .aux.xml, no scratch files).
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder.dir)) ++entries;
    EXPECT_EQ(entries, 3);
}

// The file's sign convention when writing, and the no-data value a caller chooses.
TEST(GdalWrite, DepthsAndTheNoDataValueOnRequest) {
    TempFolder folder;
    const FloatMatrix depths = matrixOf(3, 4, kDepths);
    GridFileHeader header;
    header.ncols = 4;
    header.nrows = 3;
    RasterWriteOptions options;
    options.fileHoldsDepths = true;
    options.noDataValue = kNoData;
    const std::string path = folder.file("depths.tif");
    writeRasterFile(path, depths, header, options);
    const std::vector<double> stored = fixtures::bandValues(path);
    EXPECT_EQ(stored[1], -2.0);
    EXPECT_EQ(stored[2], kNoData);
    RasterReadOptions asDepths;
    asDepths.fileHoldsDepths = true;
    const RasterFileContents read = readRasterFile(path, asDepths);
    EXPECT_FALSE(read.header.crs.known());
    expectCells(read.depths, 3, 4, kDepths);
}

// A write that cannot be made leaves the previous file as it was and nothing beside it.
TEST(GdalWrite, FailuresLeaveTheOldFileIntact) {
    TempFolder folder;
    const std::string path = folder.file("kept.tif");
    fixtures::writeText(path, "the user's previous file");
    GridFileHeader header;
    header.ncols = 4;
    header.nrows = 3;
    const FloatMatrix depths = matrixOf(3, 4, kDepths);

    struct Case {
        const char* name;
        std::string target;
        RasterWriteOptions options;
        const char* message;
        const GridFileHeader* header = nullptr;  // the usual one when null
    };
    RasterWriteOptions collide;
    collide.noDataValue = 8.0;  // the elevation of a real cell
    RasterWriteOptions unknown;
    unknown.format = "NoSuchFormat";
    RasterWriteOptions readOnly;
    readOnly.format = "HDF5";
    RasterWriteOptions cannotHoldFloats;
    cannotHoldFloats.format = "JPEG";
    GridFileHeader flat = header;
    flat.dy = 0.0;
    const Case cases[] = {
        {"value equals no data", path, collide, "a value of the grid equals the no-data value"},
        {"unknown format", path, unknown, "GDAL knows no raster format \"NoSuchFormat\""},
        {"read-only format", path, readOnly, "GDAL reads the raster format \"HDF5\" but cannot write it"},
        {"format refuses floats", path, cannotHoldFloats, "Cannot write raster file"},
        {"no format by name", folder.file("kept.dat"), {}, "from its name: use a name ending .tif, .tiff or .nc"},
        {"a step of zero", path, {}, "the grid's cell steps must be positive", &flat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string message;
        testing::internal::CaptureStderr();
        try {
            writeRasterFile(c.target, depths, c.header ? *c.header : header, c.options);
        } catch (const RasterFileError& e) {
            message = e.what();
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(fixtures::readText(path), "the user's previous file");
        int entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder.dir)) ++entries;
        EXPECT_EQ(entries, 1);
    }
    EXPECT_THROW(writeRasterFile(path, depths, GridFileHeader{}), std::invalid_argument);
}

// Other formats of our users through the same two calls: Surfer's grids, BAG where
// GDAL has its HDF5 drivers, and a VRT over a GeoTIFF.
TEST(GdalFormats, SurferBagAndVrtRoundTrip) {
    TempFolder folder;
    const FloatMatrix depths = matrixOf(3, 4, kDepths);
    GridFileHeader header;
    header.ncols = 4;
    header.nrows = 3;
    header.easting = 500000.0;
    header.northing = 5000000.0;
    header.dx = 25.0;
    header.dy = 25.0;
    header.crs = coordinateSystemFromText("EPSG:32630");
    struct Case {
        const char* format;
        const char* name;
        bool keepsCrs;
    };
    for (const Case& c : {Case{"GS7BG", "surfer7.grd", false}, Case{"GSBG", "surfer6.grd", false},
                          Case{"GSAG", "surfer.grd", false}, Case{"BAG", "survey.bag", true}}) {
        SCOPED_TRACE(c.format);
        if (!GDALGetDriverByName(c.format)) {
            GDALAllRegister();
            if (!GDALGetDriverByName(c.format)) continue;  // this GDAL was built without it
        }
        const std::string path = folder.file(c.name);
        RasterWriteOptions options;
        options.format = c.format;
        if (std::string(c.format) == "BAG") options.noDataValue = 1000000.0;  // BAG's own, fixed
        writeRasterFile(path, depths, header, options);
        EXPECT_EQ(rasterReaderFor(path), RasterReader::gdal);
        const RasterFileContents read = readRasterFile(path);
        EXPECT_EQ(read.format, c.format);
        EXPECT_NEAR(read.header.easting, 500000.0, 1e-6);
        EXPECT_NEAR(read.header.northing, 5000000.0, 1e-6);
        EXPECT_NEAR(read.header.dx, 25.0, 1e-9);
        // BAG adds a vertical system of no name: a compound system without one code.
        if (c.keepsCrs) {
            EXPECT_EQ(coordinateSystemName(read.header.crs).rfind("WGS 84 / UTM zone 30N", 0), 0u);
        }
        expectCells(read.depths, 3, 4, kDepths);
    }

    const std::string tif = folder.file("base.tif");
    writeRasterFile(tif, depths, header);
    const std::string vrt = folder.file("view.vrt");
    GDALDatasetH base = GDALOpen(tif.c_str(), GA_ReadOnly);
    GDALDatasetH view = GDALCreateCopy(GDALGetDriverByName("VRT"), vrt.c_str(), base, FALSE, nullptr, nullptr, nullptr);
    ASSERT_NE(view, nullptr);
    GDALClose(view);
    GDALClose(base);
    EXPECT_EQ(rasterReaderFor(vrt), RasterReader::gdal);  // plain text, but GDAL's
    const RasterFileContents read = readRasterFile(vrt);
    EXPECT_EQ(read.format, "VRT");
    EXPECT_EQ(read.header.crs.epsg, 32630);
    expectCells(read.depths, 3, 4, kDepths);
}

// Our text forms keep our own reader; every other raster GDAL knows goes to GDAL.
TEST(GdalFormats, ReaderChoice) {
    TempFolder folder;
    const std::string tif = folder.file("a.tif");
    fixtures::makeRaster(tif, utmRaster());
    const std::string nc = folder.file("a.nc");
    fixtures::makeRaster(nc, utmRaster("netCDF"));
    const std::string asc = folder.file("a.asc");
    fixtures::makeRaster(asc, utmRaster("AAIGrid"));
    const std::string surferText = folder.file("a.grd");
    fixtures::makeRaster(surferText, utmRaster("GSAG"));
    const std::string semicolons = folder.file("matrix.csv");
    fixtures::writeText(semicolons, "1;2;3\n4;5;6\n");
    const std::string commas = folder.file("matrix.txt");
    fixtures::writeText(commas, "1,2,3\n4,5,6\n");
    const std::string xyz = folder.file("points.xyz");
    fixtures::writeText(xyz, "0 0 1\n1 0 2\n0 1 3\n1 1 4\n");
    const std::string binary = folder.file("blob.bin");
    fixtures::writeText(binary, std::string("\x01\x02\x03\x00\x04", 5));
    struct Case {
        std::string path;
        RasterReader reader;
    };
    const Case cases[] = {
        {tif, RasterReader::gdal},
        {nc, RasterReader::gdal},
        {surferText, RasterReader::gdal},
        {asc, RasterReader::text},
        {semicolons, RasterReader::text},
        {commas, RasterReader::text},
        {xyz, RasterReader::text},
        {binary, RasterReader::text},  // the text reader asks about it as before
        {folder.file("missing.tif"), RasterReader::text},
    };
    for (const Case& c : cases) EXPECT_EQ(rasterReaderFor(c.path), c.reader) << c.path;
    // GDAL's own name of a grid in a file is a connection string, not a file: refused
    // before GDAL sees it (the grid is chosen by --subdataset).
    EXPECT_THROW(rasterReaderFor("NETCDF:\"" + nc + "\":Band1"), Refusal);
}

// An ESRI grid with its .prj, as GDAL writes it: the grid stays with our reader, the
// coordinate system comes from the .prj beside it.
TEST(GdalFormats, EsriGridWithItsPrj) {
    TempFolder folder;
    const std::string asc = folder.file("survey.asc");
    RasterFixture raster = utmRaster("AAIGrid");
    raster.crs = "EPSG:32633";
    fixtures::makeRaster(asc, raster);
    ASSERT_TRUE(fs::exists(folder.file("survey.prj")));
    EXPECT_EQ(rasterReaderFor(asc), RasterReader::text);
    const CoordinateSystem crs = coordinateSystemBeside(asc);
    EXPECT_EQ(crs.epsg, 32633);
    EXPECT_EQ(coordinateSystemName(crs), "WGS 84 / UTM zone 33N");
    const RasterFileContents read = readRasterFile(asc);
    EXPECT_EQ(read.format, "AAIGrid");
    EXPECT_EQ(read.header.crs.epsg, 32633);
    EXPECT_EQ(read.noDataValue, kNoData);
    EXPECT_NEAR(read.header.easting, 500000.0, 1e-9);
    EXPECT_NEAR(read.header.northing, 5000000.0, 1e-9);
    expectCells(read.depths, 3, 4, kDepths);
}
