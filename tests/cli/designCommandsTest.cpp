// depthforge-cli profile and channel, run as the real program: the profile against an
// independent bilinear sampling of GDAL's reading of the same file, the channel's volumes
// against answers worked out by hand, its edit log replayed by apply, and its centreline
// from line files in another coordinate system (written through OGR and PROJ).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include "cliFixture.h"

using clitest::CliRun;
using clitest::readAll;

namespace {

// 7 x 5 cells of 10 m, uneven values and one cell without data, so that a swapped row
// and column or a wrong half-cell shows.
const char* const kSurvey =
    "ncols 7\nnrows 5\nxllcorner 1000\nyllcorner 2000\ncellsize 10\nNODATA_value -9999\n"
    "1 2 4 7 11 16 22\n"
    "3 5 8 12 -9999 23 30\n"
    "6 9 13 18 24 31 39\n"
    "10 14 19 25 32 40 49\n"
    "15 20 26 33 41 50 60\n";

// The value at (x, y) from GDAL's reading of the file, interpolated here on its own:
// NaN outside the square of cell centres or next to a cell without data.
double gdalBilinear(const std::string& path, double x, double y) {
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    if (!ds) return -1e300;
    double gt[6];
    GDALGetGeoTransform(ds, gt);
    const int w = GDALGetRasterXSize(ds), h = GDALGetRasterYSize(ds);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    std::vector<double> v(static_cast<std::size_t>(w * h));
    if (GDALRasterIO(band, GF_Read, 0, 0, w, h, v.data(), w, h, GDT_Float64, 0, 0) != CE_None) v.assign(v.size(), NAN);
    int hasNoData = 0;
    const double noData = GDALGetRasterNoDataValue(band, &hasNoData);
    GDALClose(ds);
    const double px = (x - gt[0]) / gt[1] - 0.5, py = (y - gt[3]) / gt[5] - 0.5;
    if (px < 0 || py < 0 || px > w - 1 || py > h - 1) return NAN;
    const int i = std::min(static_cast<int>(px), w - 2), j = std::min(static_cast<int>(py), h - 2);
    auto at = [&](int c, int r) {
        const double value = v[static_cast<std::size_t>(r * w + c)];
        return hasNoData && value == noData ? NAN : value;
    };
    const double fx = px - i, fy = py - j;
    const double top = at(i, j) * (1 - fx) + at(i + 1, j) * fx, bottom = at(i, j + 1) * (1 - fx) + at(i + 1, j + 1) * fx;
    return top * (1 - fy) + bottom * fy;
}

std::vector<std::vector<std::string>> csvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : clitest::lines(text)) {
        std::vector<std::string> fields;
        std::string field;
        std::istringstream in(line);
        while (std::getline(in, field, ',')) fields.push_back(field);
        if (!line.empty() && line.back() == ',') fields.emplace_back();
        rows.push_back(fields);
    }
    return rows;
}

class DesignCommands : public clitest::CliFixture {};

TEST_F(DesignCommands, ProfileEqualsABilinearSamplingOfGdalsReading) {
    const std::string survey = write("survey.asc", kSurvey);
    // The second grid: every value 0.5 m deeper.
    ASSERT_EQ(run("export '" + survey + "' '" + file("deeper.asc") + "' lower:0.5 --decimals exact").code, 0);
    // Across the grid and back along a slant: crosses the cell without data and the edge.
    const CliRun r = run("profile '" + survey + "' --line '1001,2043;1068,2021;1030,2004' --step 3.7 --against '" +
                         file("deeper.asc") + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    const auto rows = csvRows(r.out);
    ASSERT_GT(rows.size(), 20u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"distance", "x", "y", "depth", "against"}));
    int empty = 0;
    double lastDistance = -1;
    for (std::size_t k = 1; k < rows.size(); ++k) {
        ASSERT_EQ(rows[k].size(), 5u) << k;
        const double distance = std::stod(rows[k][0]), x = std::stod(rows[k][1]), y = std::stod(rows[k][2]);
        EXPECT_GE(distance, lastDistance);
        lastDistance = distance;
        const double expected = gdalBilinear(survey, x, y);
        if (std::isnan(expected)) {
            EXPECT_EQ(rows[k][3], "") << x << "," << y;
            EXPECT_EQ(rows[k][4], "");
            ++empty;
        } else {
            EXPECT_NEAR(std::stod(rows[k][3]), expected, 1e-5 * std::max(1.0, expected)) << x << "," << y;
            EXPECT_NEAR(std::stod(rows[k][4]), expected + 0.5, 1e-5 * std::max(1.0, expected)) << x << "," << y;
        }
    }
    EXPECT_GT(empty, 0);
    EXPECT_NEAR(lastDistance, std::hypot(67, 22) + std::hypot(38, 17), 1e-9);

    const CliRun json = run("profile --json '" + survey + "' --line '1015,2048;1015,2008'");
    ASSERT_EQ(json.code, 0) << json.err;
    const nlohmann::json j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["step"], 10.0);
    ASSERT_EQ(j["samples"].size(), 5u);
    EXPECT_EQ(j["samples"][0]["depth"], nullptr);  // within half a cell of the edge
    EXPECT_NEAR(j["samples"][1]["depth"].get<double>(), 2 + 0.7 * 3, 1e-6);
    EXPECT_NEAR(j["samples"][4]["depth"].get<double>(), 14 + 0.7 * 6, 1e-5);
}

