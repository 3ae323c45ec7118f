/*
 * Turns the header's two steps into a cell's height-to-width ratio for drawing, first narrowing
 * the width of a degree grid at its mean latitude.
 */
#include "cellShape.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

namespace geo {

bool positionsAreDegrees(const DataSet& data) {
    const CoordinateSystem& crs = data.header.crs;
    if (crs.known()) {
        const std::string_view wkt = crs.wkt;
        return wkt.starts_with("GEOGCRS") || wkt.starts_with("GEOGCS") || wkt.starts_with("GEOG3DCRS") ||
               (wkt.empty() && crs.epsg == 4326);
    }
    return data.location.positionsInDegrees && !data.location.hasZone();
}

double cellAspect(const DataSet& data) {
    const RasterHeader& h = data.header;
    double width = h.dx, height = h.dy;
    if (!(std::isfinite(width) && width > 0.0 && std::isfinite(height) && height > 0.0)) return 1.0;
    if (positionsAreDegrees(data)) {
        const double meanLatitude = h.northing + h.dy * data.grid.matrix.rows() / 2.0;
        // At a mean latitude of 60 the scale is 0.5, so equal steps give an aspect of 2. Holding
        // the latitude within 89 degrees keeps the divisor above zero.
        const double scale = std::cos(std::clamp(meanLatitude, -89.0, 89.0) * std::numbers::pi / 180.0);
        if (std::isfinite(scale) && scale > 0.0) width *= scale;
    }
    return std::clamp(height / width, 1e-3, 1e3);
}

}  // namespace geo
