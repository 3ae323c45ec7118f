// The data set's files in every format: GDAL rasters loaded as the editor and the CLI load
// them (the text load's rules after the read), ESRI grids with their .prj, and every save
// form read back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gdal.h>

#include "coordinateSystems.h"
#include "dataSetFiles.h"
#include "editLog.h"
#include "vectorImport.h"
#include "gdalFixtures.h"
#include "gridExport.h"
#include "rasterFiles.h"

using namespace geo;
using fixtures::RasterFixture;
using fixtures::TempFolder;
namespace fs = std::filesystem;

namespace {

constexpr double kNoData = -9999.0;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// 4 columns, 3 rows of elevations as a file stores them, north row first; positions
// finer than a float holds at these northings.
const std::vector<double> kElevations = {
    1.0, 2.0,  kNoData, 4.0,      //
    5.0, -6.5, 7.0,     8.0,      //
    9.0, 10.0, 11.0,    12.3456,  //
};
constexpr double kWest = 500000.125, kNorth = 5700075.375, kStep = 0.5;

RasterFixture survey(const std::string& format) {
    RasterFixture raster;
    raster.format = format;
    raster.cols = 4;
    raster.rows = 3;
    raster.bands = {kElevations};
    raster.geotransform = {{kWest, kStep, 0.0, kNorth, 0.0, -kStep}};
    raster.crs = "EPSG:32630";
    raster.noData = kNoData;
    return raster;
}

struct Loaded {
    DataSet data;
    RasterLoadResult result;
    CollectedMessages messages;
};

void load(const std::string& path, Loaded& out, const RasterChoice& choice = {}, const RasterLoadOptions& options = {}) {
    out.result = loadDataSetFile(path, options, choice, out.data, noProgress(), noProgress(), out.messages);
}

float cell(const DataSet& d, int r, int c) { return d.grid.matrix(r, c).val(); }

}  // namespace

// GeoTIFF and NetCDF through the one load: the header in double precision, no data, the
// coordinate system and the depths; an ESRI grid keeps our reader and gets its .prj.
TEST(DataSetFiles, GeoTiffNetCdfAndEsriWithPrjLoad) {
    TempFolder folder;
    for (const char* format : {"GTiff", "netCDF"}) {
        SCOPED_TRACE(format);
        const std::string path = folder.file(std::string("survey.") + (format == std::string("GTiff") ? "tif" : "nc"));
        fixtures::makeRaster(path, survey(format));
        ASSERT_TRUE(readsThroughGdal(path));
        Loaded l;
        load(path, l);
        const RasterHeader& h = l.data.header;
        EXPECT_TRUE(h.isEsri);
        EXPECT_EQ(h.easting, kWest);
        EXPECT_EQ(h.northing, kNorth - 3 * kStep);
        EXPECT_EQ(h.dx, kStep);
        EXPECT_EQ(h.cellsize, kStep);
        EXPECT_EQ(h.ncols, 4);
        EXPECT_EQ(h.crs.epsg, 32630);
        EXPECT_EQ(h.nodataText, "-9999");
        EXPECT_EQ(l.result.file.format, format);
        EXPECT_EQ(l.result.file.noDataValue, kNoData);
        EXPECT_EQ(l.result.exportRange.lastColumn, 3);
        EXPECT_EQ(cell(l.data, 0, 0), -1.0f);
        EXPECT_TRUE(std::isnan(cell(l.data, 0, 2)));
        EXPECT_EQ(cell(l.data, 1, 1), 6.5f);
        EXPECT_EQ(cell(l.data, 2, 3), -12.3456f);
        EXPECT_TRUE(l.messages.texts.empty());
    }

    const std::string asc = folder.file("survey.asc");
    RasterFixture esri = survey("AAIGrid");
    esri.geotransform = {{500000.0, 25.0, 0.0, 5000075.0, 0.0, -25.0}};
    fixtures::makeRaster(asc, esri);
    ASSERT_FALSE(readsThroughGdal(asc));
    Loaded l;
    load(asc, l);
    EXPECT_TRUE(l.result.esri);
    EXPECT_EQ(l.result.file.format, "AAIGrid");
    EXPECT_EQ(l.data.header.crs.epsg, 32630);
    EXPECT_EQ(l.data.header.northing, 5000000.0);
    EXPECT_EQ(cell(l.data, 2, 3), 12.3456f);  // ESRI text holds depths as they are written
}

