#pragma once
// The read-out line under the mouse pointer: position, latitude/longitude when a UTM zone
// is set, and the depth or height of the cell.

#include <functional>
#include <optional>
#include <string>

#include "baseTypes.h"
#include "numberText.h"
#include "pictureMapping.h"

namespace geo {

class RasterHeader;
class ImportLocation;

// A position of the data set's own projected coordinate system to degrees (the result's
// easting the longitude, its northing the latitude; NaN outside the projection).
using ToLatLong = std::function<EastNorth(const EastNorth&)>;

// The whole line for image pixel (x, y), or empty when the pixel lies outside the grid
// (the window then leaves its line unchanged). Positions come from the header (its
// northing is the y of the southern row). With toLatLong (the file's projected system)
// or else a zone set in the location they are shown in whole metres followed by
// latitude and longitude. Numbers in the given format.
std::optional<std::string> cursorReadoutText(int x, int y, int imageWidth, int imageHeight, const EditCellMatrix& grid,
                                             const RasterHeader& header, const ImportLocation& location,
                                             NumberFormat format, const ToLatLong& toLatLong = {});

}  // namespace geo
