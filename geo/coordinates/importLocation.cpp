#include "importLocation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "errors.h"
#include "messages.h"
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

void LocationChoice::setZoneFromText(std::string_view text) {
    const std::string_view s = trimmed(text);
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

namespace {

// Longitude difference a - b brought into [-180, 180).
double longitudeDifference(double a, double b) {
    double d = std::fmod(a - b + 180.0, 360.0);
    if (d < 0) d += 360.0;
    return d - 180.0;
}

std::string degreesText(double longitude) {
    const double wrapped = longitudeDifference(longitude, 0.0);
    return floatToTextOr(std::fabs(wrapped), FloatFormat::fixed, 10, 1, "NAN", NumberFormat{}) + "\u00b0 " +
           (wrapped < 0 ? "W" : "E");
}

}  // namespace

FloatMatrix ImportLocation::regridOntoUtm(const FloatMatrix& m, RasterHeader& rasterHeader, Messages& messages) const {
    if (m.rows() == 0 || m.cols() == 0) return {};
    const int nrows = m.rows();
    const int ncols = m.cols();
    const double lat0 = latitude.value();
    const double lon0 = longitude.value();
    const double stepX = dx.value();
    const double stepY = dy.value();
    const int zone = utmZone.value();
    const std::string& typedBand = utmBand.value();
    // The easting step would divide by zero: refused as a failure of ours, so that every
    // caller reports it and keeps its grid.
    if (ncols < 2) throw Error("A grid of a single column cannot be re-gridded onto UTM metres");

    // Each value stands for its cell: the corner is the south-west cell's corner, and a
    // value's place is its cell's centre, half a step east and north of its corner.
    const double lonW = lon0 + 0.5 * stepX;
    const double lonE = lon0 + (ncols - 0.5) * stepX;
    // The grid goes into the zone the user typed, in the hemisphere of its band. Far outside
    // that zone the projection stretches it: said, not overruled.
    const Utm::Hemisphere hemisphere = Utm::isSouthernBand(typedBand) ? Utm::Hemisphere::south : Utm::Hemisphere::north;
    const double centralMeridian = -183.0 + 6.0 * zone;
    const double farthest = std::max(std::fabs(longitudeDifference(lon0, centralMeridian)),
                                     std::fabs(longitudeDifference(lon0 + ncols * stepX, centralMeridian)));
    if (farthest > kFarFromZoneDegrees) {
        const double middle = lon0 + ncols * stepX / 2.0;
        messages.information("The grid lies at " + degreesText(lon0) + " to " + degreesText(lon0 + ncols * stepX) +
                             ", up to " + floatToTextOr(farthest, FloatFormat::fixed, 10, 1, "NAN", NumberFormat{}) +
                             "\u00b0 from the central meridian of UTM zone " + zoneText() +
                             ": it is projected into that zone as asked, where its distances and areas are "
                             "stretched (its middle lies in zone " +
                             std::to_string(Utm::zoneNumber(middle)) + ")");
    }

    std::vector<double> west(static_cast<std::size_t>(nrows)), east(static_cast<std::size_t>(nrows));
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    for (int r = 0; r < nrows; ++r) {
        const double lat = lat0 + (nrows - 1 - r + 0.5) * stepY;
        const EastNorth w = Utm::latLongToUtm({lonW, lat}, zone, hemisphere);
        const EastNorth e = Utm::latLongToUtm({lonE, lat}, zone, hemisphere);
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
    // The steps between the first and last column and row centres, so that the far cells
    // land where the projection puts them (a step over the column count falls one cell short).
    rasterHeader.dx = cell;
    rasterHeader.dy = nrows > 1 ? (ymax - ymin) / (nrows - 1) : 0.0;
    rasterHeader.cellsize = std::sqrt(rasterHeader.dx * rasterHeader.dx + rasterHeader.dy * rasterHeader.dy);
    // Positions, read-out and exports are in metres like the steps from here on, in the
    // projection of the typed zone; the corner half a cell south-west of the first centres.
    rasterHeader.easting = xmin - cell / 2;
    rasterHeader.northing = ymin - rasterHeader.dy / 2;
    rasterHeader.crs = Utm::coordinateSystem(zone, hemisphere);
    return out;
}

}  // namespace geo
