// The edit region of export and diff from map coordinates and from vector files, run as
// the real program. The files are made through OGR; the KML's longitude and latitude come
// from PROJ (through OGR's transform), so the program's way back is checked against it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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

// 12 x 8 cells of 10 m in UTM zone 30N; depth 1 + column / 10 + row, so a cell set by
// mistake or left unset shows.
constexpr int kCols = 12, kRows = 8;
// The grid's lower left corner and cell size in metres. With 12 x 8 cells it spans 500000 to
// 500120 east and 5700000 to 5700080 north.
constexpr double kWest = 500000, kSouth = 5700000, kCell = 10;

// The depths go into the file as negative numbers: column 3 of row 2 is written as -3.3. The
// header is six lines long, the number gridValues skips.
std::string surveyGrid() {
    std::ostringstream s;
    s << "ncols " << kCols << "\nnrows " << kRows << "\nxllcorner " << kWest << "\nyllcorner " << kSouth
      << "\ncellsize " << kCell << "\nNODATA_value -9999\n";
    // Row 0 is written first and is the northernmost, as ESRI grids have it; mapY counts rows the
    // same way.
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kCols; ++c) s << (c ? " " : "") << -(1 + c / 10.0 + r);
        s << "\n";
    }
    return s.str();
}

std::string utmPrj() {
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, 32630);
    // A .prj file holds the ESRI dialect of WKT, so the definition is converted before it is
    // exported.
    OSRMorphToESRI(srs);
    char* wkt = nullptr;
    OSRExportToWkt(srs, &wkt);
    // The exported text belongs to GDAL's allocator, so it is copied here and given back with
    // CPLFree.
    std::string text = wkt;
    CPLFree(wkt);
    OSRDestroySpatialReference(srs);
    return text;
}

// Cell corners to map positions.
struct Corner {
    // Grid lines, not cells: c runs from 0 to 12 and r from 0 to 8, counted from the north west
    // corner.
    int c, r;
};
double mapX(const Corner& p) { return kWest + p.c * kCell; }
// Rows count southwards while northings grow northwards, so r = 0 gives 5700080 and r = 8 gives
// 5700000.
double mapY(const Corner& p) { return kSouth + (kRows - p.r) * kCell; }

// The frame of columns 2..9 and rows 1..6, without columns 4..6 of rows 3..4.
const std::vector<Corner> kOuter{{2, 1}, {10, 1}, {10, 7}, {2, 7}};
// The right and bottom corners lie on the far edge of the last cell, so corners 4 to 7 and 3 to 5
// enclose columns 4..6 and rows 3..4, six cells.
const std::vector<Corner> kHole{{4, 3}, {7, 3}, {7, 5}, {4, 5}};
// This states kOuter and kHole again as cell indices and must change with them: 8 x 6 = 48 cells
// less the 6 of the hole leave 42.
bool inFrame(int c, int r) { return c >= 2 && c <= 9 && r >= 1 && r <= 6 && !(c >= 4 && c <= 6 && r >= 3 && r <= 4); }
// A second polygon, the block of columns 0..1 and rows 0..1.
const std::vector<Corner> kBlock{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
bool inBlock(int c, int r) { return c <= 1 && r <= 1; }

// The values of an ESRI grid's body.
std::vector<double> gridValues(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    for (int k = 0; k < 6; ++k) std::getline(in, line);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    return v;
}

// Checks that exactly the cells `inside` says were set to 99.
void expectSetCells(const std::string& asc, const std::function<bool(int, int)>& inside) {
    // A plain void function because ASSERT_EQ returns from the function it stands in; a wrong
    // number of values ends the check here, before any of them is indexed.
    const std::vector<double> v = gridValues(asc);
    ASSERT_EQ(v.size(), static_cast<std::size_t>(kCols * kRows));
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            // The same formula as in surveyGrid. The originals run from -1 to -9.1, so none can be
            // mistaken for the 99 that exportWith sets.
            const double original = -(1 + c / 10.0 + r);
            EXPECT_NEAR(v[static_cast<std::size_t>(r * kCols + c)], inside(c, r) ? 99.0 : original, 1e-4)
                << "column " << c << " row " << r;
        }
}

// A ring of corners in the spatial reference `srs` (null: the grid's positions as they are).
OGRGeometryH ringOf(const std::vector<Corner>& corners, OGRCoordinateTransformationH toFile) {
    // With a null `toFile` the positions go in unchanged. The ring belongs to the caller, who
    // passes it on to a polygon.
    OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
    for (const Corner& p : corners) {
        double x = mapX(p), y = mapY(p);
        // OCTTransform overwrites x and y in place, which is why they are local copies.
        if (toFile) OCTTransform(toFile, 1, &x, &y, nullptr);
        OGR_G_AddPoint_2D(ring, x, y);
    }
    // The corner lists do not repeat their first point; this adds it as the last one.
    OGR_G_CloseRings(ring);
    return ring;
}

