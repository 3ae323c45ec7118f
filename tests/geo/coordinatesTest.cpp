#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "rasterHeader.h"
#include "importLocation.h"
#include "messages.h"
#include "utm.h"

using namespace geo;

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
}

TEST(UTMZones, LongitudeZonesAndLatitudeBands) {
    struct Lon { double deg; int zone; };
    for (const Lon& c : {Lon{-3.0, 30}, Lon{179.9, 60}, Lon{180.0, 61}, Lon{-180.0, 1}, Lon{-186.0, 0},
                         Lon{std::nan(""), 1}})
        EXPECT_EQ(Utm::zoneNumber(c.deg), c.zone) << c.deg;

    struct Lat { double deg; const char* band; };
    for (const Lat& c : {Lat{52.0, "U"}, Lat{-33.9, "H"}, Lat{72.5, "X"}, Lat{-80.0, "C"}, Lat{80.0, ""},
                         Lat{80.5, "?"}, Lat{-80.5, "?"}, Lat{std::nan(""), "?"}})
        EXPECT_EQ(Utm::band(c.deg), c.band) << c.deg;
}

TEST(UTMZones, ZoneStrings) {
    struct Case { const char* text; bool valid; int zone; const char* band; };
    const Case cases[] = {
        {"30U", true, 30, "U"}, {"5n", true, 5, "N"},   {"05X", true, 5, "X"},  {"60x", true, 60, "X"},
        {"0U", false, -1, "U"}, {"61N", false, -1, "N"}, {"30", false, -1, "0"}, {"30I", false, -1, "I"},
        {" 5N", false, 5, "N"}, {"5.U", false, -1, "U"}, {"U30", false, -1, "0"}, {"", false, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Utm::isValidZone(c.text), c.valid);
        // The zone-string forms trim first, so " 5N" still gives its parts.
        EXPECT_EQ(Utm::zoneNumber(std::string_view(c.text)), c.zone);
        EXPECT_EQ(Utm::band(std::string_view(c.text)), c.band);
    }
    EXPECT_EQ(Utm::zoneNumber(std::string_view(" 30U ")), 30);
    EXPECT_EQ(Utm::band(std::string_view("30u")), "U");
}

// Transverse Mercator on WGS 84; the expected metres are PROJ's (cs2cs +proj=utm
// +datum=WGS84, with +south below the equator). The full table against PROJ is in
// utmProjectionTest.cpp.
TEST(UTMConversion, TransverseMercatorAndItsInverse) {
    EastNorth en = Utm::latLongToUtm({-3.0, 0.0}, 0);
    EXPECT_DOUBLE_EQ(en.easting, 500000.0);
    EXPECT_DOUBLE_EQ(en.northing, 0.0);
    en = Utm::latLongToUtm({-3.0, -1.0}, 0);
    EXPECT_NEAR(en.northing, 9889469.841198, 0.001);
    en = Utm::latLongToUtm({-3.0, 54.0}, 0);
    EXPECT_NEAR(en.northing, 5983521.662, 0.001);  // the flat conversion gave 6,001,200
    // An explicit zone is used however far the position lies from it.
    en = Utm::latLongToUtm({-3.0, 0.0}, 31);
    EXPECT_NEAR(en.easting, -168881.688527, 0.001);
    EXPECT_NEAR(en.northing, 0.0, 0.001);

    struct Case { double lon, lat; int zone; const char* band; };
    for (const Case& c : {Case{-3.2, 52.1, 30, "U"}, Case{151.2, -33.9, 56, "H"}, Case{10.0, 60.0, 30, "V"},
                          Case{-70.0, -0.5, 19, "M"}}) {
        const EastNorth p = Utm::latLongToUtm({c.lon, c.lat}, c.zone);
        const EastNorth back = Utm::utmToLatLong(c.zone, c.band, p);
        EXPECT_NEAR(back.easting, c.lon, 1e-9);
        EXPECT_NEAR(back.northing, c.lat, 1e-9);
    }
}

TEST(UTMConversion, SouthernBands) {
    EXPECT_TRUE(Utm::isSouthernBand("H"));
    EXPECT_TRUE(Utm::isSouthernBand("A"));
    EXPECT_FALSE(Utm::isSouthernBand("h"));  // case-sensitive
    EXPECT_FALSE(Utm::isSouthernBand("N"));
    EXPECT_FALSE(Utm::isSouthernBand(""));
}

TEST(ImportLocation, ZoneText) {
    ImportLocation loc;
    EXPECT_FALSE(loc.hasZone());
    loc.setZoneFromText("30u");
    EXPECT_TRUE(loc.hasZone());
    EXPECT_EQ(loc.zoneText(), "30U");
    loc.dx = 5.0;
    loc.setZoneFromText("30");  // a partly typed zone empties both zone fields only
    EXPECT_FALSE(loc.hasZone());
    EXPECT_EQ(loc.zoneText(), "");
    EXPECT_TRUE(loc.dx.hasValue());
    loc.clear();
    EXPECT_FALSE(loc.dx.hasValue());
}

