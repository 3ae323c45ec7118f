#include "importLocation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "errors.h"
#include "rasterHeader.h"
#include "utm.h"
#include "numberText.h"

namespace geo {

void ImportLocation::clear() {
    utmZone.clear();
    utmBand.clear();
    latitude.clear();
    longitude.clear();
    dx.clear();
    dy.clear();
}

bool LocationChoice::hasZone() const { return utmZone.hasValue() && utmBand.hasValue(); }

void LocationChoice::setZoneFromText(std::string_view s) {
    if (Utm::isValidZone(s)) {
        utmZone = Utm::zoneNumber(s);
        utmBand = Utm::band(s);
    } else {
        utmZone.clear();
        utmBand.clear();
    }
}

std::string LocationChoice::zoneText() const {
    if (!hasZone()) return "";
    return std::to_string(utmZone.value()) + utmBand.value();
}

AppliedLocation applyToFile(const LocationChoice& choice, FileSystemKind kind, std::string_view systemName) {
    AppliedLocation applied;
    switch (kind) {
        case FileSystemKind::none:
            applied.choice = choice;
            break;
        case FileSystemKind::geographic:
            applied.choice = choice;
            applied.choice.positionsInDegrees = true;
            break;
        case FileSystemKind::projected:
            // The zone has nothing to re-grid and the read-out follows the file's system.
            if (choice.positionsInDegrees)
                applied.note = "The file's own coordinate system, " + std::string(systemName) +
                               ", is projected: its positions are taken as they are, not as degrees";
            break;
    }
    return applied;
}

bool ImportLocation::describesGridInDegrees() const {
    return hasZone() && positionsInDegrees && latitude.hasValue() && longitude.hasValue() && dx.hasValue() &&
           dy.hasValue();
}

void ImportLocation::setCornerFromHeader(const RasterHeader& header) {
    longitude = static_cast<double>(header.easting);
    latitude = static_cast<double>(header.northing);
    dx = static_cast<double>(header.dx);
    dy = static_cast<double>(header.dy);
}

FloatMatrix ImportLocation::regridOntoUtm(const FloatMatrix& m, RasterHeader& rasterHeader) const {
    if (m.rows() == 0 || m.cols() == 0) return {};
    const int nrows = m.rows();
    const int ncols = m.cols();
    const double lat0 = latitude.value();
    const double lon0 = longitude.value();
    const double stepX = dx.value();
    const double stepY = dy.value();
    // The easting step would divide by zero: refused as a failure of ours, so that every
    // caller reports it and keeps its grid.
    if (ncols < 2) throw Error("A grid of a single column cannot be re-gridded onto UTM metres");

    const double lonE = lon0 + (ncols - 1) * stepX;
    const int refZone = Utm::zoneNumber(lon0 + (ncols / 2.0) * stepX);
    // One northing for the whole grid: a grid reaching north of the equator keeps the
    // northern numbering in its southern rows too, so its rows stay evenly spaced.
    const double latNorth = std::max(lat0, lat0 + (nrows - 1) * stepY);
    const double latSouth = std::min(lat0, lat0 + (nrows - 1) * stepY);
    const Utm::Hemisphere hemisphere =
        latNorth <= 0.0 && latSouth < 0.0 ? Utm::Hemisphere::south : Utm::Hemisphere::north;

    std::vector<double> west(static_cast<std::size_t>(nrows)), east(static_cast<std::size_t>(nrows));
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    for (int r = 0; r < nrows; ++r) {
        const double lat = lat0 + (nrows - 1 - r) * stepY;
        const EastNorth w = Utm::latLongToUtm({lon0, lat}, refZone, hemisphere);
        const EastNorth e = Utm::latLongToUtm({lonE, lat}, refZone, hemisphere);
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
    FloatMatrix out(nrows, cols, std::numeric_limits<float>::quiet_NaN());
    for (int r = 0; r < nrows; ++r) {
        const double w = west[static_cast<std::size_t>(r)];
        const double step = (east[static_cast<std::size_t>(r)] - w) / (ncols - 1);
        const float* in = m.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(ncols);
        float* res = out.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(cols);
        for (int i = 0; i < ncols; ++i) {
            // A later source column landing on the same result column overwrites it.
            const int k = safeRound((w + i * step - xmin) / cell, -1);
            if (k >= 0 && k < ncols && k < cols) res[k] = in[i];
        }
    }

    rasterHeader.ncols = cols;
    rasterHeader.nrows = nrows;
    // The steps between the first and last column and row, so that the far corners land
    // where the projection puts them (a step over the column count falls one cell short).
    rasterHeader.dx = cell;
    rasterHeader.dy = nrows > 1 ? (ymax - ymin) / (nrows - 1) : 0.0;
    rasterHeader.cellsize = std::sqrt(rasterHeader.dx * rasterHeader.dx + rasterHeader.dy * rasterHeader.dy);
    // Positions, read-out and exports are in metres like the steps from here on, in the
    // projection of the reference zone.
    rasterHeader.easting = xmin;
    rasterHeader.northing = ymin;
    rasterHeader.crs = Utm::coordinateSystem(refZone, hemisphere);
    return out;
}

}  // namespace geo
