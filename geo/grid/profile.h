#pragma once
// Cross-sections: the depth along a line or polyline in map coordinates, sampled at a
// fixed step by bilinear interpolation between the four cell centres around each point.

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "baseTypes.h"
#include "numberText.h"
#include "rasterHeader.h"

namespace geo {

// A line in the grid's map coordinates: two vertices or more. Parsed as the region's
// vertices are ("X,Y;X,Y;...", mapRegion.h); Refusal for fewer than 2 vertices.
std::vector<Point2> parseMapLine(std::string_view text, NumberFormat format);

// The value of a grid (row 0 north) at a map position by bilinear interpolation between
// the centres of the four cells around it: NaN where one of them has no data, and
// outside the square of centres (within half a cell of the grid's edge, or beyond it).
// value(row, column) gives a cell's value. bilinearAtCell takes the continuous cell
// position instead: fc columns and fr rows, cell centres on whole numbers.
template <class Value>
float bilinearAtCell(int rows, int columns, double fc, double fr, Value value);
template <class Value>
float bilinearAt(const RasterHeader& header, int rows, int columns, Point2 at, Value value);

struct ProfileSample {
    double distance = 0;  // along the line from its first vertex, map units
    double x = 0, y = 0;
    float depth = 0;      // NaN: no data
    float against = 0;    // the other grid's depth there (NaN without data or grid)
};

// What a profile shows beside the current values.
enum class ProfileReference {
    none,
    loaded,  // the grid's values as loaded, before its edits
    grid,    // the current values of another grid on the same cells
};

// Samples every `step` map units along the line from its first vertex, each vertex
// too, and its last; the current values (loaded values plus edits) of grid, and beside
// them the reference. Refusal for a step not above 0, a grid without a place in map
// coordinates, or more than maxSamples samples.
std::vector<ProfileSample> sampleProfile(const EditCellMatrix& grid, const RasterHeader& header,
                                         const std::vector<Point2>& line, double step,
                                         const EditCellMatrix* against = nullptr,
                                         std::size_t maxSamples = 50'000'000,
                                         ProfileReference reference = ProfileReference::grid);

// The step a profile takes by default: the smaller cell side.
double defaultProfileStep(const RasterHeader& header);

// The profile as CSV: "distance,x,y,depth" (and a last column, "against" unless named
// otherwise, with the reference), one sample a line, no data as an empty field; numbers
// with a decimal point.
std::string profileCsv(const std::vector<ProfileSample>& samples, bool withAgainst,
                       std::string_view againstName = "against");

// --- inline ---------------------------------------------------------------------------

template <class Value>
float bilinearAtCell(int rows, int columns, double fc, double fr, Value value) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    if (!(fc >= 0) || !(fr >= 0) || fc > columns - 1 || fr > rows - 1) return nan;
    int c0 = static_cast<int>(fc), r0 = static_cast<int>(fr);
    // The last centre itself: the square to its left (or above) holds it.
    if (c0 == columns - 1 && c0 > 0) --c0;
    if (r0 == rows - 1 && r0 > 0) --r0;
    const int c1 = columns > 1 ? c0 + 1 : c0, r1 = rows > 1 ? r0 + 1 : r0;
    const double tc = fc - c0, tr = fr - r0;
    const double v00 = value(r0, c0), v01 = value(r0, c1), v10 = value(r1, c0), v11 = value(r1, c1);
    if (v00 != v00 || v01 != v01 || v10 != v10 || v11 != v11) return nan;
    const double top = v00 + (v01 - v00) * tc, bottom = v10 + (v11 - v10) * tc;
    return static_cast<float>(top + (bottom - top) * tr);
}

template <class Value>
float bilinearAt(const RasterHeader& header, int rows, int columns, Point2 at, Value value) {
    // Column c's centre is at easting + (c + 0.5) dx, row r's (from the north) at
    // northing + (rows - r - 0.5) dy.
    return bilinearAtCell(rows, columns, (at.x - header.easting) / header.dx - 0.5,
                          (rows - (at.y - header.northing) / header.dy) - 0.5, value);
}

}  // namespace geo
