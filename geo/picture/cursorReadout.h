#pragma once
// The read-out under the mouse pointer: position, latitude/longitude when a UTM zone is
// set, and the depth or height of the cell.

#include <functional>
#include <string>

#include "baseTypes.h"
#include "numberText.h"
#include "pictureMapping.h"

namespace geo {

class RasterHeader;
struct LocationChoice;

// A position of the data set's own projected coordinate system to degrees (the result's
// easting the longitude, its northing the latitude; NaN outside the projection).
using ToLatLong = std::function<EastNorth(const EastNorth&)>;

// The parts of the read-out of one cell, each as the read-out line shows it (trailing
// spaces included).
struct CursorReadout {
    // Positions come from the header (its northing is the y of the southern row); with
    // latitude and longitude shown they are whole metres. Empty without an ESRI header.
    std::string position;
    // Latitude and longitude, through toLatLong (the file's projected system) or else the
    // zone the user typed for a grid without a coordinate system; empty with neither.
    std::string geographic;
    // "Depth at cursor: 3.2 m", "Height at cursor: 3.2 m" or "No depth data".
    std::string depth;

    // The read-out line: the three parts one after the other.
    std::string line() const { return position + geographic + depth; }
};

// The read-out of a cell of the grid (std::out_of_range outside it), numbers in the given
// format.
CursorReadout cursorReadout(CellIndex cell, const EditCellMatrix& grid, const RasterHeader& header,
                            const LocationChoice& location, NumberFormat format, const ToLatLong& toLatLong = {});

}  // namespace geo
