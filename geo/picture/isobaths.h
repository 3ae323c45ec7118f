#pragma once
// Isobaths: lines of equal depth over the grid's current values. The levels, the lines
// and the file formats as plain values; the tracing is GDAL's contour generator
// (geo/gdal/contours.h, reached through dataSetFiles.h). Levels are depths (positive down,
// heights negative): a line every `interval` metres counted from 0 m, or the listed depths.

#include <string>
#include <string_view>
#include <vector>

#include "numberText.h"

namespace geo {

struct ContourLevels {
    double interval = 0.0;       // metres between lines, counted from 0 m (used when levels is empty)
    std::vector<double> levels;  // these depths only
    friend bool operator==(const ContourLevels&, const ContourLevels&) = default;
};

// Throws Error with the user's message for an interval that is not a positive number, or
// listed depths that are not finite.
void checkContourLevels(const ContourLevels& levels);
// "a,b,c" (the list separator is ';' where the decimal separator is a comma); duplicates
// dropped, ascending. Throws ConvertError naming a field that is not a number.
std::vector<double> parseContourLevels(std::string_view text, NumberFormat format);
// The listed depths as parseContourLevels reads them.
std::string contourLevelsText(const std::vector<double>& levels, NumberFormat format);

struct ContourLine {
    double depth = 0.0;
    std::vector<double> points;  // x0, y0, x1, y1, ...
};

struct ContourFileResult {
    long long lines = 0;         // features written
    std::vector<double> depths;  // the distinct depths of the lines, ascending
};

// The vector formats `contour` writes, by GDAL driver name: "GPKG", "ESRI Shapefile",
// "GeoJSON", "DXF". Chosen by name (case-insensitive; also gpkg, shp, shapefile, geojson,
// dxf) or, without one, from the file's ending; empty when neither says.
std::string contourFormatFor(const std::string& name, const std::string& path);

}  // namespace geo