TEST_F(DesignCommands, ProfileRefusesWhatMakesNoLine) {
    const std::string survey = write("survey.asc", kSurvey);
    const std::string bare = write("bare.txt", "1 2 3\n4 5 6\n");
    struct Case {
        std::string args;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"'" + survey + "' --line '1000,2000'", 2, "--line: A line needs at least 2 vertices"},
        {"'" + survey + "' --line '1000,2000;1010,2010' --step 0", 2, "--step takes a number of metres above 0"},
        {"'" + bare + "' --line '0,0;1,1'", 1, "no place in map coordinates"},
    };
    for (const Case& c : cases) {
        const CliRun r = run("profile " + c.args);
        EXPECT_EQ(r.code, c.code) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// A flat bed at 2 m, 300 x 60 cells of 1 m, corner (0, 0).
std::string flatBed() {
    std::ostringstream s;
    s << "ncols 300\nnrows 60\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n";
    for (int r = 0; r < 60; ++r) {
        for (int c = 0; c < 300; ++c) s << (c ? " 2" : "2");
        s << "\n";
    }
    return s.str();
}

TEST_F(DesignCommands, ChannelVolumesByHandAndItsLogReplays) {
    const std::string bed = write("bed.asc", flatBed());
    // 200 m of a channel 20 m wide at 5 m, slopes 1 : 2, 0.5 m overdepth: by hand 78 m2 and
    // 16.5 m2 of section.
    const std::string design = "--centreline '50,30;250,30' --width 20 --depth 5 --slope 2 --overdepth 0.5";
    const CliRun r = run("channel '" + bed + "' '" + file("dredged.asc") + "' " + design +
                         " --sections 50 --json --decimals 2 --log-out '" + file("channel.json") + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_NEAR(j["length"].get<double>(), 200, 1e-9);
    EXPECT_NEAR(j["above_design"]["cells"].get<double>(), 78 * 200, 1e-6);
    EXPECT_NEAR(j["above_design"]["end_areas"].get<double>(), 78 * 200, 78 * 200 * 1e-4);
    EXPECT_NEAR(j["within_overdepth"]["cells"].get<double>(), 16.5 * 200, 1e-6);
    EXPECT_EQ(j["cells_lowered"], 32 * 200);
    ASSERT_EQ(j["sections"].size(), 4u);
    EXPECT_EQ(j["sections"][3]["to"], 200.0);
    EXPECT_NEAR(j["sections"][3]["above_design"]["cells"].get<double>(), 78 * 50, 1e-6);

    // The dredged grid: the bottom at 5 m, the slope at 12.5 m off the centreline.
    const std::string dredged = readAll(file("dredged.asc"));
    const CliRun section = run("profile '" + file("dredged.asc") + "' --line '100.5,30.5;100.5,17.5' --step 13");
    ASSERT_EQ(section.code, 0) << section.err;
    const auto rows = csvRows(section.out);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][3], "5");
    EXPECT_EQ(rows[2][3], "3.75");

    // The log made again on the bed by apply: the same grid.
    const CliRun replay = run("apply '" + bed + "' '" + file("channel.json") + "' '" + file("again.asc") + "' --decimals 2");
    ASSERT_EQ(replay.code, 0) << replay.err;
    EXPECT_EQ(readAll(file("again.asc")), dredged);

    // Readable lines without --json.
    const CliRun text = run("channel '" + bed + "' '" + file("text.asc") + "' " + design);
    ASSERT_EQ(text.code, 0) << text.err;
    EXPECT_NE(text.out.find("Above the design depth: 15600 m3 by the cells"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Within the overdepth:   3300 m3 by the cells"), std::string::npos) << text.out;
}

TEST_F(DesignCommands, ChannelRefusalsLeaveNoOutput) {
    const std::string bed = write("bed.asc", flatBed());
    struct Case {
        std::string args;
        int code;
        const char* message;
    };
    const std::string rest = " --depth 5 --slope 2 --overdepth 0.5";
    const Case cases[] = {
        {"--centreline '50,30;250,30' --width 0" + rest, 2, "--width takes a number of metres above 0, not '0'"},
        {"--centreline '50,30;250,30' --width 20 --depth 5 --slope -1 --overdepth 0.5", 2, "--slope takes N"},
        {"--centreline '50,30;250,30' --width 20 --depth 5 --slope 2 --overdepth x", 2, "--overdepth takes"},
        {"--centreline '50,30' --width 20" + rest, 2, "--centreline: A line needs at least 2 vertices"},
        {"--centreline '50,30;50,30' --width 20" + rest, 1, "no length"},
    };
    for (const Case& c : cases) {
        const CliRun r = run("channel '" + bed + "' '" + file("out.asc") + "' " + c.args);
        EXPECT_EQ(r.code, c.code) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(file("out.asc")));
    }
}

// The flat bed in UTM zone 30N, and its .prj.
std::string utmBed() {
    std::string bed = flatBed();
    bed.replace(bed.find("xllcorner 0"), 11, "xllcorner 500000");
    bed.replace(bed.find("yllcorner 0"), 11, "yllcorner 5700000");
    return bed;
}
std::string utmPrj() {
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, 32630);
    OSRMorphToESRI(srs);
    char* wkt = nullptr;
    OSRExportToWkt(srs, &wkt);
    const std::string text = wkt;
    CPLFree(wkt);
    OSRDestroySpatialReference(srs);
    return text;
}

