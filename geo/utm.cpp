#include "utm.h"

#include <cmath>

#include "numberText.h"

namespace geo {

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kMetresPerDegreeLong = 111194.44444444444;  // at the equator
constexpr double kMetresPerDegreeLat = 111133.33333333333;
constexpr double kFalseEasting = 500000.0;
constexpr double kFalseNorthingSouth = 10000000.0;
constexpr std::string_view kBands = "CDEFGHJKLMNPQRSTUVWX";
constexpr std::string_view kSouthernBands = "ACDEFGHJKLM";

bool isDigit(char c) { return c >= '0' && c <= '9'; }
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

double centralMeridian(int zone) { return (zone - 1) * 6.0 - 177.0; }

}  // namespace

int Utm::zoneNumber(double lngDeg) { return safeFloor((lngDeg + 180.0) / 6.0, 0) + 1; }

int Utm::zoneNumber(std::string_view utmString) {
    const std::string_view t = trimmed(utmString);
    if (!isValidZone(t)) return -1;
    return t.size() == 3 ? (t[0] - '0') * 10 + (t[1] - '0') : t[0] - '0';
}

std::string Utm::band(double latDeg) {
    if (std::isnan(latDeg) || std::fabs(latDeg) > 80.0) return "?";
    const int k = safeFloor((latDeg + 80.0) / 8.0, 0);
    if (k >= 0 && k < static_cast<int>(kBands.size())) return std::string(1, kBands[static_cast<std::size_t>(k)]);
    return "";
}

std::string Utm::band(std::string_view utmString) {
    const std::string_view t = trimmed(utmString);
    if (t.size() != 2 && t.size() != 3) return "";
    return std::string(1, upperAscii(t.back()));
}

bool Utm::isValidZone(std::string_view s) {
    if (s.size() != 2 && s.size() != 3) return false;
    if (kBands.find(upperAscii(s.back())) == std::string_view::npos) return false;
    if (!isDigit(s[0])) return false;
    if (s.size() == 3 && !isDigit(s[1])) return false;
    const int zone = s.size() == 3 ? (s[0] - '0') * 10 + (s[1] - '0') : s[0] - '0';
    return zone >= 1 && zone <= 60;
}

EastNorth Utm::latLongToUtm(const EastNorth& latlongDeg, int refZone) {
    const int zone = refZone >= 1 ? refZone : zoneNumber(latlongDeg.easting);
    EastNorth en;
    en.easting = std::cos(latlongDeg.northing * kDegToRad) * (latlongDeg.easting - centralMeridian(zone)) *
                     kMetresPerDegreeLong +
                 kFalseEasting;
    en.northing = latlongDeg.northing * kMetresPerDegreeLat;
    if (en.northing < 0.0) en.northing += kFalseNorthingSouth;
    return en;
}

EastNorth Utm::utmToLatLong(int longZone, std::string_view latZone, const EastNorth& en) {
    double n = en.northing;
    if (Utm::isSouthernBand(latZone)) n -= kFalseNorthingSouth;
    EastNorth ll;
    ll.northing = n / kMetresPerDegreeLat;
    ll.easting = centralMeridian(longZone) +
                 (en.easting - kFalseEasting) / (std::cos(ll.northing * kDegToRad) * kMetresPerDegreeLong);
    return ll;
}

bool Utm::isSouthernBand(std::string_view latZone) {
    // The empty text is a substring of every text but names no band.
    return !latZone.empty() && kSouthernBands.find(latZone) != std::string_view::npos;
}

}  // namespace geo
