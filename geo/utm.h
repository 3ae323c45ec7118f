#pragma once
// Flat conversion between degrees and UTM-style metres (a degree of latitude is a fixed
// distance; a degree of longitude a fixed distance at the equator times the cosine of
// the latitude, measured from the zone's central meridian), zones, bands and zone
// strings such as "30U". No ellipsoid: the two conversions are exact inverses.

#include <string>
#include <string_view>

#include "baseTypes.h"

namespace geo {

struct Utm {
    static int zoneNumber(double lngDeg);
    static int zoneNumber(std::string_view utmString);  // -1 when not valid
    static std::string band(double latDeg);             // "?" beyond +-80, "" at 80
    static std::string band(std::string_view utmString);
    static bool isValidZone(std::string_view s);
    // easting holds the longitude, northing the latitude; refZone < 1: the position's own zone.
    static EastNorth latLongToUtm(const EastNorth& latlongDeg, int refZone);
    static EastNorth utmToLatLong(int longZone, std::string_view latZone, const EastNorth& en);
    // Bands C to M lie south of the equator.
    static bool isSouthernBand(std::string_view latZone);
};

}  // namespace geo
