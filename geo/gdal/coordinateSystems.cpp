/*
 * Moves coordinate systems between text, .prj files and the CoordinateSystem value, and answers
 * questions about them. Reading goes from text to a temporary GDAL spatial reference, which
 * coordinateSystemOf turns into WKT2 and an EPSG code. The other functions go the opposite way:
 * spatialReferenceOf rebuilds a reference from the value for a single call, and gives null for an
 * unknown or unreadable system. No GDAL object outlives the function that made it.
 */
#include "coordinateSystems.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <cpl_conv.h>
#include <cpl_string.h>

#include "gdalSupport.h"

namespace geo {

using detail::quoted;

CoordinateSystem coordinateSystemFromText(std::string_view text) {
    // Comes before the first GDAL call because its constructor starts GDAL; it must also still be
    // alive when withDetail builds the exception text.
    detail::GdalMessages messages;
    const std::string input(text);
    detail::SpatialReferenceHandle srs(OSRNewSpatialReference(nullptr));
    if (input.find_first_not_of(" \t\r\n") == std::string::npos ||
        detail::setFromText(srs.get(), input.c_str()) != OGRERR_NONE)
        throw CoordinateSystemError(messages.withDetail("Not a coordinate system: " + quoted(input)));
    return detail::coordinateSystemOf(srs.get());
}

CoordinateSystem coordinateSystemBeside(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path prj(path);
    std::error_code ec;
    // "survey.grd" becomes "survey.prj"; the upper-case ending is tried only if that is no regular
    // file. The error_code overload keeps an inaccessible path from throwing, so it counts as
    // absent.
    prj.replace_extension(".prj");
    if (!fs::is_regular_file(prj, ec)) prj.replace_extension(".PRJ");
    if (!fs::is_regular_file(prj, ec)) return {};

    const std::string prjName = prj.string();
    std::ifstream in(prj, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    // Catches a file that could not be opened. An empty one passes, since inserting no characters
    // marks content as failed, not in; it then skips the ESRI reader through lines.empty().
    if (!in) throw CoordinateSystemError("Cannot read the coordinate system file " + quoted(prjName));

    detail::GdalMessages messages;
    // A .prj is ESRI WKT on one or more lines, or the older keyword form
    // ("Projection UTM", "Zone 30"); GDAL's ESRI reader takes both, as lines.
    std::vector<std::string> lines;
    std::istringstream text(content.str());
    for (std::string line; std::getline(text, line);) {
        // Binary mode leaves the carriage return of a CRLF ending on the line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    // GDAL wants a null-terminated array of C strings. These pointers reach into lines, which must
    // therefore be complete by now and stay unchanged until the import is done.
    std::vector<char*> lineTexts;
    for (std::string& line : lines) lineTexts.push_back(line.data());
    lineTexts.push_back(nullptr);
    detail::SpatialReferenceHandle srs(OSRNewSpatialReference(nullptr));
    if (lines.empty() || OSRImportFromESRI(srs.get(), lineTexts.data()) != OGRERR_NONE) {
        // GdalMessages keeps the first error, so without this the exception would give the ESRI
        // reader's reason instead of the second attempt's. The fresh reference drops whatever the
        // failed import left behind.
        messages.clear();
        srs.reset(OSRNewSpatialReference(nullptr));
        if (detail::setFromText(srs.get(), content.str().c_str()) != OGRERR_NONE)
            throw CoordinateSystemError(
                messages.withDetail("The file " + quoted(prjName) + " holds no coordinate system known to GDAL"));
    }
    return detail::coordinateSystemOf(srs.get());
}

std::string esriPrjText(const CoordinateSystem& crs) {
    detail::GdalMessages messages;
    detail::SpatialReferenceHandle srs = detail::spatialReferenceOf(crs);
    if (!srs) throw CoordinateSystemError(messages.withDetail("The coordinate system is unknown or unreadable"));
    char* wkt = nullptr;
    const char* const options[] = {"FORMAT=WKT1_ESRI", "MULTILINE=NO", nullptr};
    const OGRErr result = OSRExportToWktEx(srs.get(), &wkt, options);
    // Copied before CPLFree releases GDAL's buffer; a failed export leaves the text empty and is
    // reported below.
    std::string text = result == OGRERR_NONE && wkt ? wkt : "";
    CPLFree(wkt);
    if (text.empty())
        throw CoordinateSystemError(messages.withDetail("The coordinate system has no ESRI form"));
    return text;
}

std::string coordinateSystemName(const CoordinateSystem& crs) {
    detail::GdalMessages messages;
    detail::SpatialReferenceHandle srs = detail::spatialReferenceOf(crs);
    const char* name = srs ? OSRGetName(srs.get()) : nullptr;
    // The name belongs to srs, so it is copied into the returned string before srs is released.
    return name ? name : "";
}

bool isProjected(const CoordinateSystem& crs) {
    detail::GdalMessages messages;
    detail::SpatialReferenceHandle srs = detail::spatialReferenceOf(crs);
    return srs && OSRIsProjected(srs.get());
}

std::optional<Ellipsoid> geographicEllipsoid(const CoordinateSystem& crs) {
    detail::GdalMessages messages;
    detail::SpatialReferenceHandle srs = detail::spatialReferenceOf(crs);
    if (!srs || !OSRIsGeographic(srs.get())) return std::nullopt;
    OGRErr error = OGRERR_NONE;
    Ellipsoid e;
    e.semiMajorAxis = OSRGetSemiMajor(srs.get(), &error);
    // Written as a negation so that NaN is refused too.
    if (error != OGRERR_NONE || !(e.semiMajorAxis > 0)) return std::nullopt;
    e.inverseFlattening = OSRGetInvFlattening(srs.get(), &error);
    if (error != OGRERR_NONE) return std::nullopt;
    if (const char* name = OSRGetAttrValue(srs.get(), "SPHEROID", 0)) e.name = name;
    // WKT1 calls the node SPHEROID, WKT2 ELLIPSOID. A missing name is no failure: the axis and
    // flattening are still returned.
    if (e.name.empty())
        if (const char* name = OSRGetAttrValue(srs.get(), "ELLIPSOID", 0)) e.name = name;
    return e;
}

bool sameCoordinateSystem(const CoordinateSystem& a, const CoordinateSystem& b) {
    if (a == b) return true;
    // Two codes settle it without GDAL: 4326 against 32630 is false at once. If either lacks a
    // code, the definitions are compared.
    if (a.epsg && b.epsg) return *a.epsg == *b.epsg;
    detail::GdalMessages messages;
    detail::SpatialReferenceHandle first = detail::spatialReferenceOf(a), second = detail::spatialReferenceOf(b);
    if (!first || !second) return false;
    const char* const options[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", "CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS", nullptr};
    return OSRIsSameEx(first.get(), second.get(), options) != 0;
}

bool isGeographic(const CoordinateSystem& crs) {
    detail::GdalMessages messages;
    detail::SpatialReferenceHandle srs = detail::spatialReferenceOf(crs);
    return srs && OSRIsGeographic(srs.get());
}

}  // namespace geo
