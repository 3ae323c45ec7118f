/*
 * Turns longitude and latitude in degrees into UTM metres and back, and reads and checks zone
 * strings. The public functions settle zone and hemisphere, then leave the mathematics to
 * TransverseMercator, which works in radians from the central meridian and the equator and knows
 * nothing of false eastings or northings. Those offsets are added after the forward projection and
 * taken off before the inverse one, so both directions must use the same constants. No state is
 * kept between calls.
 */
#include "utm.h"

#include <algorithm>
#include <cmath>

#include "errors.h"
#include "numberText.h"

namespace geo {

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kFalseEasting = 500000.0;
constexpr double kFalseNorthingSouth = 10000000.0;
constexpr std::string_view kBands = "CDEFGHJKLMNPQRSTUVWX";
constexpr std::string_view kSouthernBands = "ACDEFGHJKLM";

bool isDigit(char c) { return c >= '0' && c <= '9'; }
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Zones are 6 degrees wide and numbered eastwards from 180 W, so zone 1 is centred on -177 and
// zone 31 on (31 - 1) * 6 - 177 = 3.
double centralMeridian(int zone) { return (zone - 1) * 6.0 - 177.0; }

// Transverse Mercator on the WGS 84 ellipsoid after Krüger, in the form and with the
// coefficients of Karney, "Transverse Mercator with an accuracy of a few nanometers"
// (J. Geodesy 85, 2011): series in the third flattening n to n^6.
struct TransverseMercator {
    static constexpr double a = 6378137.0;
    static constexpr double f = 1.0 / 298.257223563;
    static constexpr double k0 = 0.9996;
    static constexpr double e2 = f * (2.0 - f);
    static constexpr double n = f / (2.0 - f);
    static constexpr double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
    // Radius of the rectifying sphere times the scale on the central meridian.
    static constexpr double kA = k0 * a / (1.0 + n) * (1.0 + n2 / 4.0 + n4 / 64.0 + n6 / 256.0);
    // Coefficients of the forward series; element j - 1 belongs to the term in 2j, and each set
    // starts at order n^j.
    static constexpr double alpha[6] = {
        n / 2 - 2 * n2 / 3 + 5 * n3 / 16 + 41 * n4 / 180 - 127 * n5 / 288 + 7891 * n6 / 37800,
        13 * n2 / 48 - 3 * n3 / 5 + 557 * n4 / 1440 + 281 * n5 / 630 - 1983433 * n6 / 1935360,
        61 * n3 / 240 - 103 * n4 / 140 + 15061 * n5 / 26880 + 167603 * n6 / 181440,
        49561 * n4 / 161280 - 179 * n5 / 168 + 6601661 * n6 / 7257600,
        34729 * n5 / 80640 - 3418889 * n6 / 1995840,
        212378941 * n6 / 319334400,
    };
    // The inverse series has its own coefficients, which are subtracted; they are not alpha with
    // the sign changed.
    static constexpr double beta[6] = {
        n / 2 - 2 * n2 / 3 + 37 * n3 / 96 - n4 / 360 - 81 * n5 / 512 + 96199 * n6 / 604800,
        n2 / 48 + n3 / 15 - 437 * n4 / 1440 + 46 * n5 / 105 - 1118711 * n6 / 3870720,
        17 * n3 / 480 - 37 * n4 / 840 - 209 * n5 / 4480 + 5569 * n6 / 90720,
        4397 * n4 / 161280 - 11 * n5 / 504 - 830251 * n6 / 7257600,
        4583 * n5 / 161280 - 108847 * n6 / 3991680,
        20648693 * n6 / 638668800,
    };

    // tan of the conformal latitude from tan of the geographic latitude.
    static double conformalTan(double tau) {
        const double e = std::sqrt(e2);
        // tau / hypot(1, tau) is the sine of the latitude, formed without going back to the angle.
        // On the equator tau and sigma are both 0, and so is the result.
        const double sigma = std::sinh(e * std::atanh(e * tau / std::hypot(1.0, tau)));
        return tau * std::hypot(1.0, sigma) - sigma * std::hypot(1.0, tau);
    }

