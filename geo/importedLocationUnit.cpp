/*
 * Keeps the UTM zone, corner and steps of an imported grid and re-grids values spaced in degrees
 * onto UTM metres. setZoneWith and setCornerFromHeader fill the fields, and describesGridInDegrees
 * tells whether all that the re-gridding reads is there. reshapeWithImportLocation then projects
 * the ends of each row, places the values between them and rewrites the header to match.
 */
#include "importedLocationUnit.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "esriDataUnit.h"
#include "latlong2UTM.h"
#include "tolkLib.h"

namespace geo {

void TImportedLocation::clear() {
    utmLongZone.null();
    utmLatZone.null();
    latitude.null();
    longitude.null();
    dx.null();
    dy.null();
}

bool TImportedLocation::hasUTMData() const { return utmLongZone.HasValue() && utmLatZone.HasValue(); }

// Sets both parts of the zone or empties both, so a text that is not valid also removes an earlier
// zone.
void TImportedLocation::setZoneWith(std::string_view s) {
    if (TLatLong2UTM::isValidUTMZone(s)) {
        utmLongZone = TLatLong2UTM::getLongZone(s);
        utmLatZone = TLatLong2UTM::getLatZone(s);
    } else {
        utmLongZone.null();
        utmLatZone.null();
    }
}

std::string TImportedLocation::zoneToString() const {
    if (!hasUTMData()) return "";
    return std::to_string(utmLongZone.Value()) + utmLatZone.Value();
}

bool TImportedLocation::describesGridInDegrees() const {
    return hasUTMData() && positionsInDegrees && latitude.HasValue() && longitude.HasValue() && dx.HasValue() &&
           dy.HasValue();
}

// Takes the header's corner as longitude and latitude, which holds only while the header is still
// in degrees, before the re-gridding rewrites it.
void TImportedLocation::setCornerFromHeader(const TESRIData& header) {
    longitude = static_cast<double>(header.easting);
    latitude = static_cast<double>(header.northing);
    dx = static_cast<double>(header.dx);
    dy = static_cast<double>(header.dy);
}

TSingleMatrix TImportedLocation::reshapeWithImportLocation(const TSingleMatrix& m, TESRIData& ESRIData) const {
    if (m.rows() == 0 || m.cols() == 0) return {};
    const int nrows = m.rows();
    const int ncols = m.cols();
    const double lat0 = latitude.Value();
    const double lon0 = longitude.Value();
    const double stepX = dx.Value();
    const double stepY = dy.Value();
    // The divisions by ncols - 1 below need two columns. The header has not been changed at this
    // point.
    if (ncols < 2) throw std::invalid_argument("A grid of a single column cannot be re-gridded onto UTM metres");

    const double lonE = lon0 + (ncols - 1) * stepX;
    // One zone, that of the grid's middle, serves all rows, so that eastings stay comparable
    // across a zone border. From 5.9 degrees with 100 columns of 0.01 the middle is 6.4, zone 32,
    // although the first columns lie in zone 31.
    const int refZone = TLatLong2UTM::getLongZone(lon0 + (ncols / 2.0) * stepX);

    std::vector<double> west(static_cast<std::size_t>(nrows)), east(static_cast<std::size_t>(nrows));
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    for (int r = 0; r < nrows; ++r) {
        // Row 0 is the northernmost; the last row lies at lat0 itself.
        const double lat = lat0 + (nrows - 1 - r) * stepY;
        const TEastNorth w = TLatLong2UTM::latlong2UTM({lon0, lat}, refZone);
        const TEastNorth e = TLatLong2UTM::latlong2UTM({lonE, lat}, refZone);
        west[static_cast<std::size_t>(r)] = w.easting;
        east[static_cast<std::size_t>(r)] = e.easting;
        if (r == 0) {
            xmin = w.easting;
            xmax = e.easting;
            ymin = ymax = w.northing;
        } else {
            if (w.easting < xmin) xmin = w.easting;
            if (e.easting > xmax) xmax = e.easting;
            if (w.northing < ymin) ymin = w.northing;
            if (w.northing > ymax) ymax = w.northing;
        }
    }

    const double cell = (xmax - xmin) / (ncols - 1);
    const int cols = safeRound((xmax - xmin) / cell, ncols - 1) + 1;
    // Cells on which no source column lands keep NaN, which means no data.
    TSingleMatrix out(nrows, cols, std::numeric_limits<float>::quiet_NaN());
    for (int r = 0; r < nrows; ++r) {
        const double w = west[static_cast<std::size_t>(r)];
        // Only the row's ends were projected; columns between are spaced evenly. With xmin 0, cell
        // 10, w 40 and step 9.2, column 5 lies at 86 and goes to result column 9, while columns 6
        // (95.2) and 7 (104.4) both go to 10, where 7 remains.
        const double step = (east[static_cast<std::size_t>(r)] - w) / (ncols - 1);
        const float* in = m.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(ncols);
        float* res = out.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(cols);
        for (int i = 0; i < ncols; ++i) {
            // A later source column landing on the same result column overwrites it.
            const int k = safeRound((w + i * step - xmin) / cell, -1);
            if (k >= 0 && k < ncols && k < cols) res[k] = in[i];
        }
    }

    ESRIData.ncols = cols;
    ESRIData.nrows = nrows;
    ESRIData.dx = static_cast<float>((xmax - xmin) / cols);
    ESRIData.dy = static_cast<float>((ymax - ymin) / nrows);
    // The cell size is the diagonal of a cell, as readHeader derives it from dx and dy: steps of
    // 30 and 40 give 50.
    ESRIData.cellsize = static_cast<float>(
        std::sqrt(static_cast<double>(ESRIData.dx) * ESRIData.dx + static_cast<double>(ESRIData.dy) * ESRIData.dy));
    // Positions, read-out and exports are in metres like the steps from here on.
    ESRIData.easting = static_cast<float>(xmin);
    ESRIData.northing = static_cast<float>(ymin);
    return out;
}

}  // namespace geo