// Lines named by `names`, given in UTM zone 30N, written through an OGR driver in
// EPSG:epsg (positions transformed by PROJ).
void writeLines(const std::string& path, const char* driver, int epsg,
                const std::vector<std::vector<std::pair<double, double>>>& lines, const std::vector<std::string>& names) {
    GDALAllRegister();
    OGRSpatialReferenceH grid = OSRNewSpatialReference(nullptr), file = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(grid, 32630);
    OSRImportFromEPSG(file, epsg);
    OSRSetAxisMappingStrategy(grid, OAMS_TRADITIONAL_GIS_ORDER);
    OSRSetAxisMappingStrategy(file, OAMS_TRADITIONAL_GIS_ORDER);
    OGRCoordinateTransformationH toFile = OCTNewCoordinateTransformation(grid, file);
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName(driver), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(ds, nullptr) << path;
    OGRLayerH layer = GDALDatasetCreateLayer(ds, "centrelines", file, wkbLineString, nullptr);
    OGRFieldDefnH field = OGR_Fld_Create("name", OFTString);
    OGR_L_CreateField(layer, field, TRUE);
    OGR_Fld_Destroy(field);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        OGRGeometryH line = OGR_G_CreateGeometry(wkbLineString);
        for (auto [x, y] : lines[k]) {
            OCTTransform(toFile, 1, &x, &y, nullptr);
            OGR_G_AddPoint_2D(line, x, y);
        }
        OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "name"), names[k].c_str());
        OGR_F_SetGeometryDirectly(f, line);
        EXPECT_EQ(OGR_L_CreateFeature(layer, f), OGRERR_NONE);
        OGR_F_Destroy(f);
    }
    GDALClose(ds);
    OCTDestroyCoordinateTransformation(toFile);
    OSRDestroySpatialReference(grid);
    OSRDestroySpatialReference(file);
}

