/*
 * Composes the read-out for one cell: its position from the header, degrees from the file's own
 * projection or the typed zone, and its depth or height.
 */
#include "cursorReadout.h"

#include <cmath>

#include "locationChoice.h"
#include "rasterHeader.h"
#include "utm.h"

namespace geo {

CursorReadout cursorReadout(CellIndex cell, const EditCellMatrix& grid, const RasterHeader& header,
                            const LocationChoice& location, NumberFormat format, const ToLatLong& toLatLong) {
    const double v = grid.at(cell.row, cell.column).val();
    const int rows = grid.rows();
    const double e = header.easting + cell.column * header.dx;
    // Row 0 is the northernmost, while the header's northing is that of the last row: with 100
    // rows, northing 5000 and dy 10, row 0 lies at 5990.
    const double n = header.northing + (rows - 1 - cell.row) * header.dy;
    // The typed zone stands in only for a grid without a system of its own: a file's own
    // system always wins (a geographic grid's positions are not UTM metres of any zone).
    const bool zoneApplies = location.hasZone() && !header.crs.known();
    const bool latLong = toLatLong || zoneApplies;

    CursorReadout readout;
    if (header.isEsri) {
        if (latLong) {
            readout.position =
                "x: " + intToText(safeRound(e, 0)) + " m  " + "y: " + intToText(safeRound(n, 0)) + " m" + "    ";
        } else {
            readout.position = "x: " + floatToTextOr(e, FloatFormat::fixed, 14, 4, "-", format) + "  " +
                               "y: " + floatToTextOr(n, FloatFormat::fixed, 14, 4, "-", format) + "  " + "    ";
        }
    }
    if (latLong) {
        // The supplied projection wins when it is not empty. The zone's values are read only when
        // zoneApplies held, so hasZone has already been checked.
        const EastNorth g =
            toLatLong ? toLatLong({e, n}) : Utm::utmToLatLong(location.utmZone.value(), location.utmBand.value(), {e, n});
        const double latitude = g.northing;
        const double longitude = g.easting;
        readout.geographic = floatToTextOr(std::fabs(latitude), FloatFormat::fixed, 14, 8, "-", format) +
                             (latitude >= 0 ? " N" : " S") + "  " +
                             floatToTextOr(std::fabs(longitude), FloatFormat::fixed, 14, 8, "-", format) +
                             (longitude >= 0 ? " E" : " W") + "    ";
    }
    // NaN is tested first because it also fails v > 0 and would otherwise be shown as a height. A
    // value of exactly 0 counts as a height; -3.24 reads as 3.2 m.
    if (std::isnan(v))
        readout.depth = "No depth data";
    else if (v > 0)
        readout.depth = "Depth at cursor: " + floatToText(roundToTenth(v), format) + " m";
    else
        readout.depth = "Height at cursor: " + floatToText(roundToTenth(-v), format) + " m";
    return readout;
}

}  // namespace geo
