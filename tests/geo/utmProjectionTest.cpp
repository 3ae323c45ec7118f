// Our UTM (geo/coordinates/utm.h) and the re-gridding of a grid in degrees onto it, against PROJ's
// projection of the same positions in the EPSG systems WGS 84 / UTM zone N (326NN) and
// S (327NN), computed here through PROJ's API.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <proj.h>

#include "importLocation.h"
#include "messages.h"
#include "rasterHeader.h"
#include "utm.h"

using namespace geo;

namespace {

// Latitude/longitude on WGS 84 to one UTM zone and back, by PROJ.
class ProjUtm {
public:
    ProjUtm(int zone, bool south) {
        context_ = proj_context_create();
        const std::string target = "EPSG:" + std::to_string((south ? 32700 : 32600) + zone);
        PJ* raw = proj_create_crs_to_crs(context_, "EPSG:4326", target.c_str(), nullptr);
        EXPECT_NE(raw, nullptr) << target;
        transform_ = proj_normalize_for_visualization(context_, raw);  // longitude first
        proj_destroy(raw);
    }
    ~ProjUtm() {
        proj_destroy(transform_);
        proj_context_destroy(context_);
    }
    ProjUtm(const ProjUtm&) = delete;
    ProjUtm& operator=(const ProjUtm&) = delete;

    EastNorth toUtm(double lon, double lat) const { return run(PJ_FWD, lon, lat); }
    EastNorth toLatLong(const EastNorth& en) const { return run(PJ_INV, en.easting, en.northing); }

private:
    EastNorth run(PJ_DIRECTION direction, double a, double b) const {
        const PJ_COORD out = proj_trans(transform_, direction, proj_coord(a, b, 0, 0));
        return {out.xy.x, out.xy.y};
    }
    PJ_CONTEXT* context_ = nullptr;
    PJ* transform_ = nullptr;
};

struct Position {
    const char* name;
    double lon, lat;
    int zone;  // the zone asked for; beyond its edges where the name says so
};

const Position kPositions[] = {
    {"54N on zone 30's central meridian", -3.0, 54.0, 30},
    {"zone 30's eastern edge", 0.0, 54.0, 30},
    {"zone 30's western edge", -6.0, 54.0, 30},
    {"half a degree beyond the western edge", -6.5, 54.0, 30},
    {"a whole zone beyond", -3.0, 0.0, 31},
    {"equator at the zone edge", -0.0001, 0.0, 30},
    {"just south of the equator", -70.0, -0.5, 19},
    {"Sydney", 151.2, -33.9, 56},
    {"Buenos Aires", -58.4, -34.6, 21},
    {"Vancouver", -123.1, 49.3, 10},
    {"Oslo fjord", 10.6, 59.9, 32},
    {"Tromso", 18.9, 69.6, 34},
    {"84N, the zones' northern limit", 9.0, 84.0, 32},
    {"84N at a zone edge", 12.0, 84.0, 32},
    {"80S at a zone edge", -174.0, -80.0, 1},
    {"antimeridian", 179.9, 12.5, 60},
};

}  // namespace

TEST(UtmAgainstProj, BothDirectionsAcrossZonesHemispheresAndEdges) {
    for (const Position& p : kPositions) {
        SCOPED_TRACE(p.name);
        const bool south = p.lat < 0;
        const ProjUtm proj(p.zone, south);
        const EastNorth expected = proj.toUtm(p.lon, p.lat);
        const EastNorth ours = Utm::latLongToUtm({p.lon, p.lat}, p.zone);
        EXPECT_NEAR(ours.easting, expected.easting, 0.001);
        EXPECT_NEAR(ours.northing, expected.northing, 0.001);

        // Back from PROJ's metres with the zone and a band of the hemisphere.
        const EastNorth back = Utm::utmToLatLong(p.zone, south ? "M" : "N", expected);
        const EastNorth projBack = proj.toLatLong(expected);
        EXPECT_NEAR(back.easting, projBack.easting, 1e-8);  // about a millimetre
        EXPECT_NEAR(back.northing, projBack.northing, 1e-8);
        EXPECT_NEAR(back.easting, p.lon, 1e-8);
        EXPECT_NEAR(back.northing, p.lat, 1e-8);
    }
}

// The figure that showed the flat conversion kilometres off.
TEST(UtmAgainstProj, TheFlatConversionsFigure) {
    const EastNorth en = Utm::latLongToUtm({-3.0, 54.0}, 0);
    EXPECT_NEAR(en.easting, 500000.0, 1e-6);
    EXPECT_NEAR(en.northing, 5983521.662, 0.001);  // the flat one gave 6,001,200
}

// The re-gridded grid's corner and steps are PROJ's projection of the source cells'
// centres into the zone typed (of the equator's row ends for a grid across it), the corner
// half a step beyond the outer centres.
TEST(UtmAgainstProj, RegriddedCornerAndSteps) {
    struct Case {
        const char* name;
        const char* zone;
        double lon0, lat0, dx, dy;
        int ncols, nrows;
        bool south;  // the numbering expected
    };
    const Case cases[] = {
        {"north, west of the central meridian", "30U", -5.5, 49.5, 0.75, 0.5, 5, 4, false},
        {"north, across the central meridian", "30V", -4.0, 60.0, 0.5, 0.25, 9, 6, false},
        {"south", "56H", 150.5, -35.0, 0.4, 0.3, 6, 5, true},
        {"across the equator, a northern band: one numbering", "18N", -72.0, -1.0, 0.5, 0.5, 4, 4, false},
        {"its middle in the zone next door, as typed", "29U", -6.5, 49.5, 0.5, 0.5, 5, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportLocation location;
        location.setZoneFromText(c.zone);
        location.longitude = c.lon0;
        location.latitude = c.lat0;
        location.dx = c.dx;
        location.dy = c.dy;
        RasterHeader header;
        CollectedMessages messages;
        const FloatMatrix out = location.regridOntoUtm(FloatMatrix(c.nrows, c.ncols, 1.0f), header, messages);
        ASSERT_EQ(out.rows(), c.nrows);
        ASSERT_EQ(out.cols(), c.ncols);
        EXPECT_TRUE(messages.texts.empty());

        const int zone = Utm::zoneNumber(std::string_view(c.zone));
        EXPECT_EQ(header.crs.epsg, (c.south ? 32700 : 32600) + zone);
        const ProjUtm proj(zone, c.south);
        // The rows' ends: the widest row is the southern or northern one, or the equator's.
        const double lonW = c.lon0 + c.dx / 2, lonE = c.lon0 + (c.ncols - 0.5) * c.dx;
        const double latS = c.lat0 + c.dy / 2, latN = c.lat0 + (c.nrows - 0.5) * c.dy;
        const EastNorth sw = proj.toUtm(lonW, latS), nw = proj.toUtm(lonW, latN);
        double west = sw.easting, east = proj.toUtm(lonE, latS).easting;
        for (int r = 1; r < c.nrows; ++r) {
            west = std::min(west, proj.toUtm(lonW, latS + r * c.dy).easting);
            east = std::max(east, proj.toUtm(lonE, latS + r * c.dy).easting);
        }
        const double dx = (east - west) / (c.ncols - 1), dy = (nw.northing - sw.northing) / (c.nrows - 1);
        EXPECT_NEAR(header.easting, west - dx / 2, 1.0);
        EXPECT_NEAR(header.northing, sw.northing - dy / 2, 1.0);
        EXPECT_NEAR(header.dx, dx, 0.01);
        EXPECT_NEAR(header.dy, dy, 0.01);
    }
}