    // Metres from the central meridian (x) and from the equator (y).
    static void forward(double latRad, double dLonRad, double& x, double& y) {
        const double tauPrime = conformalTan(std::tan(latRad));
        const double xiPrime = std::atan2(tauPrime, std::cos(dLonRad));
        // The divisor nears zero only on the equator 90 degrees from the central meridian, where
        // the easting grows without bound.
        const double etaPrime = std::asinh(std::sin(dLonRad) / std::hypot(tauPrime, std::cos(dLonRad)));
        double xi = xiPrime, eta = etaPrime;
        for (int j = 1; j <= 6; ++j) {
            // The terms take the unchanged primed values, not the running sums xi and eta; feeding
            // the sums back in would give another series.
            xi += alpha[j - 1] * std::sin(2 * j * xiPrime) * std::cosh(2 * j * etaPrime);
            eta += alpha[j - 1] * std::cos(2 * j * xiPrime) * std::sinh(2 * j * etaPrime);
        }
        // The axes cross over here: eta runs east and becomes x, xi runs north and becomes y.
        x = kA * eta;
        y = kA * xi;
    }

    // Undoes forward in reverse order: scale, series, sphere to conformal latitude and longitude
    // difference, and last the geographic latitude, which has no closed form and is iterated.
    static void inverse(double x, double y, double& latRad, double& dLonRad) {
        const double xi = y / kA, eta = x / kA;
        double xiPrime = xi, etaPrime = eta;
        for (int j = 1; j <= 6; ++j) {
            xiPrime -= beta[j - 1] * std::sin(2 * j * xi) * std::cosh(2 * j * eta);
            etaPrime -= beta[j - 1] * std::cos(2 * j * xi) * std::sinh(2 * j * eta);
        }
        const double sinhEta = std::sinh(etaPrime);
        const double tauPrime = std::sin(xiPrime) / std::hypot(sinhEta, std::cos(xiPrime));
        // atan2 keeps the quadrant, so a longitude difference beyond 90 degrees comes back
        // correctly where a plain arctangent would fold it.
        dLonRad = std::atan2(sinhEta, std::cos(xiPrime));
        // Newton's method for tan of the latitude; three steps reach full precision.
        double tau = tauPrime;
        for (int i = 0; i < 5; ++i) {
            const double tauPrimeI = conformalTan(tau);
            // The difference from the wanted conformal tangent divided by the derivative of
            // conformalTan at tau.
            const double step = (tauPrime - tauPrimeI) / std::hypot(1.0, tauPrimeI) * (1.0 + (1.0 - e2) * tau * tau) /
                                ((1.0 - e2) * std::hypot(1.0, tau));
            tau += step;
            // The tolerance is relative for large tangents near the poles and absolute for small
            // ones. The negated comparison also ends the loop when step is NaN, which a plain
            // "less than" would not.
            if (!(std::fabs(step) >= 1e-14 * std::max(1.0, std::fabs(tau)))) break;
        }
        latRad = std::atan(tau);
    }
};

}  // namespace

// Longitudes from -180 up to but not including 180 give 1 to 60; 3 E gives floor(183 / 6) + 1 =
// 31. The longitude is not wrapped first.
int Utm::zoneNumber(double lngDeg) { return safeFloor((lngDeg + 180.0) / 6.0, 0) + 1; }

int Utm::zoneNumber(std::string_view utmString) {
    const std::string_view t = trimmed(utmString);
    if (!isValidZone(t)) return -1;
    // The validity check has already ensured that the characters before the band are digits: "30U"
    // gives 3 * 10 + 0, "5C" gives 5.
    return t.size() == 3 ? (t[0] - '0') * 10 + (t[1] - '0') : t[0] - '0';
}

