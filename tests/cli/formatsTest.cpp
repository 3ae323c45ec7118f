// depthforge-cli in the field's conventions, run as the real program: standard input and
// output, the map window, decimals, the xyz choices, numbers whatever the locale, and the
// raster formats GDAL reads and writes (where the component is built).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cliFixture.h"

#if DF_TEST_GDAL
#include <gdal.h>

#include "coordinateSystems.h"
#include "gdalFixtures.h"
#endif

namespace fs = std::filesystem;
using clitest::CliRun;
using clitest::lines;
using clitest::readAll;

namespace {

class CliFormats : public clitest::CliFixture {};

// 3 rows, 4 columns of 10 m from (500000.5, 5700000): x 500000.5 to 500040.5, y 5700000 to 5700030.
const std::string kEsri =
    "ncols 4\nnrows 3\nxllcorner 500000.5\nyllcorner 5700000\ncellsize 10\nNODATA_value -9999\n"
    "1.25 2 3 4\n"
    "5 -9999 7.125 8\n"
    "9 10 11 12.345\n";

}  // namespace

// "-" reads standard input and writes standard output where a file is expected; a
// volume report beside a grid on standard output goes to standard error.
TEST_F(CliFormats, StandardInputAndOutput) {
    const std::string grid = write("grid.asc", kEsri);
    const CliRun piped = run("export - - --range 1:2,1:2", "LC_ALL=C", grid);
    ASSERT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(piped.out,
              "ncols        2\r\nnrows        2\r\nxllcorner    500010.5\r\nyllcorner    5700000\r\ncellsize     10\r\n"
              "NODATA_value -3e+038\r\n-3e+038 7.1\r\n10 11");
    const CliRun info = run("info --json -", "LC_ALL=C", grid);
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_EQ(nlohmann::json::parse(info.out)["file"], "-");
    EXPECT_EQ(nlohmann::json::parse(info.out)["nodata_cells"], 1);

    const std::string points = write("points.xyz", "0 0 1\n10 0 2\n0 10 3\n10 10 4\n5 5 2.5\n");
    const CliRun gridded = run("grid - - --target 4 --xyz", "LC_ALL=C", points);
    ASSERT_EQ(gridded.code, 0) << gridded.err;
    EXPECT_EQ(lines(gridded.out).size(), 16u);  // 4 x 4 nodes, one a line

    const CliRun diff = run("diff - '" + grid + "' - --json", "LC_ALL=C", grid);
    ASSERT_EQ(diff.code, 0) << diff.err;
    EXPECT_EQ(diff.out.substr(0, 14), "ncols        4");
    EXPECT_EQ(nlohmann::json::parse(diff.err)["compared_cells"], 11);

    // Failures name standard input as "-", and leave no scratch copy of it behind.
    const CliRun bad = run("info -", "LC_ALL=C", write("bad.csv", "1;2\n3;x\n"));
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.err, "error: 'x' at line 2, column 3 is not a valid floating point value\n");
    EXPECT_EQ(run("diff - - x.asc").code, 2);
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
        EXPECT_EQ(e.path().filename().string().rfind("depthforge-stdin-", 0), std::string::npos) << e.path();

    // --quiet: no warnings, the output as before.
    const std::string shortGrid = write("short.csv", "1;2;3\n4\n");
    const CliRun loud = run("info '" + shortGrid + "'");
    const CliRun quiet = run("info --quiet '" + shortGrid + "'");
    EXPECT_NE(loud.err, "");
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, loud.out);
}

