/*
 * Builds the status text for the grid cell under an image pixel. The pixel is mapped to a cell,
 * the cell to a projected position through the header, and that position to degrees if a
 * conversion is at hand; the cell's value closes the line. Nothing is stored, so the text depends
 * on the arguments alone.
 */
#include "cursorReadout.h"

#include <cmath>

#include "rasterHeader.h"
#include "importLocation.h"
#include "utm.h"
#include "numberText.h"

namespace geo {

std::optional<std::string> cursorReadoutText(int x, int y, int imageWidth, int imageHeight, const EditCellMatrix& grid,
                                             const RasterHeader& header, const ImportLocation& location,
                                             NumberFormat format, const ToLatLong& toLatLong) {
    const auto cell = cellUnderPixel(x, y, imageWidth, imageHeight, grid.rows(), grid.cols());
    if (!cell) return std::nullopt;
    const int rows = grid.rows();
    const double e = header.easting + cell->column * header.dx;
    // Row 0 is the northernmost, while the header gives the southern row: with 10 rows, row 9 lies
    // at header.northing and row 0 lies 9 * dy above it.
    const double n = header.northing + (rows - 1 - cell->row) * header.dy;
    const bool latLong = toLatLong || location.hasZone();

    std::string line;
    if (header.isEsri) {
        if (latLong) {
            line = "x: " + intToText(safeRound(e, 0)) + " m  " + "y: " + intToText(safeRound(n, 0)) + " m" + "    ";
        } else {
            line = "x: " + floatToTextOr(e, FloatFormat::fixed, 14, 4, "-", format) + "  " +
                   "y: " + floatToTextOr(n, FloatFormat::fixed, 14, 4, "-", format) + "  " + "    ";
        }
    }
    if (latLong) {
        const EastNorth g =
            toLatLong ? toLatLong({e, n}) : Utm::utmToLatLong(location.utmZone.value(), location.utmBand.value(), {e, n});
        const double latitude = g.northing;
        const double longitude = g.easting;
        line += floatToTextOr(std::fabs(latitude), FloatFormat::fixed, 14, 8, "-", format) +
                (latitude >= 0 ? " N" : " S") + "  " +
                floatToTextOr(std::fabs(longitude), FloatFormat::fixed, 14, 8, "-", format) +
                (longitude >= 0 ? " E" : " W") + "    ";
    }
    const double v = grid.at(cell->row, cell->column).val();
    // NaN must be tested first, since it would fail v > 0 and be reported as a height. Values are
    // depths, positive downwards, so -2.5 reads as a height of 2.5 m.
    if (std::isnan(v))
        line += "No depth data";
    else if (v > 0)
        line += "Depth at cursor: " + floatToText(roundToTenth(v), format) + " m";
    else
        line += "Height at cursor: " + floatToText(roundToTenth(-v), format) + " m";
    return line;
}

}  // namespace geo
