#pragma once
// Coordinate systems through GDAL's spatial references: from text a user or a file
// gives (WKT of any flavour, "EPSG:n", a PROJ string), from the .prj beside a grid or a
// shapefile, and back as the ESRI WKT a .prj holds.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "coordinateSystem.h"
#include "errors.h"

namespace geo {

// A coordinate system that cannot be read, written or transformed.
class CoordinateSystemError : public Error {
public:
    using Error::Error;
};

// The system the text describes, its WKT normalised to WKT2 and its EPSG code found
// where one matches. Throws CoordinateSystemError quoting the text when it describes none.
CoordinateSystem coordinateSystemFromText(std::string_view text);

// The system of the .prj file beside path, the file name of a grid or a shapefile with
// its ending (the same name ending ".prj" or ".PRJ" instead); unknown (an
// empty CoordinateSystem) when there is none. Throws CoordinateSystemError naming the
// .prj file when it is there but holds no system GDAL knows: the caller may go on
// without one.
CoordinateSystem coordinateSystemBeside(const std::string& path);

// The system as ESRI WKT on one line, the text of a .prj file. Throws
// CoordinateSystemError for an unknown or unreadable system.
std::string esriPrjText(const CoordinateSystem& crs);

// The system's name, such as "WGS 84 / UTM zone 30N"; empty when unknown.
std::string coordinateSystemName(const CoordinateSystem& crs);

// True for a projected system (positions in metres or feet on a map projection), false
// for a geographic one, an unknown one or one GDAL cannot read.
bool isProjected(const CoordinateSystem& crs);
// True for a geographic system (longitude and latitude).
bool isGeographic(const CoordinateSystem& crs);

// The ellipsoid a geographic system's degrees lie on.
struct Ellipsoid {
    double semiMajorAxis = 0;      // metres
    double inverseFlattening = 0;  // 0 for a sphere
    std::string name;              // such as "WGS 84"
};
// The ellipsoid of a geographic system (positions in degrees of latitude and longitude);
// nothing for a projected, unknown or unreadable one.
std::optional<Ellipsoid> geographicEllipsoid(const CoordinateSystem& crs);

// True when both describe the same system (GDAL's comparison, axis order aside).
bool sameCoordinateSystem(const CoordinateSystem& a, const CoordinateSystem& b);

}  // namespace geo