// --window takes the cells a window in map coordinates overlaps; --decimals and the xyz
// choices shape the text written.
TEST_F(CliFormats, WindowDecimalsAndXyzChoices) {
    const std::string grid = write("grid.asc", kEsri);
    struct Case {
        const char* name;
        std::string args;
        std::string body;  // the output after an ESRI header; all of it for xyz
    };
    const Case cases[] = {
        {"window along cell edges", "--window 500010.5,5700000,500030.5,5700020", "-3e+038 7.1\r\n10 11"},
        {"window inside cells", "--window 500012,5700001,500039,5700019", "-3e+038 7.1 8\r\n10 11 12.3"},
        {"window beyond the grid", "--window 0,0,9e6,9e6", "1.2 2 3 4\r\n5 -3e+038 7.1 8\r\n9 10 11 12.3"},
        {"three decimals", "--range 2:3,1:2 --decimals 3", "7.125 8\r\n11 12.345"},
        {"no decimals", "--range 0:1,0:1 --decimals 0", "1 2\r\n5 -3e+038"},
        {"exact", "--range 0:3,0:1 --decimals exact", "1.25 2 3 4\r\n5 -3e+038 7.125 8"},
        {"xyz at cell centres without no data", "--xyz --skip-nodata --cell-centres --range 0:1,0:1",
         "500005.5,5700025,1.2\r\n500015.5,5700025,2\r\n500005.5,5700015,5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = run("export '" + grid + "' - " + c.args);
        ASSERT_EQ(r.code, 0) << r.err;
        const std::size_t header = r.out.find("NODATA_value -3e+038\r\n");
        EXPECT_EQ(header == std::string::npos ? r.out : r.out.substr(header + 22), c.body);
    }
    const CliRun outside = run("export '" + grid + "' - --window 600000,5700000,600100,5700100");
    EXPECT_EQ(outside.code, 1);
    EXPECT_EQ(outside.err,
              "error: --window lies outside the grid, which covers x 500000.5 to 500040.5 and y 5700000 to 5700030\n");
    const CliRun narrow = run("export '" + grid + "' - --window 500001,5700000,500002,5700030");
    EXPECT_EQ(narrow.code, 1);
    EXPECT_EQ(narrow.err, "error: --window covers column 0 alone; an export takes two columns or more\n");
    const CliRun reduced = run("decimate '" + grid + "' - --factor 2 --decimals 3");
    ASSERT_EQ(reduced.code, 0) << reduced.err;
    EXPECT_EQ(reduced.out.substr(reduced.out.rfind('\n') + 1), "2.75 5.531");  // block means of the northern rows
}

// --decimals exact writes every float in the shortest text that reads back to it: random
// values from 1e-6 to 1e7 come back bit for bit, where nine decimals lose the small ones.
TEST_F(CliFormats, ExactDecimalsKeepEveryFloat) {
    std::mt19937 random(28);
    std::uniform_real_distribution<double> exponent(-6, 7), unit(0, 1);
    std::vector<float> values;
    std::string text = "ncols 50\nnrows 40\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
    for (int r = 0; r < 40; ++r) {
        for (int c = 0; c < 50; ++c) {
            const float v = static_cast<float>((unit(random) < 0.5 ? -1 : 1) * std::pow(10.0, exponent(random)));
            values.push_back(v);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.9g ", static_cast<double>(v));
            text += buf;
        }
        text += "\n";
    }
    const std::string in = write("random.asc", text);
    auto written = [&](const std::string& decimals) {
        const CliRun r = run("export --max-depth 100000000 --max-height 100000000 '" + in + "' - --decimals " + decimals);
        EXPECT_EQ(r.code, 0) << r.err;
        std::vector<float> out;
        std::istringstream cells(r.out.substr(r.out.find("NODATA_value -3e+038\r\n") + 22));
        for (std::string field; cells >> field;) out.push_back(std::strtof(field.c_str(), nullptr));
        return out;
    };
    const std::vector<float> exact = written("exact");
    ASSERT_EQ(exact.size(), values.size());
    for (std::size_t k = 0; k < values.size(); ++k)
        ASSERT_EQ(std::bit_cast<std::uint32_t>(exact[k]), std::bit_cast<std::uint32_t>(values[k])) << values[k];
    const std::vector<float> nine = written("9");
    ASSERT_EQ(nine.size(), values.size());
    EXPECT_FALSE(std::equal(nine.begin(), nine.end(), values.begin()));
    EXPECT_EQ(run("export '" + in + "' - --decimals most").code, 2);
}

// A script's output does not depend on the locale it runs under; with --regional-numbers
// a decimal comma is written, with semicolons between xyz fields, and read back by our own
// loaders.
TEST_F(CliFormats, NumbersWhateverTheLocale) {
    const std::string grid = write("grid.asc", kEsri);
    const CliRun c = run("export --xyz '" + grid + "' - --range 0:1,0:1", "LC_ALL=C");
    const CliRun german = run("export --xyz '" + grid + "' - --range 0:1,0:1", "LC_ALL=de_DE.UTF-8");
    ASSERT_EQ(german.code, 0) << german.err;
    EXPECT_EQ(german.out, c.out);
    EXPECT_EQ(lines(german.out).front(), "500000.5,5700020,1.2");
    EXPECT_EQ(run("info --json '" + grid + "'", "LC_ALL=de_DE.UTF-8").out, run("info --json '" + grid + "'").out);

    const CliRun regional =
        run("export --regional-numbers --xyz --skip-nodata '" + grid + "' '" + file("regional.xyz") + "' --decimals 3",
            "LC_ALL=de_DE.UTF-8");
    ASSERT_EQ(regional.code, 0) << regional.err;
    const std::vector<std::string> written = lines(readAll(file("regional.xyz")));
    EXPECT_EQ(written.front(), "500000,5;5700020;1,25");
    EXPECT_EQ(written.at(5), "500020,5;5700010;7,125");
    // Our vector import reads the file back in the same format, and an ESRI grid too.
    const CliRun back = run("grid --regional-numbers '" + file("regional.xyz") + "' '" + file("back.asc") +
                                "' --target 4 --decimals 3",
                            "LC_ALL=de_DE.UTF-8");
    ASSERT_EQ(back.code, 0) << back.err;
    // Nodes 10 m apart from the westernmost point, each its cell's centre: the corner 5 m west.
    EXPECT_NE(readAll(file("back.asc")).find("xllcorner    499995,5\r\n"), std::string::npos);
    const CliRun esri = run("export --regional-numbers '" + grid + "' '" + file("regional.asc") + "'",
                            "LC_ALL=de_DE.UTF-8");
    ASSERT_EQ(esri.code, 0) << esri.err;
    const CliRun reread = run("info --json --regional-numbers '" + file("regional.asc") + "'", "LC_ALL=de_DE.UTF-8");
    ASSERT_EQ(reread.code, 0) << reread.err;
    EXPECT_EQ(nlohmann::json::parse(reread.out)["max"], 12.3);
    // The window's numbers follow the format too: semicolons between them with a comma.
    const CliRun window = run("export --regional-numbers '" + grid + "' - --window '500010,5;5700000;500030,5;5700020'",
                              "LC_ALL=de_DE.UTF-8");
    ASSERT_EQ(window.code, 0) << window.err;
    EXPECT_NE(window.out.find("ncols        2\r\n"), std::string::npos);
}

#if DF_TEST_GDAL

namespace {

// The survey as another program writes it: elevations up, -9999 for no data, UTM 30N,
// positions finer than a float holds.
fixtures::RasterFixture survey(const std::string& format) {
    fixtures::RasterFixture raster;
    raster.format = format;
    raster.cols = 4;
    raster.rows = 3;
    raster.bands = {{-1.0, -2.0, -9999.0, -4.0, -5.0, 6.5, -7.0, -8.0, -9.0, -10.0, -11.0, -12.3456789}};
    raster.geotransform = {{500000.125, 0.5, 0.0, 5700001.625, 0.0, -0.5}};
    raster.crs = "EPSG:32630";
    raster.noData = -9999.0;
    return raster;
}

std::array<double, 6> geotransformOf(const std::string& path) {
    std::array<double, 6> gt{};
    GDALDatasetH d = GDALOpen(path.c_str(), GA_ReadOnly);
    EXPECT_NE(d, nullptr) << path;
    if (d) {
        GDALGetGeoTransform(d, gt.data());
        GDALClose(d);
    }
    return gt;
}

// A classic NetCDF file as a CF writer without a grid mapping makes it: axes lat and lon
// with units degrees_north and degrees_east, a float variable z(lat, lon) of 3 x 4. Written
// byte by byte, since GDAL's writer always adds a grid mapping.
void writeCfLongitudeLatitudeNetcdf(const std::string& path) {
    std::string out;
    auto int32 = [&out](std::int32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
    };
    auto name = [&](const std::string& s) {
        int32(static_cast<std::int32_t>(s.size()));
        out += s;
        out.append((4 - s.size() % 4) % 4, '\0');
    };
    auto header = [&](std::int32_t dataStart) {
        out.clear();
        out += "CDF";
        out += '\x01';
        int32(0);                                               // records
        int32(0x0A), int32(2), name("lat"), int32(3), name("lon"), int32(4);  // dimensions
        int32(0), int32(0);                                     // no global attributes
        int32(0x0B), int32(3);                                  // variables
        const std::pair<const char*, const char*> axes[] = {{"lat", "degrees_north"}, {"lon", "degrees_east"}};
        std::int32_t begin = dataStart;
        for (int axis = 0; axis < 2; ++axis) {
            name(axes[axis].first), int32(1), int32(axis);
            int32(0x0C), int32(1), name("units"), int32(2), name(axes[axis].second);  // NC_CHAR text
            const std::int32_t size = axis == 0 ? 3 * 8 : 4 * 8;
            int32(6), int32(size), int32(begin);  // NC_DOUBLE
            begin += size;
        }
        name("z"), int32(2), int32(0), int32(1), int32(0), int32(0), int32(5), int32(12 * 4), int32(begin);
    };
    header(0);
    header(static_cast<std::int32_t>(out.size()));
    auto float64 = [&](double v) {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((bits >> shift) & 0xFF);
    };
    for (double lat : {-8.0, -8.1, -8.2}) float64(lat);
    for (double lon : {-35.0, -34.9, -34.8, -34.7}) float64(lon);
    for (int i = 0; i < 12; ++i) int32(static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(static_cast<float>(i))));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
}

}  // namespace

