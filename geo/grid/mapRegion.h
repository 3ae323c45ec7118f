#pragma once
// The edit region in map coordinates: polygons typed, pasted or read from a file, placed
// on the grid's cells, and the cells' region back in map coordinates for saving.
//
// A cell region (CellPolygon) is one vertex list tested by the crossing-number rule, so
// it fills even-odd. Several rings (holes, parts of a multipolygon) travel in that one
// list: each ring after the first is entered from the first ring's first vertex and left
// back to it. Every such connecting edge is walked once each way, so it crosses any row
// twice and never changes the rule's answer; the log, the CLI's --region and every region
// edit take the joined list as they take a drawn polygon, and old logs read as before.

#include <string>
#include <string_view>
#include <vector>

#include "baseTypes.h"
#include "gridDifference.h"
#include "numberText.h"
#include "rasterHeader.h"

namespace geo {

using MapRing = std::vector<Point2>;

// Rings in the grid's map coordinates (the header's positions), filled even-odd: outer
// boundaries and holes of one or several parts. A ring is closed or not.
struct MapRegion {
    std::vector<MapRing> rings;
    bool empty() const { return rings.empty(); }
};

// The rings as one cell polygon (see above). Rings of fewer than 3 vertices are left out;
// none gives an empty polygon.
CellPolygon joinRings(const std::vector<CellPolygon>& rings);
// The rings joinRings joined, each closed; a drawn polygon is its one ring as drawn.
std::vector<CellPolygon> ringsOf(const CellPolygon& region);

// True where the data set places its cells in map coordinates (a header with positions
// and steps above 0).
bool hasMapPlace(const RasterHeader& header);

// The region on the cells of a grid of `rows` rows placed by header: each vertex goes to
// the cell corner nearest it, as a right click on the picture does, so a polygon along
// cell edges takes exactly the cells inside it. Refusal when the grid has no place in map
// coordinates, or a vertex is not finite or lies beyond what a cell index holds.
CellPolygon cellRegionFromMap(const MapRegion& region, const RasterHeader& header, int rows);
// The cell region's corners in map coordinates, ring by ring (the inverse on corners).
MapRegion mapRegionOfCells(const CellPolygon& region, const RasterHeader& header, int rows);

// "X,Y;X,Y;..." in map coordinates: vertices separated by semicolons or line breaks, x and
// y by a comma (with a decimal comma in the format, by spaces) or a tab, as pasted from a
// spreadsheet. ConvertError naming a number that is not one; Refusal for a vertex of
// another shape. Empty vertices are skipped.
std::vector<Point2> parseMapVertices(std::string_view text, NumberFormat format);
// Vertices as parseMapVertices reads them, several rings separated by "|".
// ConvertError naming a number that is not one; Refusal for a vertex of another shape
// or a ring of fewer than 3 vertices.
MapRegion parseMapRegion(std::string_view text, NumberFormat format);

// A CSV of coordinates: one vertex a line, x and y in the first two fields (comma,
// semicolon, tab or spaces between them; further fields ignored), a first line that is
// not numeric taken as a heading, an empty line between rings. Refusal naming the line
// of a vertex that is not numbers, or a ring of fewer than 3 vertices.
MapRegion parseRegionCsv(std::string_view text, NumberFormat format);
// A line in a CSV of coordinates, read as parseRegionCsv reads a ring: Refusal for fewer
// than 2 vertices or several runs of them.
std::vector<Point2> parseLineCsv(std::string_view text, NumberFormat format);

// What the status bar says of a region: its cells and their area.
struct RegionSize {
    std::int64_t cells = 0;
    double area = 0;  // each cell's area by its row (areas: m2, or the grid's own units)
};
RegionSize regionSize(const CellPolygon& region, int rows, int columns, const CellAreas& areas);

}  // namespace geo