// The rules of the text load after a GDAL read: import limits, the not-parsed message, the
// sign on request, and the choice of band; a choice a text grid cannot meet is refused.
TEST(DataSetFiles, GdalLoadFollowsTheTextLoadsRules) {
    TempFolder folder;
    const std::string tif = folder.file("survey.tif");
    RasterFixture raster = survey("GTiff");
    raster.bands.push_back(std::vector<double>(12, 0.0));
    fixtures::makeRaster(tif, raster);

    Loaded limited;
    RasterLoadOptions limits;
    limits.limits = {8.0, 8.5};  // deeper than 8 or higher than 8.5: no data
    load(tif, limited, {}, limits);
    EXPECT_TRUE(std::isnan(cell(limited.data, 2, 0)));   // height 9
    EXPECT_EQ(cell(limited.data, 0, 3), -4.0f);          // height 4 stays
    EXPECT_EQ(cell(limited.data, 1, 1), 6.5f);           // depth 6.5 stays

    Loaded depths;
    load(tif, depths, {1, "", true});
    EXPECT_EQ(cell(depths.data, 1, 1), -6.5f);

    Loaded zeros;
    load(tif, zeros, {2, "", false});
    EXPECT_EQ(zeros.messages.texts, (std::vector<std::string>{kMsgFileNotParsed}));
    EXPECT_EQ(zeros.result.file.band, 2);
    EXPECT_EQ(zeros.result.file.bandCount, 2);

    // A failed load keeps the data set as it was.
    Loaded kept;
    load(tif, kept);
    EXPECT_THROW(load(tif, kept, {3, "", false}), RasterFileError);
    EXPECT_EQ(cell(kept.data, 1, 1), 6.5f);
    const std::string csv = folder.file("grid.csv");
    fixtures::writeText(csv, "1;2\n3;4\n");
    EXPECT_THROW(load(csv, kept, {2, "", false}), Error);
    EXPECT_THROW(load(csv, kept, {1, "depth", false}), Error);
    EXPECT_EQ(kept.data.header.crs.epsg, 32630);
}

