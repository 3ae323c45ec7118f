#pragma once
// The re-gridding of a grid given in degrees onto UTM metres: the zone and degrees choice
// applied to it (locationChoice.h), and the grid's corner and steps in degrees. Made for
// one load or import from the applied choice; no data set keeps one.

#include <string>
#include <string_view>

#include "baseTypes.h"
#include "locationChoice.h"
#include "nullable.h"

namespace geo {

class Messages;
class RasterHeader;

class ImportLocation : public LocationChoice {
public:
    ImportLocation() = default;
    explicit ImportLocation(const LocationChoice& choice) : LocationChoice(choice) {}

    Nullable<double> latitude;   // of the southernmost row, degrees
    Nullable<double> longitude;  // of the westernmost column, degrees
    Nullable<double> dx;         // column step, in the grid's units
    Nullable<double> dy;         // row step
    void clear();

    // True when a grid is to be re-gridded onto metres: a zone is set, the user said that
    // positions are degrees, and the corner and steps in degrees are known. Without the
    // degrees choice a grid is taken as it is, already in metres.
    bool describesGridInDegrees() const;
    // Takes the corner and steps in degrees from an ESRI header: its easting is the
    // longitude of the western column, its northing the latitude of the southern row.
    void setCornerFromHeader(const RasterHeader& header);

    // A grid reaching farther than this from the typed zone's central meridian (half a
    // zone beyond its edges) is told that the projection stretches it.
    static constexpr double kFarFromZoneDegrees = 6.0;

    // Re-grids m (rows evenly spaced in degrees, described by latitude and longitude of
    // its south-west corner, dx and dy; each value the centre of its cell) onto columns
    // evenly spaced in UTM easting of the zone the user typed, in the hemisphere of its
    // band, for the whole grid; m is not changed. A grid reaching more than
    // kFarFromZoneDegrees from the zone's central meridian is still projected into it, and
    // a message says so. Updates the header's size and steps (between the first and last
    // cell centres), sets its easting and northing to the south-west corner in metres (half
    // a step beyond the westernmost and southernmost centres), so that the first and last
    // columns and rows lie where the projection puts the grid's outer cells, and its
    // coordinate system to that zone's. Each row keeps its place, at the northing of its
    // western end. Rows nearer the pole span fewer result columns; cells no source column
    // lands on are NaN.
    // An empty m gives an empty result and changes nothing. Fails with NullableError
    // when the corner, a step or the zone is unknown, and with geo::Error for a single
    // column (no easting step), both before anything is changed.
    FloatMatrix regridOntoUtm(const FloatMatrix& m, RasterHeader& rasterHeader, Messages& messages) const;
};

}  // namespace geo
