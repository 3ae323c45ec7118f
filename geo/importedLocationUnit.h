#pragma once
// The geographic setting of the data set: the UTM zone the user typed, and for a grid
// given in degrees, its corner and steps. One instance for the whole program.

#include <string>
#include <string_view>

#include "baseTypes.h"
#include "nullable.h"

namespace geo {

class TESRIData;

class TImportedLocation {
public:
    Nullable<int> utmLongZone;
    Nullable<std::string> utmLatZone;
    Nullable<double> latitude;   // of the southernmost row, degrees
    Nullable<double> longitude;  // of the westernmost column, degrees
    Nullable<double> dx;         // column step, in the grid's units
    Nullable<double> dy;         // row step
    // The user's choice that raster positions and steps are longitude/latitude degrees
    // (Options dialog, CLI --degrees): only then is a loaded grid re-gridded onto metres.
    bool positionsInDegrees = false;

    void clear();
    bool hasUTMData() const;
    void setZoneWith(std::string_view s);
    std::string zoneToString() const;

    // Re-grids m (rows evenly spaced in degrees, described by latitude, longitude, dx and
    // dy) onto columns evenly spaced in UTM easting; updates the header's size and steps.
    TSingleMatrix reshapeWithImportLocation(const TSingleMatrix& m, TESRIData& ESRIData) const;
};

// The program's one import location.
inline TImportedLocation importedLocation;

}  // namespace geo
