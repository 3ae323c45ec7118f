/*
 * Turns typed, pasted or CSV text into rings in map coordinates, rounds those onto the corners of
 * grid cells, and packs the rings into one vertex list. parseMapRegion and parseRegionCsv produce
 * a MapRegion, cellRegionFromMap places it through joinRings, and regionSize totals the cells
 * inside the result. The way back is mapRegionOfCells, which needs ringsOf to recognise exactly
 * the vertex pattern that joinRings lays down. Both conversions count rows from the north, so they
 * must be given the same header and row count to undo each other.
 */
#include "mapRegion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "editableGrid.h"
#include "errors.h"

namespace geo {

namespace {

// A connection from the anchor to a ring's first vertex goes along the anchor's row, then
// down the ring's column: a row edge never counts in the crossing rule, and a column edge
// crosses at its exact x whichever way it is walked, so going and coming back cancel
// exactly (a slanted edge walked both ways could round its two crossings apart).
CellPoint turnOf(const CellPoint& anchor, const CellPoint& start) { return {start.X, anchor.Y}; }

// Appends the first vertex unless the ring already ends on it, so a closed ring gains no duplicate
// and an empty one stays empty. ringsOf depends on this closing vertex to find where a ring ends.
CellPolygon closed(CellPolygon ring) {
    if (!ring.empty() && !(ring.front() == ring.back())) ring.push_back(ring.front());
    return ring;
}

// Empty parts are kept: "1,,2" gives three parts and an empty text gives one empty part, so
// callers can tell a missing field from a short line. The parts are views and stay valid only as
// long as the text behind them.
std::vector<std::string_view> splitAt(std::string_view text, char c) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(c, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// A run of spaces or tabs counts as one separator, so unlike splitAt this yields no empty parts.
std::vector<std::string_view> splitOnSpaces(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const std::size_t from = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        // After trailing blanks i equals from at the end of the text, and nothing is added.
        if (i > from) parts.push_back(text.substr(from, i - from));
    }
    return parts;
}

void refuseShortRing(const MapRing& ring) {
    if (ring.size() < 3)
        throw Refusal("A region needs at least 3 vertices in each ring, not " + std::to_string(ring.size()));
}

}  // namespace

// Rings A B C A and D E F D become A B C A T D E F D T A, where T has D's column and A's row. The
// first ring with enough vertices supplies the anchor A for all later ones.
CellPolygon joinRings(const std::vector<CellPolygon>& rings) {
    CellPolygon joined;
    for (const CellPolygon& given : rings) {
        if (given.size() < 3) continue;
        const CellPolygon ring = closed(given);
        if (joined.empty()) {
            joined = ring;
            continue;
        }
        // Copied, not referenced: the insertions below can reallocate joined.
        const CellPoint anchor = joined.front();
        const CellPoint turn = turnOf(anchor, ring.front());
        joined.push_back(turn);
        joined.insert(joined.end(), ring.begin(), ring.end());
        joined.push_back(turn);
        joined.push_back(anchor);
    }
    return joined;
}

// Reads the joinRings pattern back and checks every connecting vertex. At the first mismatch the
// whole region is returned unsplit, so a polygon that merely revisits its first vertex is not cut
// into partial rings.
std::vector<CellPolygon> ringsOf(const CellPolygon& region) {
    const std::vector<CellPolygon> asDrawn{region};
    if (region.size() < 4) return asDrawn;
    const CellPoint anchor = region.front();
    std::size_t i = 1;
    while (i < region.size() && !(region[i] == anchor)) ++i;
    if (i >= region.size()) return asDrawn;
    std::vector<CellPolygon> rings{CellPolygon(region.begin(), region.begin() + static_cast<std::ptrdiff_t>(i) + 1)};
    ++i;
    while (i < region.size()) {
        // turn, start, ..., start, turn, anchor
        if (i + 1 >= region.size()) return asDrawn;
        const CellPoint start = region[i + 1];
        if (!(region[i] == turnOf(anchor, start))) return asDrawn;
        // The search starts one past the ring's start so that it finds the closing repeat. In A B
        // C A T D E F D T A, T is at index 4, the start D at 5 and its repeat at 8.
        std::size_t end = i + 2;
        while (end < region.size() && !(region[end] == start)) ++end;
        if (end + 2 >= region.size() || !(region[end + 1] == region[i]) || !(region[end + 2] == anchor))
            return asDrawn;
        rings.emplace_back(region.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                           region.begin() + static_cast<std::ptrdiff_t>(end) + 1);
        // Skips the turn and the anchor after the ring; in the example 8 + 3 is 11, the size of
        // the list, and the loop ends.
        i = end + 3;
    }
    return rings;
}

// A NaN step also fails the comparisons, so cellRegionFromMap does not divide by zero or NaN.
bool hasMapPlace(const RasterHeader& header) {
    return header.isEsri && header.dx > 0 && header.dy > 0 && std::isfinite(header.easting) &&
           std::isfinite(header.northing);
}

// With easting 100, dx 10, northing 0, dy 10 and 5 rows, the point (124, 38) gives column 2.4 and
// row 5 - 3.8 = 1.2, hence corner (2, 1). Corners outside the grid are kept, not clamped, so the
// polygon keeps its shape.
CellPolygon cellRegionFromMap(const MapRegion& region, const RasterHeader& header, int rows) {
    if (!hasMapPlace(header))
        throw Refusal("The grid has no place in map coordinates (no georeferenced header): give the region in cells");
    constexpr double kLargest = std::numeric_limits<std::int32_t>::max();
    std::vector<CellPolygon> rings;
    for (const MapRing& ring : region.rings) {
        CellPolygon cells;
        cells.reserve(ring.size());
        for (const Point2& p : ring) {
            // Column corner c lies at easting + c dx; row corner r (from the north) at
            // northing + (rows - r) dy.
            const double c = std::round((p.x - header.easting) / header.dx);
            const double r = std::round(rows - (p.y - header.northing) / header.dy);
            // Must come before the casts below: converting a double that int32 cannot hold is
            // undefined behaviour.
            if (!std::isfinite(c) || !std::isfinite(r) || std::abs(c) > kLargest || std::abs(r) > kLargest)
                throw Refusal("A region vertex lies too far from the grid: " + floatToText(p.x, NumberFormat{}) +
                              ", " + floatToText(p.y, NumberFormat{}));
            cells.push_back({static_cast<std::int32_t>(c), static_cast<std::int32_t>(r)});
        }
        rings.push_back(std::move(cells));
    }
    return joinRings(rings);
}

// With the same header and 5 rows, corner row 1 returns to northing 40. The row is widened to
// double before the subtraction because a far negative corner could overflow an int.
MapRegion mapRegionOfCells(const CellPolygon& region, const RasterHeader& header, int rows) {
    MapRegion out;
    for (const CellPolygon& ring : ringsOf(region)) {
        MapRing map;
        map.reserve(ring.size());
        for (const CellPoint& p : ring)
            map.push_back({header.easting + p.X * header.dx, header.northing + (rows - static_cast<double>(p.Y)) * header.dy});
        out.rings.push_back(std::move(map));
    }
    return out;
}

std::vector<Point2> parseMapVertices(std::string_view text, NumberFormat format) {
    std::vector<Point2> vertices;
    // A copy, so that line breaks can become semicolons; the views taken below point into it.
    std::string lines(text);
    std::replace(lines.begin(), lines.end(), '\n', ';');
    for (std::string_view vertex : splitAt(lines, ';')) {
        vertex = trimmed(vertex);
        if (vertex.empty()) continue;
        // A tab decides first, since it cannot be part of a number. With a decimal comma, "1,5
        // 2,5" has to be split at the space.
        std::vector<std::string_view> xy;
        if (vertex.find('\t') != std::string_view::npos)
            xy = splitAt(vertex, '\t');
        else
            xy = format.readsComma() ? splitOnSpaces(vertex) : splitAt(vertex, ',');
        // Exactly two fields are required, so "1,2,3" is refused here, whereas the CSV reader
        // ignores the third.
        if (xy.size() != 2)
            throw Refusal(std::string("A vertex is X") + (format.readsComma() ? " " : ",") + "Y, not '" +
                          shownText(vertex) + "'");
        const Point2 p{textToFloat(trimmed(xy[0]), format), textToFloat(trimmed(xy[1]), format)};
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            throw Refusal("A vertex needs finite numbers, not '" + shownText(vertex) + "'");
        vertices.push_back(p);
    }
    return vertices;
}

// An empty text or a trailing "|" leaves a ring without vertices, which is refused, so a returned
// region has at least one ring.
MapRegion parseMapRegion(std::string_view text, NumberFormat format) {
    MapRegion region;
    for (std::string_view ringText : splitAt(text, '|')) {
        MapRing ring = parseMapVertices(ringText, format);
        refuseShortRing(ring);
        region.rings.push_back(std::move(ring));
    }
    return region;
}

namespace {

// The runs of vertices of a CSV of coordinates, an empty line between them; each run
// checked by `check`.
template <class Check>
MapRegion coordinateRuns(std::string_view text, NumberFormat format, Check check) {
    MapRegion region;
    MapRing ring;
    int lineNumber = 0;
    // Ends a run at an empty line or at the end of the text. With no vertices gathered it does
    // nothing, so repeated empty lines make no empty rings.
    auto endRing = [&] {
        if (ring.empty()) return;
        check(ring);
        region.rings.push_back(std::move(ring));
        // A moved-from vector has an unspecified content; clearing it makes it ready for the next
        // run.
        ring.clear();
    };
    std::size_t at = 0;
    // The equality lets a text ending in a line break give one last empty line; at is past the
    // size once the final line is consumed.
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = trimmed(text.substr(at, end - at));
        at = end + 1;
        ++lineNumber;
        if (line.empty()) {
            endRing();
            if (end == text.size()) break;
            continue;
        }
        // Fields by the first separator found: a comma (not with a decimal comma), a
        // semicolon or a tab, otherwise spaces.
        std::vector<std::string_view> fields;
        if (!format.readsComma() && line.find(',') != std::string_view::npos)
            fields = splitAt(line, ',');
        else if (line.find(';') != std::string_view::npos)
            fields = splitAt(line, ';');
        else if (line.find('\t') != std::string_view::npos)
            fields = splitAt(line, '\t');
        else
            fields = splitOnSpaces(line);
        double x = 0, y = 0;
        const bool numbers = fields.size() >= 2 && tryTextToFloat(trimmed(fields[0]), format, x) &&
                             tryTextToFloat(trimmed(fields[1]), format, y) && std::isfinite(x) && std::isfinite(y);
        if (!numbers) {
            // Empty lines are counted too, so a heading below an empty first line is refused.
            if (lineNumber == 1) continue;  // a heading
            throw Refusal("Line " + std::to_string(lineNumber) + " of the coordinates is not x,y: '" +
                          shownText(line) + "'");
        }
        ring.push_back({x, y});
        if (end == text.size()) break;
    }
    // The last run usually has no empty line after it to end it.
    endRing();
    if (region.rings.empty()) throw Refusal("The file holds no coordinates");
    return region;
}

}  // namespace

MapRegion parseRegionCsv(std::string_view text, NumberFormat format) {
    return coordinateRuns(text, format, [](const MapRing& ring) { refuseShortRing(ring); });
}

std::vector<Point2> parseLineCsv(std::string_view text, NumberFormat format) {
    MapRegion runs = coordinateRuns(text, format, [](const MapRing& line) {
        if (line.size() < 2) throw Refusal("A line needs at least 2 vertices, not " + std::to_string(line.size()));
    });
    if (runs.rings.size() > 1)
        throw Refusal("The file holds " + std::to_string(runs.rings.size()) +
                      " lines (runs of vertices between empty lines): one is needed");
    // coordinateRuns refuses a text without runs, so front exists.
    return std::move(runs.rings.front());
}

RegionSize regionSize(const CellPolygon& region, int rows, int columns, const CellAreas& areas) {
    RegionSize size;
    for (const CellRun& run : EditableGrid::insideRuns(region, rows, columns)) {
        // Both ends of a run belong to it: columns 3 to 7 are 5 cells.
        const int cells = run.lastColumn - run.firstColumn + 1;
        size.cells += cells;
        size.area += cells * areas.ofRow(run.row);
    }
    return size;
}

}  // namespace geo