// The file's own coordinate system wins: --degrees on a projected file is refused naming
// its system (exit 1, nothing written); a geographic NetCDF is re-gridded onto a typed zone
// without --degrees; the edit log records the choice as applied, not as typed.
TEST_F(CliFormats, TheFilesOwnSystemWins) {
    fixtures::makeRaster(file("utm.tif"), survey("GTiff"));
    fixtures::RasterFixture degrees = survey("netCDF");
    degrees.geotransform = {{-3.5, 0.25, 0.0, 50.75, 0.0, -0.25}};
    degrees.crs = "EPSG:4326";
    fixtures::makeRaster(file("degrees.nc"), degrees);

    const CliRun refused = run("export --zone 30U --degrees '" + file("utm.tif") + "' '" + file("out.asc") + "'");
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("--degrees does not apply"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("WGS 84 / UTM zone 30N (EPSG:32630)"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(file("out.asc")));

    const auto regridded = nlohmann::json::parse(run("info --json --zone 30U '" + file("degrees.nc") + "'").out);
    EXPECT_EQ(regridded["crs"]["epsg"], 32630);
    EXPECT_GT(regridded["easting"].get<double>(), 400000);
    const auto kept = nlohmann::json::parse(run("info --json '" + file("degrees.nc") + "'").out);
    EXPECT_EQ(kept["crs"]["epsg"], 4326);
    EXPECT_DOUBLE_EQ(kept["easting"].get<double>(), -3.5);

    // A zone remembered from another file does nothing to a projected one, and the log says so.
    const CliRun logged = run("export --zone 31U '" + file("utm.tif") + "' '" + file("out.tif") + "' raise:1 --log-out '" +
                              file("log.json") + "'");
    ASSERT_EQ(logged.code, 0) << logged.err;
    const auto log = nlohmann::json::parse(readAll(file("log.json")));
    EXPECT_EQ(log["source"]["zone"], "");
    EXPECT_EQ(log["source"]["degrees"], false);
    const CliRun geographicLog = run("export --zone 30U '" + file("degrees.nc") + "' '" + file("out2.tif") +
                                     "' --log-out '" + file("log2.json") + "'");
    ASSERT_EQ(geographicLog.code, 0) << geographicLog.err;
    const auto log2 = nlohmann::json::parse(readAll(file("log2.json")));
    EXPECT_EQ(log2["source"]["zone"], "30U");
    EXPECT_EQ(log2["source"]["degrees"], true);

    // CF longitude and latitude axes without a grid mapping are degrees too: kept as such
    // without a zone, re-gridded onto the zone typed without --degrees.
    writeCfLongitudeLatitudeNetcdf(file("cf.nc"));
    const CliRun cfKept = run("info --json '" + file("cf.nc") + "'");
    ASSERT_EQ(cfKept.code, 0) << cfKept.err;
    const auto cf = nlohmann::json::parse(cfKept.out);
    EXPECT_EQ(cf["crs"]["epsg"], 4326);
    EXPECT_NEAR(cf["easting"].get<double>(), -35.05, 1e-9);
    const CliRun cfZone = run("info --json --zone 25L '" + file("cf.nc") + "'");
    ASSERT_EQ(cfZone.code, 0) << cfZone.err;
    const auto cfRegridded = nlohmann::json::parse(cfZone.out);
    EXPECT_EQ(cfRegridded["crs"]["epsg"], 32725);
    EXPECT_GT(cfRegridded["easting"].get<double>(), 200000);
}

// GeoTIFF, NetCDF and an ESRI grid with its .prj, made through GDAL's API: header, no
// data, coordinate system and values as info reports them.
TEST_F(CliFormats, GdalRastersThroughInfo) {
    fixtures::makeRaster(file("survey.tif"), survey("GTiff"));
    fixtures::makeRaster(file("survey.nc"), survey("netCDF"));
    fixtures::RasterFixture esri = survey("AAIGrid");
    esri.geotransform = {{500000.0, 0.5, 0.0, 5700001.5, 0.0, -0.5}};
    fixtures::makeRaster(file("survey.asc"), esri);
    struct Case {
        const char* file;
        const char* format;
        double easting, northing;
        double max;
    };
    for (const Case& c : {Case{"survey.tif", "GTiff", 500000.125, 5700000.125, 12.345679},
                          Case{"survey.nc", "netCDF", 500000.125, 5700000.125, 12.345679},
                          Case{"survey.asc", "AAIGrid", 500000, 5700000, 6.5}}) {
        SCOPED_TRACE(c.file);
        const CliRun r = run("info --json '" + file(c.file) + "'");
        ASSERT_EQ(r.code, 0) << r.err;
        const auto j = nlohmann::json::parse(r.out);
        EXPECT_EQ(j["format"], c.format);
        EXPECT_EQ(j["easting"], c.easting);
        EXPECT_EQ(j["northing"], c.northing);
        EXPECT_EQ(j["cellsize"], 0.5);
        EXPECT_EQ(j["rows"], 3);
        EXPECT_EQ(j["nodata_cells"], 1);
        EXPECT_EQ(j["max"], c.max);
        EXPECT_EQ(j["crs"]["epsg"], 32630);
        EXPECT_EQ(j["crs"]["name"], "WGS 84 / UTM zone 30N (EPSG:32630)");
        EXPECT_EQ(j["extent"]["xmax"], c.easting + 2);
    }
    // The file's sign on request, and its bands.
    const auto depths = nlohmann::json::parse(run("info --json --depth-positive '" + file("survey.tif") + "'").out);
    EXPECT_EQ(depths["max"], 6.5);
    const CliRun band = run("info '" + file("survey.tif") + "' --band 2");
    EXPECT_EQ(band.code, 1);
    EXPECT_EQ(band.err, "error: Raster file \"" + file("survey.tif") + "\" has 1 band; there is no band 2\n");
    const CliRun text = run("info '" + file("survey.asc") + "' --band 2");
    EXPECT_EQ(text.code, 1);
    EXPECT_EQ(text.err, "error: The file " + file("survey.asc") + " is a text grid of one band: there is no band 2\n");
}

// GeoTIFF and NetCDF written by the name's ending or --format, read back exactly with
// their placement and system; an ESRI export gets its .prj; GDAL reads our xyz grid.
TEST_F(CliFormats, GdalFormatsWrittenExactly) {
    fixtures::makeRaster(file("survey.tif"), survey("GTiff"));
    const std::string in = file("survey.tif");
    const std::vector<double> source = fixtures::bandValues(in);
    for (const std::string& args : {"'" + in + "' '" + file("copy.tif") + "'", "'" + in + "' '" + file("copy.nc") + "'",
                                   "'" + in + "' '" + file("copy.grid") + "' --format GTiff"}) {
        SCOPED_TRACE(args);
        const CliRun r = run("export " + args);
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string out = args.substr(args.find("' '") + 3, args.find('\'', args.find("' '") + 3) - args.find("' '") - 3);
        const std::vector<double> back = fixtures::bandValues(out);
        ASSERT_EQ(back.size(), source.size());
        for (std::size_t i = 0; i < back.size(); ++i)
            if (source[i] != -9999.0) {
                EXPECT_EQ(back[i], source[i]) << i;
            }
        EXPECT_EQ(geotransformOf(out), (std::array<double, 6>{500000.125, 0.5, 0.0, 5700001.625, 0.0, -0.5}));
    }
    // A GeoTIFF to standard output.
    const CliRun piped = run("export '" + in + "' - --format GTiff");
    ASSERT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(piped.out.substr(0, 4), std::string("II*\0", 4));

    // Depths written as they are on request: the file holds the negated values.
    ASSERT_EQ(run("export --depth-positive '" + in + "' '" + file("depths.tif") + "'").code, 0);
    EXPECT_EQ(fixtures::bandValues(file("depths.tif"))[0], -1.0);  // read as depth -1 and written as one

    ASSERT_EQ(run("export '" + in + "' '" + file("survey.asc") + "' --decimals 9").code, 0);
    EXPECT_NE(fixtures::readText(file("survey.prj")).find("UTM_Zone_30N"), std::string::npos);
    EXPECT_NE(readAll(file("survey.asc")).find("xllcorner    500000.125\r\n"), std::string::npos);
    EXPECT_NE(readAll(file("survey.asc")).find(" 12.345679283"), std::string::npos);

    ASSERT_EQ(run("export --xyz --skip-nodata --cell-centres '" + in + "' '" + file("points.xyz") + "'").code, 0);
    EXPECT_FALSE(fs::exists(file("points.prj")));
    EXPECT_EQ(geotransformOf(file("points.xyz")),
              (std::array<double, 6>{500000.125, 0.5, 0.0, 5700001.625, 0.0, -0.5}));
}

// A NetCDF file of several grids: the one asked for by name, or a list of them.
TEST_F(CliFormats, NetCdfGridsByName) {
    fixtures::RasterFixture raster = survey("netCDF");
    raster.bands.push_back(std::vector<double>(12, 0.5));  // written as a second variable
    const std::string two = file("two.nc");
    fixtures::makeRaster(two, raster);

    const CliRun several = run("info '" + two + "'");
    EXPECT_EQ(several.code, 1);
    EXPECT_EQ(several.err, "error: Raster file \"" + two +
                               "\" holds 2 grids; choose one by its name or number: 1 Band1, 2 Band2\n");
    const CliRun chosen = run("info --json --subdataset Band2 '" + two + "'");
    ASSERT_EQ(chosen.code, 0) << chosen.err;
    const auto j = nlohmann::json::parse(chosen.out);
    EXPECT_EQ(j["subdataset"], "NETCDF:\"" + two + "\":Band2");
    EXPECT_EQ(j["min"], -0.5);
    EXPECT_EQ(j["crs"]["epsg"], 32630);
}

// A shapefile's .prj goes with the grid made from it, to its .prj and into info.
TEST_F(CliFormats, ShapefilePrjKeptThroughTheGridding) {
    const std::string data = std::string(DF_TEST_DATA_DIR) + "/vector/luxembourg_elev_c20m_3d";
    for (const char* ending : {".shp", ".shx", ".dbf"})
        fs::copy_file(data + ending, file(std::string("contours") + ending));
    fixtures::writeText(file("contours.prj"), geo::esriPrjText(geo::coordinateSystemFromText("EPSG:2169")));
    const CliRun r = run("grid '" + file("contours.shp") + "' '" + file("grid.asc") + "' --target 40");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(geo::coordinateSystemBeside(file("grid.asc")).epsg, 2169);
    const auto j = nlohmann::json::parse(run("info --json '" + file("grid.asc") + "'").out);
    EXPECT_EQ(j["crs"]["epsg"], 2169);
}

// An export's edit log of a raster GDAL reads names its band, grid and sign, and apply
// reads the file as the export did: the same output, in text and in GeoTIFF. An ESRI
// grid's .prj comes through the replay too.
TEST_F(CliFormats, EditLogsOfGdalRastersReplayAsTheyWereRead) {
    fixtures::RasterFixture twoBands = survey("GTiff");
    twoBands.bands.push_back({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12.5});
    fixtures::makeRaster(file("two.tif"), twoBands);
    fixtures::RasterFixture twoGrids = survey("netCDF");
    twoGrids.bands.push_back(std::vector<double>(12, 0.5));
    fixtures::makeRaster(file("two.nc"), twoGrids);
    fixtures::RasterFixture esri = survey("AAIGrid");
    esri.geotransform = {{500000.0, 0.5, 0.0, 5700001.5, 0.0, -0.5}};
    fixtures::makeRaster(file("survey.asc"), esri);
    struct Case {
        const char* name;
        std::string source, load, out;
        int band;
        const char* subdataset;
        bool depths;
    };
    const Case cases[] = {
        {"band 2 as depths to text", file("two.tif"), "--band 2 --depth-positive", "out.asc", 2, "", true},
        {"band 2 as depths to GeoTIFF", file("two.tif"), "--band 2 --depth-positive", "out.tif", 2, "", true},
        {"a grid of a NetCDF file", file("two.nc"), "--subdataset Band2", "out.asc", 1, "Band2", false},
        {"ESRI grid with its .prj", file("survey.asc"), "", "out.asc", 1, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : names())
            if (name.rfind("out", 0) == 0 || name.rfind("again", 0) == 0) fs::remove(file(name));
        const std::string again = "again" + c.out.substr(3);
        const CliRun exported = run("export '" + c.source + "' '" + file(c.out) + "' " + c.load +
                                    " raise:1.5 rotate --log-out '" + file("edits.json") + "'");
        ASSERT_EQ(exported.code, 0) << exported.err;
        const auto load = nlohmann::json::parse(readAll(file("edits.json")))["source"]["load"];
        EXPECT_EQ(load["band"], c.band);
        EXPECT_EQ(load["subdataset"], c.subdataset);
        EXPECT_EQ(load["depth_positive"], c.depths);
        const CliRun applied = run("apply '" + c.source + "' '" + file("edits.json") + "' '" + file(again) + "'");
        ASSERT_EQ(applied.code, 0) << applied.err;
        if (c.out.ends_with(".tif"))
            EXPECT_EQ(fixtures::bandValues(file(again)), fixtures::bandValues(file(c.out)));
        else
            EXPECT_EQ(readAll(file(again)), readAll(file(c.out)));
        EXPECT_EQ(geo::coordinateSystemBeside(file(again)).epsg, geo::coordinateSystemBeside(file(c.out)).epsg);
    }
    EXPECT_EQ(geo::coordinateSystemBeside(file("again.asc")).epsg, 32630) << "the .prj of the last case";
}

// Rasters from strangers: a VRT gathers other files' bands and no more, a geotransform
// that would make positions of infinity or steps no format writes back is refused, and a
// format that would not read back is refused by name. Nothing is written.
TEST_F(CliFormats, RastersFromStrangersAreRefusedInOurWords) {
    fixtures::makeRaster(file("survey.tif"), survey("GTiff"));
    write("hostname", "a file that is no raster\n");
    auto vrt = [&](const std::string& name, const std::string& band) {
        return write(name, "<VRTDataset rasterXSize=\"4\" rasterYSize=\"3\">\n" + band + "</VRTDataset>\n");
    };
    const std::string simple = "<SimpleSource><SourceFilename relativeToVRT=\"1\">SOURCE</SourceFilename>"
                               "<SourceBand>1</SourceBand></SimpleSource>";
    auto source = [&](const std::string& name) {
        std::string s = simple;
        return s.replace(s.find("SOURCE"), 6, name);
    };
    vrt("raw.vrt", "<VRTRasterBand dataType=\"Byte\" band=\"1\" subClass=\"VRTRawRasterBand\"><SourceFilename>" +
                       file("hostname") + "</SourceFilename></VRTRasterBand>\n");
    vrt("code.vrt", "<VRTRasterBand dataType=\"Float32\" band=\"1\" subClass=\"VRTDerivedRasterBand\">"
                    "<PixelFunctionType>f</PixelFunctionType><PixelFunctionLanguage>Python</PixelFunctionLanguage>"
                    "<PixelFunctionCode>import os</PixelFunctionCode>" + source("survey.tif") + "</VRTRasterBand>\n");
    vrt("memory.vrt", "<VRTRasterBand dataType=\"Float32\" band=\"1\">" +
                          source("MEM:::DATAPOINTER=0x1000,PIXELS=4,LINES=3,BANDS=1,DATATYPE=Float32") +
                          "</VRTRasterBand>\n");
    vrt("nested.vrt", "<VRTRasterBand dataType=\"Float32\" band=\"1\">" + source("memory.vrt") + "</VRTRasterBand>\n");
    vrt("good.vrt", "<VRTRasterBand dataType=\"Float32\" band=\"1\">" + source("survey.tif") + "</VRTRasterBand>\n");

    fixtures::RasterFixture tiny = survey("GTiff");
    tiny.geotransform = {{0.0, 1e-320, 0.0, 0.0, 0.0, -1e-320}};
    fixtures::makeRaster(file("denormal.tif"), tiny);
    fixtures::RasterFixture far = survey("GTiff");
    far.geotransform = {{1e308, 1e308, 0.0, 1e308, 0.0, -1e308}};
    fixtures::makeRaster(file("overflow.tif"), far);

    const std::string out = " '" + file("out.asc") + "'";
    auto raster = [&](const std::string& name) { return "Raster file \"" + file(name) + "\""; };
    const std::string geotransform =
        " has a cell size of zero, too small or not a number, or a corner beyond any position, in its geotransform";
    struct Case {
        const char* name;
        std::string args;
        std::string err;
    };
    const Case cases[] = {
        {"a raw band over a file", "info '" + file("raw.vrt") + "'",
         raster("raw.vrt") + " lays a raw band over the bytes of a file; Depthforge reads VRTs of other rasters' bands only"},
        {"a derived band's code", "info '" + file("code.vrt") + "'",
         raster("code.vrt") + " holds code for a derived band; Depthforge runs no code that comes in a file"},
        {"a source in memory", "info '" + file("memory.vrt") + "'",
         raster("memory.vrt") + " reads a source that is not a file: \"MEM:::DATAPOINTER=0x1000,PIXELS=4,LINES=3,"
                                "BANDS=1,DATATYPE=F...\" is a connection string or address, not the name of a file; a "
                                "file whose name holds a colon is read as ./NAME"},
        {"a VRT of that VRT", "export '" + file("nested.vrt") + "'" + out,
         "Raster file \"" + file("memory.vrt") + "\" reads a source that is not a file: \"MEM:::DATAPOINTER=0x1000,"
         "PIXELS=4,LINES=3,BANDS=1,DATATYPE=F...\" is a connection string or address, not the name of a file; a "
         "file whose name holds a colon is read as ./NAME"},
        {"a step of 1e-320", "export '" + file("denormal.tif") + "'" + out, raster("denormal.tif") + geotransform},
        {"a corner beyond a double", "render '" + file("overflow.tif") + "' '" + file("out.png") + "'",
         raster("overflow.tif") + geotransform},
        {"Zarr", "export '" + file("survey.tif") + "' '" + file("out.zarr") + "' --format Zarr",
         "Cannot write \"" + file("out.zarr") + "\" as \"Zarr\": Depthforge writes grids as single files that hold "
         "their values (GTiff, netCDF, AAIGrid, ...), and a Zarr copy would not read back"},
        {"VRT as a copy", "export '" + file("survey.tif") + "' '" + file("out.vrt") + "' --format VRT",
         "Cannot write \"" + file("out.vrt") + "\" as \"VRT\": Depthforge writes grids as single files that hold "
         "their values (GTiff, netCDF, AAIGrid, ...), and a VRT copy would not read back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> before = names();
        const CliRun r = run(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "error: " + c.err + "\n");
        EXPECT_EQ(names(), before);
    }
    const CliRun good = run("info --json '" + file("good.vrt") + "'");
    ASSERT_EQ(good.code, 0) << good.err;
    EXPECT_EQ(nlohmann::json::parse(good.out)["format"], "VRT");
    EXPECT_EQ(nlohmann::json::parse(good.out)["rows"], 3);
}

// A classic NetCDF file of 160 bytes declaring one float variable of rows x columns:
// the netCDF library takes its word for the size.
std::string netCdfDeclaring(std::int32_t rows, std::int32_t columns) {
    std::string b = "CDF\x01";
    auto i32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) b += static_cast<char>((v >> shift) & 0xFF);
    };
    auto name = [&](const char* n) {
        i32(1);
        b += n;
        b += std::string(3, '\0');
    };
    i32(0);              // records
    i32(0x0A), i32(2);   // two dimensions
    name("y"), i32(static_cast<std::uint32_t>(rows));
    name("x"), i32(static_cast<std::uint32_t>(columns));
    i32(0), i32(0);      // no global attributes
    i32(0x0B), i32(1);   // one variable
    name("z"), i32(2), i32(0), i32(1), i32(0), i32(0), i32(5);  // z(y, x), float
    i32(0xFFFFFFFFu);    // its size: beyond what the header can say
    i32(static_cast<std::uint32_t>(b.size() + 4));
    return b + std::string(64, '\0');
}