// The file's own coordinate system wins over the user's zone and degrees choice: a
// geographic GeoTIFF is in degrees without the choice (re-gridded onto a typed zone), a
// projected one is never re-gridded from degrees (and says why), and a text grid's .prj
// decides as a GeoTIFF's system does; a file without a system takes the choice as it is.
TEST(DataSetFiles, TheFilesOwnSystemWinsOverTheChoice) {
    TempFolder folder;
    RasterFixture degrees = survey("GTiff");
    degrees.geotransform = {{-3.5, 0.25, 0.0, 50.75, 0.0, -0.25}};
    degrees.crs = "EPSG:4326";
    const std::string geographic = folder.file("degrees.tif");
    fixtures::makeRaster(geographic, degrees);
    const std::string projected = folder.file("utm.tif");
    fixtures::makeRaster(projected, survey("GTiff"));
    const std::string projectedText = folder.file("utm.asc");
    RasterFixture esri = survey("AAIGrid");
    esri.geotransform = {{500000.0, 25.0, 0.0, 5000075.0, 0.0, -25.0}};
    fixtures::makeRaster(projectedText, esri);
    const std::string bare = folder.file("bare.asc");
    fixtures::writeText(bare, "ncols 4\nnrows 3\nxllcorner -3.5\nyllcorner 50\ncellsize 0.25\n"
                              "1 2 3 4\n5 6 7 8\n9 10 11 12\n");

    struct Case {
        const char* name;
        std::string path;
        const char* zone;
        bool degrees;
        std::optional<int> epsg;  // of the loaded grid
        bool metres;              // positions in metres (a projected file's, or re-gridded)
        const char* appliedZone;
        bool appliedDegrees;
        bool noted;  // the choice was not applied as it stands, and the load says why
    };
    const Case cases[] = {
        {"geographic, zone, no degrees choice", geographic, "30U", false, 32630, true, "30U", true, false},
        {"geographic, degrees and zone", geographic, "30U", true, 32630, true, "30U", true, false},
        {"geographic, no zone", geographic, "", false, 4326, false, "", true, false},
        {"projected, degrees and zone remembered", projected, "30U", true, 32630, true, "", false, true},
        {"projected, zone alone", projected, "31U", false, 32630, true, "", false, false},
        {"projected text grid with .prj, degrees", projectedText, "30U", true, 32630, true, "", false, true},
        {"no system, degrees and zone", bare, "30U", true, 32630, true, "30U", true, false},
        {"no system, zone alone", bare, "30U", false, std::nullopt, false, "30U", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterLoadOptions options;
        options.location.setZoneFromText(c.zone);
        options.location.positionsInDegrees = c.degrees;
        Loaded l;
        load(c.path, l, {}, options);
        EXPECT_EQ(l.data.header.crs.epsg, c.epsg);
        EXPECT_EQ(l.data.header.easting > 1000, c.metres) << l.data.header.easting;
        EXPECT_EQ(l.data.location.zoneText(), c.appliedZone);
        EXPECT_EQ(l.data.location.positionsInDegrees, c.appliedDegrees);
        EXPECT_EQ(!l.result.locationNote.empty(), c.noted) << l.result.locationNote;
        if (c.noted) EXPECT_NE(l.result.locationNote.find("UTM zone 30N"), std::string::npos) << l.result.locationNote;
    }
}

// An ESRI grid's corner and steps are kept in double precision from the header to the
// writers: a UTM northing keeps its centimetres through a save.
TEST(DataSetFiles, TextGridPositionsStayExactThroughASave) {
    TempFolder folder;
    const std::string in = folder.file("utm.asc");
    fixtures::writeText(in, "ncols 3\nnrows 2\nxllcorner 500123.125\nyllcorner 9110771.408552948\n"
                            "cellsize 89.994067349451\n1 2 3\n4 5 6\n");
    Loaded l;
    load(in, l);
    EXPECT_EQ(l.data.header.northing, 9110771.408552948);
    EXPECT_EQ(l.data.header.dx, 89.994067349451);
    const std::string out = folder.file("saved.asc");
    GridSaveOptions save;
    CollectedMessages messages;
    saveDataSetRange(out, wholeGridRange(l.data.grid.matrix), false, save, l.data.grid, l.data.header,
                     NumberFormat{}, noProgress(), messages);
    Loaded back;
    load(out, back);
    EXPECT_EQ(back.data.header.northing, 9110771.408552948);
    EXPECT_EQ(back.data.header.easting, 500123.125);
    EXPECT_EQ(back.data.header.dx, 89.994067349451);
}

// Every save form: GeoTIFF and NetCDF read back exactly with their placement and system,
// an ESRI grid with its .prj, xyz and semicolon forms without one.
TEST(DataSetFiles, SavesInEveryFormReadBack) {
    TempFolder folder;
    const std::string tif = folder.file("survey.tif");
    fixtures::makeRaster(tif, survey("GTiff"));
    Loaded l;
    load(tif, l);
    // A value a tenth cannot hold, which the text forms would round.
    l.data.grid.matrix(0, 0).base = 1.2345678f;
    const CellRange range{1, 3, 0, 2};  // columns 1 to 3, all rows
    CollectedMessages messages;

    for (const char* name : {"part.tif", "part.nc"}) {
        SCOPED_TRACE(name);
        saveDataSetRange(folder.file(name), range, false, {}, l.data.grid, l.data.header, {}, noProgress(), messages);
        const RasterFileContents back = readRasterFile(folder.file(name));
        EXPECT_EQ(back.header.ncols, 3);
        EXPECT_EQ(back.header.easting, kWest + kStep);
        EXPECT_EQ(back.header.northing, kNorth - 3 * kStep);
        EXPECT_EQ(back.header.crs.epsg, 32630);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                const float want = cell(l.data, r, c + 1), got = back.depths(r, c);
                EXPECT_TRUE(want == got || (std::isnan(want) && std::isnan(got))) << r << ", " << c;
            }
    }
    // The whole grid, with the changed cell exact.
    GridSaveOptions geoTiff;
    geoTiff.format = "GTiff";
    saveDataSetRange(folder.file("whole.grid"), wholeGridRange(l.data.grid.matrix), false, geoTiff, l.data.grid,
                     l.data.header, {}, noProgress(), messages);
    EXPECT_EQ(readRasterFile(folder.file("whole.grid")).depths(0, 0), 1.2345678f);

    saveDataSetRange(folder.file("part.asc"), range, false, {}, l.data.grid, l.data.header, {}, noProgress(), messages);
    EXPECT_EQ(coordinateSystemBeside(folder.file("part.asc")).epsg, 32630);
    // Exact positions in the ESRI header, a float would put them half a metre off.
    EXPECT_NE(fixtures::readText(folder.file("part.asc")).find("xllcorner    500000.625\r\n"), std::string::npos);
    saveDataSetRange(folder.file("points.xyz"), range, true, {}, l.data.grid, l.data.header, {}, noProgress(),
                     messages);
    EXPECT_FALSE(fs::exists(folder.file("points.prj")));
    EXPECT_TRUE(messages.texts.empty());

    // The difference grid and the reduced copy take the same way.
    saveComputedGrid(folder.file("diff.nc"), editedValues(l.data.grid.matrix), {}, l.data.header, {}, noProgress(),
                     messages);
    EXPECT_EQ(readRasterFile(folder.file("diff.nc")).header.crs.epsg, 32630);
    ASSERT_TRUE(saveDecimatedCopy(folder.file("half.tif"), 2, {}, l.data.grid, l.data.header, {}, noProgress(),
                                  messages));
    const RasterFileContents half = readRasterFile(folder.file("half.tif"));
    EXPECT_EQ(half.header.ncols, 2);
    EXPECT_EQ(half.header.dx, 2 * kStep);
    // An unknown format is refused and nothing is written.
    GridSaveOptions unknown;
    unknown.format = "NoSuchFormat";
    EXPECT_THROW(saveDataSetRange(folder.file("bad.x"), range, false, unknown, l.data.grid, l.data.header, {},
                                  noProgress(), messages),
                 Error);
    EXPECT_FALSE(fs::exists(folder.file("bad.x")));
}

