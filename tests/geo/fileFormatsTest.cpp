#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fileFormats.h"

namespace geo {
namespace {

// The format a name chooses, as every part of both programs now asks the one table.
TEST(FileFormats, ANameChoosesItsFormatByEndingOrWord) {
    struct Case {
        const char* path;
        const char* gdalRaster;  // rasterFormatOfEnding
        const char* isobaths;    // the isobath format the ending chooses
    };
    const Case cases[] = {
        {"a/b.Tif", "GTiff", ""},      {"b.TIFF", "GTiff", ""},     {"b.NC", "netCDF", ""},
        {"b.asc", "", ""},             {"b.csv", "", ""},           {"tif", "", ""},
        {"dir.tif/b", "", ""},         {"dir.tif\\b", "", ""},      {".tif", "", ""},
        {"C:\\x\\b.tif", "GTiff", ""}, {"lines.GPKG", "", "GPKG"},  {"lines.shp", "", "ESRI Shapefile"},
        {"l.json", "", "GeoJSON"},     {"l.geojson", "", "GeoJSON"}, {"l.dxf", "", "DXF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rasterFormatOfEnding(c.path), c.gdalRaster) << c.path;
        const FileFormat* f = formatOfEnding(FormatRole::isobaths, c.path);
        EXPECT_EQ(f ? std::string(f->shortName) : std::string(), c.isobaths) << c.path;
    }
    // --format words: GDAL's driver names and ours, any case; a grid word is no isobath word.
    for (const char* word : {"gpkg", "GeoPackage", "GPKG"}) EXPECT_EQ(formatNamed(FormatRole::isobaths, word)->shortName, "GPKG");
    for (const char* word : {"shp", "Shapefile", "esri shapefile"})
        EXPECT_EQ(formatNamed(FormatRole::isobaths, word)->shortName, "ESRI Shapefile");
    EXPECT_EQ(formatNamed(FormatRole::isobaths, "GTiff"), nullptr);
    EXPECT_EQ(formatNamed(FormatRole::isobaths, ""), nullptr);
}

// What the help, the messages and the dialogs list is what the table holds.
TEST(FileFormats, ListsAndFiltersComeFromTheTable) {
    EXPECT_EQ(gdalGridEndingList(), ".tif, .tiff or .nc");
    EXPECT_EQ(gdalGridEndingsWithNames(), ".tif or .tiff GeoTIFF, .nc NetCDF");
    EXPECT_EQ(formatWordList(FormatRole::isobaths), "gpkg, shp, geojson or dxf");
    EXPECT_EQ(endingList(FormatRole::isobaths), ".gpkg, .shp, .geojson, .json or .dxf");
    EXPECT_EQ(filterEntry(*formatOfEnding(FormatRole::grid, "a.tiff")), "GeoTIFF files|*.tif;*.tiff");
    // No ending belongs to two formats of one role, and every ending is lower case with
    // its dot, or a name would choose by the table's order.
    for (FormatRole role : {FormatRole::grid, FormatRole::points, FormatRole::contours, FormatRole::isobaths}) {
        std::set<std::string> seen;
        for (const FileFormat& f : fileFormats()) {
            if (f.role != role) continue;
            for (std::string_view e : f.endings) {
                EXPECT_TRUE(seen.insert(std::string(e)).second) << e;
                EXPECT_EQ(lowerAscii(e), e);
                EXPECT_EQ(e.front(), '.');
            }
        }
    }
}

}  // namespace
}  // namespace geo
