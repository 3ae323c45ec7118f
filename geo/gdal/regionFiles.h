#pragma once
// The edit region from and to vector files through OGR: polygons (with holes, of one or
// several parts), and lines such as a channel's centreline, read from any file OGR reads, transformed from the file's coordinate
// system to the grid's through PROJ; the region written as GeoJSON, a shapefile or a
// GeoPackage in the grid's system. No GDAL type appears here.

#include <string>
#include <vector>

#include "coordinateSystem.h"
#include "mapRegion.h"
#include "numberText.h"

namespace geo {

// The polygons of a vector file, in file order over its layers, as a choice lists them:
// "1: layer name" with the feature's name attribute where it has one. A CSV of
// coordinates is one polygon. RasterFileError naming the file when OGR cannot open it.
std::vector<std::string> polygonsInFile(const std::string& path);

// One polygon of a vector file (or the CSV of coordinates, parseRegionCsv) in the grid's
// map coordinates. feature chooses it: its number (1 = the first polygon, as
// polygonsInFile lists them) or its name attribute; empty when the file holds one. The
// file's system (its own, or the .prj beside a CSV) goes to gridCrs through PROJ; a file
// without one is taken as in the grid's system. Refusal saying what to choose when the
// file holds several polygons, none, or none of that name; RasterFileError naming the
// file when it cannot be read; a file in longitude/latitude for a grid without a system
// is refused.
MapRegion readRegionFile(const std::string& path, const std::string& feature, const CoordinateSystem& gridCrs,
                         NumberFormat format);

// The lines of a vector file (line strings, curves, multi-lines), listed as
// polygonsInFile lists polygons; a CSV of coordinates is one line.
std::vector<std::string> linesInFile(const std::string& path);
// One line of a vector file, or of a CSV of coordinates (parseLineCsv), in the grid's map
// coordinates: chosen, transformed and refused as readRegionFile does its polygon. A
// multi-line whose parts do not meet end to end is refused: a centreline is one line.
std::vector<Point2> readLineFile(const std::string& path, const std::string& feature, const CoordinateSystem& gridCrs,
                                 NumberFormat format);

// The region as one polygon feature in `path`, by its ending: .geojson or .json GeoJSON,
// .shp a shapefile (with .shx, .dbf and a .prj), .gpkg a GeoPackage; in crs where known.
// Rings inside an odd number of others are written as holes. The file appears whole or
// not at all; RasterFileError naming the file. GeoJSON for a grid without a system is
// refused (Refusal): its readers would take the positions for longitude and latitude.
void writeRegionFile(const MapRegion& region, const CoordinateSystem& crs, const std::string& path);

}  // namespace geo
