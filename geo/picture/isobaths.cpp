#include "isobaths.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "errors.h"

namespace geo {

namespace {

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

void checkContourLevels(const ContourLevels& levels) {
    if (!levels.levels.empty()) {
        for (double d : levels.levels)
            if (!std::isfinite(d)) throw Error("Isobath depths must be numbers");
        return;
    }
    if (!(std::isfinite(levels.interval) && levels.interval > 0.0))
        throw Error("The isobath interval must be a number of metres greater than 0");
}

std::vector<double> parseContourLevels(std::string_view text, NumberFormat format) {
    const char separator = format.readsComma() ? ';' : ',';
    std::set<double> depths;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t to = std::min(text.find(separator, from), text.size());
        const std::string_view field = trimmed(text.substr(from, to - from));
        if (!field.empty()) depths.insert(textToFloat(field, format));
        from = to + 1;
    }
    return {depths.begin(), depths.end()};
}

std::string contourLevelsText(const std::vector<double>& levels, NumberFormat format) {
    std::string text;
    for (std::size_t k = 0; k < levels.size(); ++k)
        text += (k ? (format.readsComma() ? ";" : ",") : "") + floatToText(levels[k], format);
    return text;
}

std::string contourFormatFor(const std::string& name, const std::string& path) {
    const std::string n = lowerAscii(name);
    if (n == "gpkg" || n == "geopackage") return "GPKG";
    if (n == "esri shapefile" || n == "shapefile" || n == "shp") return "ESRI Shapefile";
    if (n == "geojson" || n == "json") return "GeoJSON";
    if (n == "dxf") return "DXF";
    if (!n.empty()) return {};
    const std::string ending = lowerAscii(std::filesystem::path(path).extension().string());
    if (ending == ".gpkg") return "GPKG";
    if (ending == ".shp") return "ESRI Shapefile";
    if (ending == ".geojson" || ending == ".json") return "GeoJSON";
    if (ending == ".dxf") return "DXF";
    return {};
}

}  // namespace geo
