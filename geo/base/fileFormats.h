#pragma once
// The file formats Depthforge reads and writes, in one table: their names, endings, what
// they are for and the text of their dialog filters. The window's open and save dialogs,
// the CLI's --format and its help, the format a file name chooses and the messages that
// list formats are all made from it, so that a new format is one row.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace geo {

enum class FormatRole {
    grid,      // a raster the data set is loaded from or saved to
    points,    // xyz points, one line per cell or sounding
    contours,  // contour lines the vector import reads
    isobaths,  // vector lines the contour command writes
};

struct FileFormat {
    std::string_view name;        // the user's word: "GeoTIFF"
    std::string_view shortName;   // what --format takes and GDAL calls it: "GTiff"; empty: ours
    std::vector<std::string_view> aliases;  // further --format words: "shp", "shapefile"
    std::vector<std::string_view> endings;  // lower case, with the dot: ".tif", ".tiff"
    std::string_view filterText;  // the dialog's words: "GeoTIFF files"
    FormatRole role;
    bool reads = false;
    bool writes = false;
    bool needsGdal = false;       // only where GDAL is built
};

// Every format, in the order the dialogs offer them.
std::span<const FileFormat> fileFormats();

// The first format of a role whose endings hold the path's (any case); null for none.
// onlyGdal: formats GDAL writes by their ending, the text grids left to the caller.
const FileFormat* formatOfEnding(FormatRole role, std::string_view path, bool onlyGdal = false);

// The GDAL raster format a name's ending chooses ("GTiff" for .tif and .tiff, "netCDF" for
// .nc); empty for any other ending, which the text grids take.
std::string rasterFormatOfEnding(std::string_view path);

// The format of a role that a --format word names (its short name or an alias, any case);
// null for none.
const FileFormat* formatNamed(FormatRole role, std::string_view word);

// "CSV files|*.csv": one pair of a dialog's filter.
std::string filterEntry(const FileFormat& format);
inline constexpr std::string_view kAllFilesFilter = "All files|*.*";

// Lists for help and messages, from the table: ".tif, .tiff or .nc" (endings of the GDAL
// grid formats written by ending); "gpkg, shp, geojson or dxf" (the first word of each
// format of a role); ".tif or .tiff GeoTIFF, .nc NetCDF" (endings with names).
std::string gdalGridEndingList();
std::string formatWordList(FormatRole role);
std::string endingList(FormatRole role);  // ".gpkg, .shp, .geojson, .json or .dxf"
std::string gdalGridEndingsWithNames();

// Joins with commas and a final "or": "a, b or c".
std::string joinWithOr(const std::vector<std::string>& items);

// ASCII letters to lower case (names, endings and format words are ASCII).
std::string lowerAscii(std::string_view text);

}  // namespace geo
