#pragma once
// Positions of any coordinate system to latitude and longitude and back through PROJ,
// for the read-out of a file's projected positions. The latitude and longitude are on
// the system's own datum (the inverse of its projection, no datum shift), so no grid
// files or network are needed and the two directions are exact inverses.

#include <memory>

#include "baseTypes.h"
#include "coordinateSystem.h"

namespace geo {

class LatLongConverter {
public:
    // Throws CoordinateSystemError (coordinateSystems.h) when PROJ does not know the
    // system or cannot find its geographic system.
    explicit LatLongConverter(const CoordinateSystem& crs);
    ~LatLongConverter();
    LatLongConverter(LatLongConverter&&) noexcept;
    LatLongConverter& operator=(LatLongConverter&&) noexcept;

    // A position in the system's units (easting, northing) to degrees: the result's
    // easting holds the longitude, its northing the latitude, as Utm's do. NaN in both
    // where the position lies outside the projection's domain.
    EastNorth toLatLong(const EastNorth& position) const;
    EastNorth fromLatLong(const EastNorth& latLongDeg) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace geo