// Writes polygons (each its rings) named "frame", "block", ... through an OGR driver, in
// EPSG:epsg (positions transformed by PROJ from the grid's system).
void writePolygons(const std::string& path, const char* driver, int epsg,
                   const std::vector<std::vector<std::vector<Corner>>>& polygons, const std::vector<std::string>& names) {
    // The drivers must be registered before GDALGetDriverByName can find one; calling this again
    // for a later file does no harm.
    GDALAllRegister();
    OGRSpatialReferenceH grid = OSRNewSpatialReference(nullptr), file = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(grid, 32630);
    OSRImportFromEPSG(file, epsg);
    // Fixes the order as x, y or longitude, latitude. Without it EPSG:4326 would follow its
    // official order, latitude first, and the positions from ringOf would be swapped.
    OSRSetAxisMappingStrategy(grid, OAMS_TRADITIONAL_GIS_ORDER);
    OSRSetAxisMappingStrategy(file, OAMS_TRADITIONAL_GIS_ORDER);
    // In the grid's own system no transform is made, so the coordinates reach the file without
    // rounding by PROJ.
    OGRCoordinateTransformationH toFile = epsg == 32630 ? nullptr : OCTNewCoordinateTransformation(grid, file);
    // No width, height, bands or pixel type: a dataset for vector layers.
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName(driver), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(ds, nullptr) << path;
    // The layer name shows in the program's list of polygons, which a test below compares as `1:
    // dredging "frame"`.
    OGRLayerH layer = GDALDatasetCreateLayer(ds, "dredging", file, wkbPolygon, nullptr);
    OGRFieldDefnH field = OGR_Fld_Create("name", OFTString);
    // The field has to exist before the first feature is made, because a feature takes its fields
    // from the layer's definition.
    OGR_L_CreateField(layer, field, TRUE);
    OGR_Fld_Destroy(field);
    for (std::size_t k = 0; k < polygons.size(); ++k) {
        OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
        // The first ring is the outline and later ones are holes. The polygon takes over each
        // ring, so the rings are not destroyed here.
        for (const auto& ring : polygons[k]) OGR_G_AddGeometryDirectly(polygon, ringOf(ring, toFile));
        OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "name"), names[k].c_str());
        // The feature takes over the polygon; destroying the feature below frees both.
        OGR_F_SetGeometryDirectly(f, polygon);
        EXPECT_EQ(OGR_L_CreateFeature(layer, f), OGRERR_NONE);
        OGR_F_Destroy(f);
    }
    // Closing writes out what is still buffered. It must happen before the program, a process of
    // its own, reads the file.
    GDALClose(ds);
    if (toFile) OCTDestroyCoordinateTransformation(toFile);
    OSRDestroySpatialReference(grid);
    OSRDestroySpatialReference(file);
}

// Writes a ring as `x,y;x,y` without repeating the first corner. kOuter starts
// "500020.000000,5700070.000000;500100.000000,".
std::string mapText(const std::vector<Corner>& ring) {
    std::string text;
    for (const Corner& p : ring) text += (text.empty() ? "" : ";") + std::to_string(mapX(p)) + "," + std::to_string(mapY(p));
    return text;
}

// Each test starts with the survey grid and its .prj beside it. The grid format has no coordinate
// system of its own, so the .prj is what lets positions from another system be brought to the
// grid.
class RegionOptions : public clitest::CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        grid = write("survey.asc", surveyGrid());
        write("survey.prj", utmPrj());
    }
    // The output has the same name on each call, so a test must read out.asc before it exports
    // again.
    CliRun exportWith(const std::string& regionArgs) const {
        return run("export '" + grid + "' '" + file("out.asc") + "' " + regionArgs + " set:99");
    }
    std::string grid;
};

