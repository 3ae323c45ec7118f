#pragma once
// UTM on WGS 84: latitude/longitude to eastings and northings in metres and back by the
// Transverse Mercator projection (scale 0.9996 on the central meridian, false easting
// 500 000 m, false northing 10 000 000 m south of the equator), with zones, bands and
// zone strings such as "30U". The projection is Krüger's series to the sixth order of
// the third flattening: well under a millimetre within a zone and far beyond it.

#include <string>
#include <string_view>

#include "baseTypes.h"
#include "coordinateSystem.h"

namespace geo {

struct Utm {
    enum class Hemisphere { north, south };

    static int zoneNumber(double lngDeg);
    static int zoneNumber(std::string_view utmString);  // -1 when not valid
    static std::string band(double latDeg);             // "?" beyond +-80, "" at 80
    static std::string band(std::string_view utmString);
    static bool isValidZone(std::string_view s);
    // easting holds the longitude, northing the latitude; refZone < 1: the position's own
    // zone. Southern latitudes get the southern false northing.
    static EastNorth latLongToUtm(const EastNorth& latlongDeg, int refZone);
    // The same in a hemisphere chosen by the caller, so that positions on both sides of
    // the equator share one numbering (northern: negative northings south of it).
    static EastNorth latLongToUtm(const EastNorth& latlongDeg, int zone, Hemisphere hemisphere);
    static EastNorth utmToLatLong(int longZone, std::string_view latZone, const EastNorth& en);
    // Bands C to M lie south of the equator.
    static bool isSouthernBand(std::string_view latZone);
    // WGS 84 / UTM zone N north or south: EPSG 32601 to 32660, 32701 to 32760.
    static CoordinateSystem coordinateSystem(int zone, Hemisphere hemisphere);
    // Why a zone string is not one, for a caller that refuses it.
    static std::string invalidZoneMessage(std::string_view text);
};

}  // namespace geo