std::string Utm::band(double latDeg) {
    if (std::isnan(latDeg) || std::fabs(latDeg) > 80.0) return "?";
    // Bands are 8 degrees high from 80 S: latitude 52 gives floor(132 / 8) = 16, which is U.
    // Latitude 80 gives 20, one past the last letter, and so falls through to the empty text.
    const int k = safeFloor((latDeg + 80.0) / 8.0, 0);
    if (k >= 0 && k < static_cast<int>(kBands.size())) return std::string(1, kBands[static_cast<std::size_t>(k)]);
    return "";
}

// Checks only the length, not the letter or the digits: "99Z" gives "Z". Use isValidZone where the
// text may be wrong.
std::string Utm::band(std::string_view utmString) {
    const std::string_view t = trimmed(utmString);
    if (t.size() != 2 && t.size() != 3) return "";
    return std::string(1, upperAscii(t.back()));
}

// Does not trim, so surrounding blanks make the text invalid here although zoneNumber accepts
// them. Lower-case bands pass, and so does a leading zero as in "05C".
bool Utm::isValidZone(std::string_view s) {
    if (s.size() != 2 && s.size() != 3) return false;
    if (kBands.find(upperAscii(s.back())) == std::string_view::npos) return false;
    if (!isDigit(s[0])) return false;
    if (s.size() == 3 && !isDigit(s[1])) return false;
    const int zone = s.size() == 3 ? (s[0] - '0') * 10 + (s[1] - '0') : s[0] - '0';
    return zone >= 1 && zone <= 60;
}

// The hemisphere follows the latitude of this one position, with the equator itself counted as
// north. Points on both sides of it therefore get northings about 10 000 000 m apart; the overload
// with a hemisphere avoids that.
EastNorth Utm::latLongToUtm(const EastNorth& latlongDeg, int refZone) {
    const int zone = refZone >= 1 ? refZone : zoneNumber(latlongDeg.easting);
    return latLongToUtm(latlongDeg, zone, latlongDeg.northing < 0.0 ? Hemisphere::south : Hemisphere::north);
}

EastNorth Utm::latLongToUtm(const EastNorth& latlongDeg, int zone, Hemisphere hemisphere) {
    double x = 0, y = 0;
    // The zone is taken as given, so a position outside it is projected from that zone's meridian
    // and its easting continues past the zone's edge.
    TransverseMercator::forward(latlongDeg.northing * kDegToRad, (latlongDeg.easting - centralMeridian(zone)) * kDegToRad,
                                x, y);
    return {x + kFalseEasting, hemisphere == Hemisphere::south ? y + kFalseNorthingSouth : y};
}

EastNorth Utm::utmToLatLong(int longZone, std::string_view latZone, const EastNorth& en) {
    // A band that is not recognised as southern is treated as northern, without an error.
    const double y = Utm::isSouthernBand(latZone) ? en.northing - kFalseNorthingSouth : en.northing;
    double lat = 0, dLon = 0;
    TransverseMercator::inverse(en.easting - kFalseEasting, y, lat, dLon);
    // The longitude is not wrapped: 4 degrees east of zone 60's meridian comes out as 181.
    return {centralMeridian(longZone) + dLon / kDegToRad, lat / kDegToRad};
}

// The comparison is case-sensitive; band() already returns upper-case letters.
bool Utm::isSouthernBand(std::string_view latZone) {
    // The empty text is a substring of every text but names no band.
    return !latZone.empty() && kSouthernBands.find(latZone) != std::string_view::npos;
}

CoordinateSystem Utm::coordinateSystem(int zone, Hemisphere hemisphere) {
    CoordinateSystem crs;
    // Zone 30 gives 32630 in the north and 32730 in the south; the zone's range is not checked
    // here.
    crs.epsg = (hemisphere == Hemisphere::south ? 32700 : 32600) + zone;
    return crs;
}

std::string Utm::invalidZoneMessage(std::string_view text) {
    return "A UTM zone is its number, 1 to 60, followed by its latitude band, C to X without I and O (for example "
           "30U); '" +
           shownText(text) + "' is not one";
}

}  // namespace geo
