/*
 * Answers questions about file formats from one static table: which row a path's ending or a
 * format word picks, and which text the dialogs, help and messages show. The two lookups walk the
 * rows in order and hand back a pointer to the first match in the wanted role, so the order of the
 * rows matters beyond the dialogs. The list builders filter the same rows by role and flags, and
 * most of them join the result with joinWithOr. Case is ignored by folding to lower case before
 * comparing.
 */
#include "fileFormats.h"

namespace geo {

namespace {

// The table is a local static, built on the first call and kept until the program ends, so the
// pointers and spans given out stay valid. The role must be part of a lookup because an ending can
// occur twice: ".shp" is in a contours row that is read and in an isobaths row that is written.
const std::vector<FileFormat>& table() {
    // Grids first in the order of the open dialog; the text grids are ours, the others
    // GDAL's. An ESRI grid is written by the data set's own form (see the save dialog),
    // not by its ending, so it has no GDAL short name here.
    static const std::vector<FileFormat> formats{
        {"semicolon text grid", "", {}, {".csv"}, "CSV files", FormatRole::grid, true, true, false},
        {"GeoTIFF", "GTiff", {}, {".tif", ".tiff"}, "GeoTIFF files", FormatRole::grid, true, true, true},
        {"NetCDF", "netCDF", {}, {".nc"}, "NetCDF files", FormatRole::grid, true, true, true},
        {"ESRI ASCII grid", "", {}, {".asc"}, "ESRI ASCII grids", FormatRole::grid, true, true, false},
        {"xyz points", "", {}, {".xyz"}, "XYZ files", FormatRole::points, true, true, false},
        {"shapefile", "", {}, {".shp"}, "SHP files", FormatRole::contours, true, false, false},
        {"GeoPackage", "GPKG", {"gpkg", "geopackage"}, {".gpkg"}, "GeoPackage files", FormatRole::isobaths, false,
         true, true},
        {"shapefile", "ESRI Shapefile", {"shp", "shapefile"}, {".shp"}, "Shapefiles", FormatRole::isobaths, false,
         true, true},
        {"GeoJSON", "GeoJSON", {"geojson", "json"}, {".geojson", ".json"}, "GeoJSON files", FormatRole::isobaths,
         false, true, true},
        {"DXF", "DXF", {"dxf"}, {".dxf"}, "DXF files", FormatRole::isobaths, false, true, true},
    };
    return formats;
}

bool sameWord(std::string_view a, std::string_view b) { return lowerAscii(a) == lowerAscii(b); }

// The name's ending with its dot, lower case: ".tif" of "a/B.TIF"; empty for a name
// without one or a dot file (".tif" alone), as std::filesystem reads it. Separators of
// both systems end a folder's name.
std::string endingOf(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // The last dot of ".." is at position 1, so the dot == 0 test misses it and the name needs its
    // own check. Looking only at the part after the last separator keeps the dot of a folder out:
    // "run.tif/grid" has no ending.
    if (dot == std::string_view::npos || dot == 0 || name == "..") return {};
    return lowerAscii(name.substr(dot));
}

}  // namespace

std::string lowerAscii(std::string_view text) {
    std::string s(text);
    // Folding by hand keeps the result independent of the locale and leaves the bytes of non-ASCII
    // characters in a path as they are.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::span<const FileFormat> fileFormats() { return table(); }

const FileFormat* formatOfEnding(FormatRole role, std::string_view path, bool onlyGdal) {
    const std::string ending = endingOf(path);
    if (ending.empty()) return nullptr;
    for (const FileFormat& f : table()) {
        // With onlyGdal a text row is passed over even if its ending fits, so "depth.asc" finds
        // nothing there but finds the ESRI ASCII row without the flag.
        if (f.role != role || (onlyGdal && !f.needsGdal)) continue;
        for (std::string_view e : f.endings)
            if (e == ending) return &f;
    }
    return nullptr;
}

std::string rasterFormatOfEnding(std::string_view path) {
    const FileFormat* f = formatOfEnding(FormatRole::grid, path, true);
    return f ? std::string(f->shortName) : std::string();
}

const FileFormat* formatNamed(FormatRole role, std::string_view word) {
    if (word.empty()) return nullptr;
    for (const FileFormat& f : table()) {
        if (f.role != role) continue;
        // A row with an empty short name can be reached only through its aliases. "ESRI Shapefile"
        // matches here, "SHP" through the alias loop below.
        if (!f.shortName.empty() && sameWord(f.shortName, word)) return &f;
        for (std::string_view a : f.aliases)
            if (sameWord(a, word)) return &f;
    }
    return nullptr;
}

// Several endings share one pair: the GeoTIFF row gives "GeoTIFF files|*.tif;*.tiff".
std::string filterEntry(const FileFormat& format) {
    std::string patterns;
    for (std::string_view e : format.endings) {
        if (!patterns.empty()) patterns += ';';
        patterns += '*';
        patterns += e;
    }
    return std::string(format.filterText) + '|' + patterns;
}

std::string joinWithOr(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Three items get ", " before the second and " or " before the third; two items get only "
        // or ", and a single item stands alone.
        if (i > 0) out += i + 1 == items.size() ? " or " : ", ";
        out += items[i];
    }
    return out;
}

std::string gdalGridEndingList() {
    std::vector<std::string> endings;
    for (const FileFormat& f : table())
        if (f.role == FormatRole::grid && f.needsGdal && f.writes)
            for (std::string_view e : f.endings) endings.emplace_back(e);
    return joinWithOr(endings);
}

std::string gdalGridEndingsWithNames() {
    std::vector<std::string> parts;
    for (const FileFormat& f : table()) {
        if (f.role != FormatRole::grid || !f.needsGdal || !f.writes) continue;
        std::vector<std::string> endings(f.endings.begin(), f.endings.end());
        parts.push_back(joinWithOr(endings) + ' ' + std::string(f.name));
    }
    std::string out;
    // The formats are joined with plain commas because the endings inside a part may already be
    // joined with "or".
    for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}

std::string endingList(FormatRole role) {
    std::vector<std::string> endings;
    for (const FileFormat& f : table())
        if (f.role == role)
            for (std::string_view e : f.endings) endings.emplace_back(e);
    return joinWithOr(endings);
}

std::string formatWordList(FormatRole role) {
    std::vector<std::string> words;
    // The first alias goes before the short name, so the list shows "shp" and not "ESRI
    // Shapefile".
    for (const FileFormat& f : table())
        if (f.role == role) words.emplace_back(f.aliases.empty() ? f.shortName : f.aliases.front());
    return joinWithOr(words);
}

}  // namespace geo
