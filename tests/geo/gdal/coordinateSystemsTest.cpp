/*
 * Checks how coordinate systems are read from text and from .prj files, written back as ESRI WKT,
 * and used to convert positions to latitude and longitude. Text becomes a CoordinateSystem, which
 * holds WKT and an optional EPSG code, and a LatLongConverter is then built from it. A system may
 * be known without having a code, so the tests check the two separately. Unusable text has to
 * throw CoordinateSystemError, while a grid with no .prj beside it just gives an unknown system.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "coordinateSystems.h"
#include "gdalFixtures.h"
#include "latLongConverter.h"
#include "utm.h"

using namespace geo;
using fixtures::TempFolder;

namespace {

// Carries no EPSG authority entry, so a test that expects 32630 from it passes only if the code is
// found by matching the definition itself.
constexpr const char* kEsriUtm30 =
    "PROJCS[\"WGS_1984_UTM_Zone_30N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
    "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
    "PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",-3.0],"
    "PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]";

}  // namespace

// The forms users and files give a system in, with the EPSG code found where one fits.
TEST(CoordinateSystems, FromTextInEveryForm) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<int> epsg;
        const char* systemName;
    };
    const Case cases[] = {
        {"EPSG code", "EPSG:32630", 32630, "WGS 84 / UTM zone 30N"},
        {"ESRI WKT without a code", kEsriUtm30, 32630, "WGS 84 / UTM zone 30N"},
        {"geographic", "EPSG:4326", 4326, "WGS 84"},
        {"British National Grid", "EPSG:27700", 27700, "OSGB36 / British National Grid"},
        // A system of its own has no code, yet is known.
        {"PROJ string", "+proj=tmerc +lat_0=0 +lon_0=7 +k=1 +x_0=100 +y_0=0 +ellps=GRS80 +units=m", std::nullopt,
         "unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CoordinateSystem crs = coordinateSystemFromText(c.text);
        EXPECT_TRUE(crs.known());
        EXPECT_EQ(crs.epsg, c.epsg);
        // The stored WKT must be a single line, whatever form the text came in.
        EXPECT_EQ(crs.wkt.find('\n'), std::string::npos);
        EXPECT_EQ(coordinateSystemName(crs), c.systemName);
    }
    // Covers empty text, a well-formed code that names no system, plain words, and WKT cut off
    // before its closing bracket.
    for (const char* bad : {"", "EPSG:999999", "not a system", "PROJCS[\"broken\""}) {
        SCOPED_TRACE(bad);
        try {
            coordinateSystemFromText(bad);
            ADD_FAILURE() << "accepted";
        } catch (const CoordinateSystemError& e) {
            // rfind with start 0 matches only at the beginning, so the message must open with the
            // quoted input, and whatever follows it is left free.
            EXPECT_EQ(std::string(e.what()).rfind("Not a coordinate system: \"" + std::string(bad) + "\"", 0), 0u)
                << e.what();
        }
    }
    // Text, never a file or a web address on the text's say.
    EXPECT_THROW(coordinateSystemFromText("/etc/passwd"), CoordinateSystemError);
}

// The .prj beside a grid or shapefile, in ESRI WKT or the older keyword form; ours as
// ESRI WKT reads back as the same system.
TEST(CoordinateSystems, PrjFilesBesideAGrid) {
    TempFolder folder;
    struct Case {
        const char* name;
        const char* prjName;
        std::string text;
        std::optional<int> epsg;
    };
    const Case cases[] = {
        {"ESRI WKT", "a.prj", kEsriUtm30, 32630},
        {"ESRI WKT on lines, CR LF", "b.prj",
         "PROJCS[\"WGS_1984_UTM_Zone_30N\",\r\nGEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
         "6378137.0,298.257223563]],\r\nPRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
         "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],"
         "PARAMETER[\"Central_Meridian\",-3.0],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],"
         "UNIT[\"Meter\",1.0]]\r\n",
         32630},
        {"keyword form", "c.prj", "Projection    UTM\nZone          33\nDatum         WGS84\nUnits         METERS\n",
         32633},
        {"upper-case ending", "d.PRJ", kEsriUtm30, 32630},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::writeText(folder.file(c.prjName), c.text);
        // The grid's name takes the first letter of the .prj name, so d.PRJ is looked up through
        // d.asc. The letters must differ between cases, as all share one folder. The grid itself
        // is never written: only its path matters to the lookup.
        const std::string grid = folder.file(std::string(1, c.prjName[0]) + ".asc");
        const CoordinateSystem crs = coordinateSystemBeside(grid);
        EXPECT_TRUE(crs.known());
        EXPECT_EQ(crs.epsg, c.epsg);
    }
    // A missing .prj is no error, unlike the unreadable one below, which throws.
    EXPECT_FALSE(coordinateSystemBeside(folder.file("none.asc")).known());

    fixtures::writeText(folder.file("bad.prj"), "GEOGCS[nonsense");
    try {
        coordinateSystemBeside(folder.file("bad.asc"));
        ADD_FAILURE() << "accepted";
    } catch (const CoordinateSystemError& e) {
        // The message must name the .prj, not the grid that was asked about, so the user knows
        // which file to mend.
        EXPECT_NE(std::string(e.what()).find("\"" + folder.file("bad.prj") + "\" holds no coordinate system"),
                  std::string::npos)
            << e.what();
    }

    const std::string prj = esriPrjText(coordinateSystemFromText("EPSG:32630"));
    EXPECT_EQ(prj.rfind("PROJCS[\"WGS_1984_UTM_Zone_30N\"", 0), 0u) << prj;
    // The code has to survive a round trip through ESRI WKT.
    EXPECT_EQ(coordinateSystemFromText(prj).epsg, 32630);
    EXPECT_THROW(esriPrjText(CoordinateSystem{}), CoordinateSystemError);
}

// The read-out's conversion: the Ordnance Survey's worked example on the British
// National Grid (latitude and longitude on its own datum, OSGB36), and UTM against our
// own projection.
TEST(LatLongConversion, ProjectedPositionsToDegreesAndBack) {
    const LatLongConverter grid(coordinateSystemFromText("EPSG:27700"));
    // Degrees come back in the same struct as metres: easting holds the longitude and northing the
    // latitude.
    const EastNorth p = grid.toLatLong({651409.903, 313177.270});
    // The seconds are given to four decimals, a rounding of up to 0.00005/3600, about 1.4e-8
    // degrees, which the 2e-8 tolerance just covers.
    EXPECT_NEAR(p.northing, 52.0 + 39.0 / 60 + 27.2531 / 3600, 2e-8);  // 52°39'27.2531" N
    EXPECT_NEAR(p.easting, 1.0 + 43.0 / 60 + 4.5177 / 3600, 2e-8);     // 1°43'4.5177" E
    // Starts from the unrounded result, so the way back can be held to a micrometre.
    const EastNorth back = grid.fromLatLong(p);
    EXPECT_NEAR(back.easting, 651409.903, 1e-6);
    EXPECT_NEAR(back.northing, 313177.270, 1e-6);

    struct Case {
        const char* crs;
        int zone;
        const char* band;
        EastNorth position;
    };
    // One zone on each side of the equator, since southern northings carry a false northing of
    // 10,000,000 m.
    for (const Case& c : {Case{"EPSG:32630", 30, "U", {412345.0, 5983521.0}},
                          Case{"EPSG:32756", 56, "H", {333568.9, 6247473.3}}}) {
        SCOPED_TRACE(c.crs);
        const CoordinateSystem crs = coordinateSystemFromText(c.crs);
        const EastNorth viaProj = LatLongConverter(crs).toLatLong(c.position);
        const EastNorth ours = Utm::utmToLatLong(c.zone, c.band, c.position);
        EXPECT_NEAR(viaProj.easting, ours.easting, 1e-9);
        EXPECT_NEAR(viaProj.northing, ours.northing, 1e-9);
    }

    // A geographic system: degrees stay degrees, longitude first.
    const EastNorth same = LatLongConverter(coordinateSystemFromText("EPSG:4326")).toLatLong({-3.5, 54.25});
    EXPECT_NEAR(same.easting, -3.5, 1e-12);
    EXPECT_NEAR(same.northing, 54.25, 1e-12);

    EXPECT_THROW(LatLongConverter(CoordinateSystem{}), CoordinateSystemError);
    // Filling the struct directly skips the check in coordinateSystemFromText, so the converter
    // has to refuse broken WKT itself.
    EXPECT_THROW(LatLongConverter(CoordinateSystem{"PROJCRS[\"broken\"", std::nullopt}), CoordinateSystemError);
}