// The read-out's latitude and longitude for a projected system; none for degrees.
TEST(DataSetFiles, LatitudeAndLongitudeOfProjectedSystems) {
    CoordinateSystem utm;
    utm.epsg = 32630;
    const ToLatLong toLatLong = latLongOfSystem(utm);
    ASSERT_TRUE(toLatLong);
    const EastNorth g = toLatLong({500000, 5983522});  // the central meridian at 54 degrees north
    EXPECT_NEAR(g.easting, -3.0, 1e-9);
    EXPECT_NEAR(g.northing, 54.0, 1e-5);
    CoordinateSystem degrees;
    degrees.epsg = 4326;
    EXPECT_FALSE(latLongOfSystem(degrees));
    EXPECT_FALSE(latLongOfSystem({}));
    EXPECT_EQ(coordinateSystemSummary(utm), "WGS 84 / UTM zone 30N (EPSG:32630)");
}

// A replayed vector import takes the coordinate system of the .prj beside its file, as
// the dialog's and the grid command's imports do.
TEST(DataSetFiles, AReplayedVectorImportKeepsItsFilesSystem) {
    TempFolder folder;
    const std::string xyz = folder.file("points.xyz");
    fixtures::writeText(xyz, "500000 5700000 1\n500100 5700000 2\n500000 5700100 3\n500100 5700100 4\n500050 5700050 2.5\n");
    fixtures::writeText(folder.file("points.prj"), esriPrjText(coordinateSystemFromText("EPSG:32630")));
    VectorImportSettings settings;
    settings.path = xyz;
    settings.targetLength = 5;
    CollectedMessages messages;
    DataSet imported;
    ImportLocation location;
    const ImportedGrid grid = importVectorData(settings, location, NumberFormat{},
                                               coordinateSystemBesideFile(xyz, messages), noProgress(), messages);
    ASSERT_TRUE(takeOverImport(grid, imported.grid.matrix, imported.header, messages));
    ASSERT_EQ(imported.header.crs.epsg, 32630);
    const EditLogSource source = vectorSource(settings, imported.location, NumberFormat{}, imported);

    const SourceData again = loadSource(source, xyz, noProgress(), messages, sourceReaders());
    EXPECT_EQ(again.data.header.crs.epsg, 32630);
    EXPECT_FALSE(loadSource(source, xyz, noProgress(), messages).data.header.crs.known())
        << "the core alone reads no .prj";
}