// One region in six notations must give the same cells, hole included. The inner corner positions
// are grid lines, so a region displaced by a cell would show at its edges.
TEST_F(RegionOptions, PolygonsWithHolesFromEveryFormatSetTheSameCells) {
    const std::vector<std::vector<std::vector<Corner>>> frame{{kOuter, kHole}};
    struct Case {
        const char* name;
        std::function<std::string()> make;  // the --region-file or --region-map arguments
    };
    const Case cases[] = {
        {"shapefile", [&] {
             writePolygons(file("area.shp"), "ESRI Shapefile", 32630, frame, {"frame"});
             return "--region-file '" + file("area.shp") + "'";
         }},
        {"GeoPackage", [&] {
             writePolygons(file("area.gpkg"), "GPKG", 32630, frame, {"frame"});
             return "--region-file '" + file("area.gpkg") + "'";
         }},
        {"GeoJSON in another UTM zone", [&] {
             // Zone 29 gives the same places other eastings and northings; the right cells come
             // out only if the program transforms them back to zone 30.
             writePolygons(file("area.geojson"), "GeoJSON", 32629, frame, {"frame"});
             return "--region-file '" + file("area.geojson") + "'";
         }},
        {"KML in longitude and latitude", [&] {
             writePolygons(file("area.kml"), "KML", 4326, frame, {"frame"});
             return "--region-file '" + file("area.kml") + "'";
         }},
        {"CSV with a heading, rings apart by an empty line", [&] {
             std::string csv = "x,y\n";
             // CSV carries no coordinate system, so these are the grid's own coordinates. Neither
             // ring repeats its first point.
             for (const Corner& p : kOuter) csv += std::to_string(mapX(p)) + "," + std::to_string(mapY(p)) + "\n";
             csv += "\n";
             for (const Corner& p : kHole) csv += std::to_string(mapX(p)) + "," + std::to_string(mapY(p)) + "\n";
             write("area.csv", csv);
             return "--region-file '" + file("area.csv") + "'";
         }},
        {"typed map coordinates", [&] {
             return "--region-map '" + mapText(kOuter) + "|" + mapText(kHole) + "'";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = exportWith(c.make());
        // Must stop the test on failure: out.asc could still be the result of the case before.
        ASSERT_EQ(r.code, 0) << r.err;
        expectSetCells(readAll(file("out.asc")), inFrame);
    }
}

TEST_F(RegionOptions, OneOfSeveralPolygonsIsChosenByNumberOrName) {
    writePolygons(file("areas.gpkg"), "GPKG", 32630, {{kOuter, kHole}, {kBlock}}, {"frame", "block"});
    const std::string areas = file("areas.gpkg");

    const CliRun unchosen = exportWith("--region-file '" + areas + "'");
    EXPECT_EQ(unchosen.code, 1);
    EXPECT_NE(unchosen.err.find("holds 2 polygons: choose one by number or name (1: dredging \"frame\", 2: "
                                "dredging \"block\")"),
              std::string::npos)
        << unchosen.err;
    // Checked before the successful exports below, which do create out.asc.
    EXPECT_FALSE(std::filesystem::exists(file("out.asc")));

    // Polygons are numbered from 1 in file order, so 2 is the block; the next export picks the
    // frame by its name field.
    ASSERT_EQ(exportWith("--region-file '" + areas + ":2'").code, 0);
    expectSetCells(readAll(file("out.asc")), inBlock);
    ASSERT_EQ(exportWith("--region-file '" + areas + ":frame'").code, 0);
    expectSetCells(readAll(file("out.asc")), inFrame);

    const CliRun unknown = exportWith("--region-file '" + areas + ":quay'");
    EXPECT_EQ(unknown.code, 1);
    EXPECT_NE(unknown.err.find("holds no polygon \"quay\" (1 to 2, or a name)"), std::string::npos) << unknown.err;
}

TEST_F(RegionOptions, DiffMeasuresInsideTheRegionFromAFile) {
    const std::string after = write("after.asc", surveyGrid());
    write("after.prj", utmPrj());
    // The second survey is 1 m deeper everywhere: the cut is 1 m over the frame's cells.
    ASSERT_EQ(run("export '" + after + "' '" + file("deeper.asc") + "' lower:1").code, 0);
    // diff needs the second grid placed as well, so it gets the same .prj under its own name.
    write("deeper.prj", utmPrj());
    writePolygons(file("area.shp"), "ESRI Shapefile", 32630, {{kOuter, kHole}}, {"frame"});
    const CliRun r = run("diff --json '" + grid + "' '" + file("deeper.asc") + "' --region-file '" + file("area.shp") + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["cut_cells"], 48 - 6);
    // 42 cells of 100 square metres, each cut by 1 m, make 4200 cubic metres.
    EXPECT_NEAR(j["cut_volume"].get<double>(), 42 * kCell * kCell, 1e-3);
}

// Exit code 2 stands for arguments that are malformed or contradict each other, 1 for well-formed
// ones whose files cannot serve.
TEST_F(RegionOptions, BadRegionsAreRefusedAndNothingIsWritten) {
    struct Case {
        const char* name;
        std::string args;
        int code;
        std::string message;
    };
    write("bare.txt", "1 2 3\n4 5 6\n");
    // With no polygons given, the file gets its layer and field but no feature.
    writePolygons(file("lines.geojson"), "GeoJSON", 32630, {}, {});
    const Case cases[] = {
        {"a vertex of one number", "--region-map '500000;1,2;3,4'", 2, "--region-map: A vertex is X,Y, not '500000'"},
        {"a ring of two vertices", "--region-map '1,2;3,4'", 2, "at least 3 vertices"},
        {"a word for a number", "--region-map '1,2;3,x;5,6'", 2, "'x'"},
        {"with --region", "--region-map '1,2;3,4;5,6' --region '0,0;1,0;1,1'", 2, "excludes"},
        {"a file that is not there", "--region-file '" + file("none.shp") + "'", 1, "no such file"},
        {"a file without polygons", "--region-file '" + file("lines.geojson") + "'", 1, "holds no polygon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = exportWith(c.args);
        EXPECT_EQ(r.code, c.code);
        // The messages are parts of standard error, so wording around them may change without
        // breaking the test.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(file("out.asc")));
    }
    // A grid without a place in map coordinates has no map region.
    const CliRun bare = run("export '" + file("bare.txt") + "' '" + file("out.asc") + "' --region-map '0,0;2,0;2,2' set:1");
    EXPECT_EQ(bare.code, 1);
    EXPECT_NE(bare.err.find("no place in map coordinates"), std::string::npos) << bare.err;
}

}  // namespace
