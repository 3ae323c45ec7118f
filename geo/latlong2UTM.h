#pragma once
// Flat conversion between degrees and UTM-style metres (a degree of latitude is a fixed
// distance; a degree of longitude a fixed distance at the equator times the cosine of
// the latitude, measured from the zone's central meridian), zones, bands and zone
// strings such as "30U". No ellipsoid: the two conversions are exact inverses.

#include <string>
#include <string_view>

#include "baseTypes.h"

namespace geo {

struct TLatLong2UTM {
    static int getLongZone(double lngDeg);
    static int getLongZone(std::string_view utmString);       // -1 when not valid
    static std::string getLatZone(double latDeg);              // "?" beyond +-80, "" at 80
    static std::string getLatZone(std::string_view utmString);
    static bool isValidUTMZone(std::string_view s);
    // easting holds the longitude, northing the latitude; refZone < 1: the position's own zone.
    static TEastNorth latlong2UTM(const TEastNorth& latlongDeg, int refZone);
    static TEastNorth UTM2LatLong(int longZone, std::string_view latZone, const TEastNorth& en);
};

struct TLatLngJava {
    static bool isSouthernHemisphere(std::string_view latZone);
};

}  // namespace geo