TEST_F(DesignCommands, ChannelCentrelineFromALineFileInAnotherSystem) {
    const std::string bed = write("bed.asc", utmBed());
    write("bed.prj", utmPrj());
    const std::vector<std::pair<double, double>> centre{{500050, 5700030}, {500250, 5700030}};
    const std::string design = " --width 20 --depth 5 --slope 2 --overdepth 0.5 --sections 50 --json --decimals 3";
    const CliRun typed =
        run("channel '" + bed + "' '" + file("typed.asc") + "' --centreline '500050,5700030;500250,5700030'" + design);
    ASSERT_EQ(typed.code, 0) << typed.err;
    const nlohmann::json expected = nlohmann::json::parse(typed.out);
    EXPECT_NEAR(expected["above_design"]["cells"].get<double>(), 78 * 200, 1e-6);

    // The same line in longitude and latitude (KML), and as the second of two lines of a
    // GeoPackage in web Mercator, chosen by name and by number: the same channel.
    writeLines(file("centre.kml"), "KML", 4326, {centre}, {"centre"});
    writeLines(file("lines.gpkg"), "GPKG", 3857, {{{500000, 5700000}, {500010, 5700010}}, centre}, {"spur", "main"});
    for (const std::string& source : {file("centre.kml"), file("lines.gpkg") + ":main", file("lines.gpkg") + ":2"}) {
        const CliRun r = run("channel '" + bed + "' '" + file("fromfile.asc") + "' --centreline-file '" + source + "'" +
                             design);
        ASSERT_EQ(r.code, 0) << source << ": " << r.err;
        const nlohmann::json j = nlohmann::json::parse(r.out);
        EXPECT_NEAR(j["length"].get<double>(), 200, 1e-3) << source;
        EXPECT_NEAR(j["above_design"]["cells"].get<double>(), 78 * 200, 1e-6) << source;
        EXPECT_EQ(j["cells_lowered"], expected["cells_lowered"]) << source;
        EXPECT_EQ(readAll(file("fromfile.asc")), readAll(file("typed.asc"))) << source;
    }

    // Which of several is meant must be said; a polygon file holds no line; both
    // --centreline and --centreline-file, or neither, is a usage error. Nothing written.
    struct Case {
        std::string args;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"--centreline-file '" + file("lines.gpkg") + "'", 1, "holds 2 lines: choose one by number or name"},
        {"--centreline-file '" + file("lines.gpkg") + ":side'", 1, "holds no line \"side\""},
        {"--centreline-file '" + file("missing.kml") + "'", 1, "missing.kml"},
        {"--centreline '500050,5700030;500250,5700030' --centreline-file '" + file("centre.kml") + "'", 2, "excludes"},
        {"", 2, "--centreline or --centreline-file"},
    };
    for (const Case& c : cases) {
        const CliRun r = run("channel '" + bed + "' '" + file("out.asc") + "' " + c.args + design);
        EXPECT_EQ(r.code, c.code) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(file("out.asc")));
    }
    // A CSV of x,y is a line in the grid's system.
    write("centre.csv", "x,y\n500050,5700030\n500250,5700030\n");
    const CliRun csv = run("channel '" + bed + "' '" + file("csv.asc") + "' --centreline-file '" + file("centre.csv") +
                           "'" + design);
    ASSERT_EQ(csv.code, 0) << csv.err;
    EXPECT_EQ(readAll(file("csv.asc")), readAll(file("typed.asc")));
}

}  // namespace

// spikes lists a spike on a sloping survey with its position and expected depth, in CSV
// and JSON; export's despike removes exactly it, and a threshold that is no number is a
// usage error.
TEST_F(DesignCommands, SpikesListedAndRemoved) {
    std::ostringstream s;
    s << "ncols 12\nnrows 10\nxllcorner 500000\nyllcorner 6000000\ncellsize 5\nNODATA_value -9999\n";
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 12; ++c) s << (10 + 0.5 * c + 0.25 * r + (c == 7 && r == 2 ? 1.5 : 0)) << (c < 11 ? " " : "\n");
    const std::string survey = write("spiky.asc", s.str());

    const CliRun csv = run("spikes '" + survey + "'");
    ASSERT_EQ(csv.code, 0) << csv.err;
    const auto rows = csvRows(csv.out);
    ASSERT_EQ(rows.size(), 2u) << csv.out;
    EXPECT_EQ(rows[0], (std::vector<std::string>{"column", "row", "x", "y", "depth", "expected"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"7", "2", "500037.5", "6000037.5", "15.5", "14"}));

    const CliRun json = run("spikes '" + survey + "' --json --threshold 3");
    ASSERT_EQ(json.code, 0) << json.err;
    const nlohmann::json j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["threshold"], 3.0);
    ASSERT_EQ(j["spikes"].size(), 1u);
    EXPECT_EQ(j["spikes"][0]["column"], 7);
    EXPECT_NEAR(j["spikes"][0]["expected"].get<double>(), 14, 1e-4);

    const std::string out = file("despiked.asc");
    const CliRun removed = run("export '" + survey + "' '" + out + "' despike:4");
    ASSERT_EQ(removed.code, 0) << removed.err;
    const std::string text = readAll(out);
    EXPECT_NE(text.find(" -3e+038 "), std::string::npos) << text;
    EXPECT_EQ(run("spikes '" + out + "'").out, "column,row,x,y,depth,expected\n");

    for (const char* bad : {"--threshold x", "--threshold 0.5", "--threshold 5000"}) {
        const CliRun r = run("spikes '" + survey + "' " + bad);
        EXPECT_EQ(r.code, 2) << bad;
        EXPECT_NE(r.err.find("--threshold takes a number from 1 to 1000"), std::string::npos) << r.err;
    }
}