TEST(ImportLocation, RegridsOnlyWhenTheGridIsInDegrees) {
    ImportLocation loc;
    loc.setZoneFromText("30U");
    EXPECT_FALSE(loc.describesGridInDegrees());  // a zone alone: the grid is in metres
    RasterHeader h;
    h.easting = -5.0f;
    h.northing = 50.0f;
    h.dx = 0.5f;
    h.dy = 0.25f;
    loc.setCornerFromHeader(h);
    EXPECT_FALSE(loc.describesGridInDegrees());
    loc.positionsInDegrees = true;
    EXPECT_TRUE(loc.describesGridInDegrees());
    EXPECT_EQ(loc.longitude.value(), -5.0);
    EXPECT_EQ(loc.latitude.value(), 50.0);
    EXPECT_EQ(loc.dx.value(), 0.5);
    EXPECT_EQ(loc.dy.value(), 0.25);
}

TEST(ImportLocation, ReshapeKeepsAnEquatorialRowInPlace) {
    ImportLocation loc;
    loc.setZoneFromText("30N");
    // Cells of 1.5 x 1 degrees whose centres lie on the equator at -4.5, -3 and -1.5.
    loc.latitude = -0.5;
    loc.longitude = -5.25;
    loc.dx = 1.5;
    loc.dy = 1.0;
    FloatMatrix m(1, 3);
    m(0, 0) = 1;
    m(0, 1) = 2;
    m(0, 2) = 3;
    RasterHeader h;
    CollectedMessages messages;
    const FloatMatrix out = loc.regridOntoUtm(m, h, messages);
    EXPECT_EQ(out, m);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(h.ncols, 3);
    EXPECT_EQ(h.nrows, 1);
    EXPECT_EQ(h.dy, 0.0f);
    EXPECT_EQ(h.cellsize, h.dx);
    // 1.5 degrees of the equator in zone 30's metres (PROJ's cs2cs: longitudes -4.5 and
    // -1.5 at 333068.357011 and 666931.642989).
    EXPECT_FLOAT_EQ(h.dx, static_cast<float>(166931.642989));
    // The corner lies half a step west of the western centre.
    EXPECT_FLOAT_EQ(h.easting, static_cast<float>(333068.357011 - 166931.642989 / 2));
    EXPECT_EQ(h.northing, 0.0f);
}

TEST(ImportLocation, ReshapeConvergingRows) {
    ImportLocation loc;
    loc.setZoneFromText("30N");
    // Row centres at latitudes 0 and 45, column centres at -5 to -1.
    loc.latitude = -22.5;
    loc.dy = 45.0;
    loc.longitude = -5.5;
    loc.dx = 1.0;
    FloatMatrix m(2, 5);
    for (int c = 0; c < 5; ++c) {
        m(0, c) = static_cast<float>(1 + c);
        m(1, c) = static_cast<float>(6 + c);
    }
    RasterHeader h;
    CollectedMessages messages;
    const FloatMatrix out = loc.regridOntoUtm(m, h, messages);
    ASSERT_EQ(out.rows(), 2);
    ASSERT_EQ(out.cols(), 5);
    // Row 0 (latitude 45) spans fewer columns; the later source column wins a shared cell.
    const float row0[] = {kNaN, 2, 3, 5, kNaN};
    for (int c = 0; c < 5; ++c) {
        if (std::isnan(row0[c]))
            EXPECT_TRUE(std::isnan(out(0, c))) << c;
        else
            EXPECT_EQ(out(0, c), row0[c]) << c;
        EXPECT_EQ(out(1, c), m(1, c)) << c;
    }
    EXPECT_EQ(h.ncols, 5);
    EXPECT_EQ(h.nrows, 2);
    // PROJ's cs2cs in zone 30: longitudes -5 and -1 at the equator 277404.560324 and
    // 722595.439676; latitude 45 at longitude -5 northing 4984896.171272.
    const double dx = (722595.439676 - 277404.560324) / 4;
    EXPECT_NEAR(h.dx, dx, 0.01);
    EXPECT_NEAR(h.dy, 4984896.171272, 0.5);
    EXPECT_NEAR(h.easting, 277404.560324 - dx / 2, 0.05);
    EXPECT_NEAR(h.northing, -4984896.171272 / 2, 0.5);
}

TEST(ImportLocation, ReshapeFailsBeforeChangingAnything) {
    ImportLocation loc;
    RasterHeader h;
    h.ncols = 7;
    FloatMatrix m(2, 3, 1.0f);
    CollectedMessages messages;
    EXPECT_THROW(loc.regridOntoUtm(m, h, messages), NullableError);  // no corner known
    loc.latitude = 0.0;
    loc.longitude = 0.0;
    loc.dx = 1.0;
    loc.dy = 1.0;
    EXPECT_THROW(loc.regridOntoUtm(m, h, messages), NullableError);  // no zone typed
    loc.setZoneFromText("31N");
    EXPECT_THROW(loc.regridOntoUtm(FloatMatrix(2, 1, 1.0f), h, messages), Error);
    EXPECT_EQ(h.ncols, 7);
    EXPECT_TRUE(loc.regridOntoUtm(FloatMatrix(), h, messages).empty());
    EXPECT_EQ(h.ncols, 7);
}