// Files that made the format libraries crash or run away: read in the reader process,
// they end in our one line naming the file, with nothing of the libraries' own text on
// standard error. (A truncated BAG made the HDF5 library print its diagnostics.)
TEST_F(CliFormats, FormatLibraryFailuresAreOurOneLine) {
    write("huge.nc", netCdfDeclaring(100000, 100000));
    fixtures::RasterFixture bag = survey("BAG");
    bag.bands = {std::vector<double>(12, -5.0)};
    bag.creationOptions = {"VAR_DATE=2024-01-01"};
    fixtures::makeRaster(file("survey.bag"), bag);
    std::string bytes = readAll(file("survey.bag"));
    ASSERT_GT(bytes.size(), 4000u);
    write("truncated.bag", bytes.substr(0, bytes.size() / 2));
    struct Case {
        const char* name;
        std::string args;
        std::string starts;
    };
    const Case cases[] = {
        {"a NetCDF of 10 billion declared cells", "info '" + file("huge.nc") + "'",
         "error: Not enough memory: a grid of 100000 rows and 100000 columns needed 40 GB more"},
        {"a truncated BAG", "export '" + file("truncated.bag") + "' '" + file("out.asc") + "'",
         "error: Cannot open raster file \"" + file("truncated.bag") + "\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> before = names();
        const CliRun r = run(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err.rfind(c.starts, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.find("HDF5"), std::string::npos) << r.err;
        EXPECT_EQ(names(), before);
    }
    ASSERT_EQ(run("info '" + file("survey.bag") + "'").code, 0) << "the whole BAG reads";
}

// What a valid raster says: all no data is no fault of formatting, and two grids on the
// same cells in different systems are refused (they are not the same ground).
TEST_F(CliFormats, AllNoDataAndDifferentSystemsAreSaid) {
    fixtures::RasterFixture empty = survey("GTiff");
    empty.bands = {std::vector<double>(12, -9999.0)};
    fixtures::makeRaster(file("empty.tif"), empty);
    const CliRun none = run("info '" + file("empty.tif") + "'");
    ASSERT_EQ(none.code, 0) << none.err;
    EXPECT_EQ(none.err, "warning: Raster file \"" + file("empty.tif") + "\" holds no data: every cell of band 1 is no "
                        "data\n");

    fixtures::makeRaster(file("zone30.tif"), survey("GTiff"));
    fixtures::RasterFixture east = survey("GTiff");
    east.crs = "EPSG:32631";
    fixtures::makeRaster(file("zone31.tif"), east);
    const CliRun diff = run("diff '" + file("zone30.tif") + "' '" + file("zone31.tif") + "'");
    EXPECT_EQ(diff.code, 1);
    EXPECT_NE(diff.err.find("different coordinate systems"), std::string::npos) << diff.err;
    EXPECT_EQ(run("diff '" + file("zone30.tif") + "' '" + file("zone30.tif") + "'").err, "");
}

// diff in square metres whatever the system: a 1 m change on one 0.01 degree cell at
// 45 N is 876,163 m3 (the ellipsoid's surface integrated, 1111.3 m by 788.5 m), on a UTM
// cell of 25 m 625 m3; grids of two UTM zones are not the same cells.
TEST_F(CliFormats, VolumesInSquareMetresForEverySystem) {
    struct Case {
        const char* name;
        const char* prj;  // beside both grids; empty: none
        double corner, step;
        double volume;
        const char* unit;
    };
    const Case cases[] = {
        {"geographic", "EPSG:4326", 44.99, 0.01, 876163.449, "m2"},
        {"UTM 30N", "EPSG:32630", 5700000, 25, 625, "m2"},
        {"no system", "", 5700000, 25, 625, "units2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto grid = [&](const std::string& name, const char* middle) {
            const std::string path = write(name + ".asc", "ncols 3\nnrows 3\nxllcorner 2\nyllcorner " +
                                                              std::to_string(c.corner) + "\ncellsize " +
                                                              std::to_string(c.step) + "\n10 10 10\n10 " + middle +
                                                              " 10\n10 10 10\n");
            fs::remove(file(name + ".prj"));
            if (*c.prj) fixtures::writeText(file(name + ".prj"), c.prj);
            return path;
        };
        const std::string before = grid("before", "10"), after = grid("after", "11");
        const CliRun r = run("diff --json '" + before + "' '" + after + "'");
        ASSERT_EQ(r.code, 0) << r.err;
        const auto j = nlohmann::json::parse(r.out);
        EXPECT_NEAR(j["cut_volume"].get<double>(), c.volume, c.volume * 1e-6);  // the header's floats
        EXPECT_EQ(j["area_unit"], c.unit);
    }
    const std::string a = write("a.asc", "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2\n");
    const std::string b = write("b.asc", "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 3\n");
    fixtures::writeText(file("a.prj"), "EPSG:32630");
    fixtures::writeText(file("b.prj"), "EPSG:32631");
    const CliRun refused = run("diff '" + a + "' '" + b + "'");
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err,
              "error: The grids are in different coordinate systems: WGS 84 / UTM zone 30N (EPSG:32630) and WGS 84 / "
              "UTM zone 31N (EPSG:32631); reproject one onto the other's cells first\n");
}

#else

// Without the GDAL component the text formats work and the others are refused with a
// message that says why.
TEST_F(CliFormats, GdalFormatsNeedTheComponent) {
    const std::string grid = write("grid.asc", kEsri);
    const CliRun tif = run("export '" + grid + "' '" + file("out.tif") + "'");
    EXPECT_EQ(tif.code, 1);
    EXPECT_NE(tif.err.find("needs the GDAL component"), std::string::npos) << tif.err;
    EXPECT_FALSE(fs::exists(file("out.tif")));
    const CliRun read = run("info '" + write("fake.tif", std::string("II*\0rest", 8)) + "'");
    EXPECT_EQ(read.code, 1);
    EXPECT_NE(read.err.find("a TIFF file, needs the GDAL component"), std::string::npos) << read.err;
    EXPECT_EQ(run("export '" + grid + "' '" + file("out.asc") + "'").code, 0);
    EXPECT_FALSE(fs::exists(file("out.prj")));
}

#endif
