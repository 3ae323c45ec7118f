#pragma once
// The editable depth grid: each cell keeps its loaded value apart from the sum of the
// user's edits, so that edits can be undone at once and never overwrite loaded data.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "baseTypes.h"
#include "rasterHeader.h"
#include "importLocation.h"
#include "messages.h"
#include "numberText.h"
#include "progress.h"
#include "userMessages.h"

namespace geo {

class TextReader;

// Cells of one row, columns firstColumn to lastColumn, both included.
struct CellRun {
    int row = 0;
    int firstColumn = 0;
    int lastColumn = 0;
    friend bool operator==(const CellRun&, const CellRun&) = default;
};

// Values deeper than maxDepth or higher than maxHeight (below -maxHeight) are taken as
// no data.
inline constexpr int kDefaultImportLimit = 12000;  // metres, both ways
struct ImportLimits {
    double maxDepth = kDefaultImportLimit;
    double maxHeight = kDefaultImportLimit;
    friend bool operator==(const ImportLimits&, const ImportLimits&) = default;
};

// How the grid fill may share its parse between threads. The result is the same
// whatever these say.
struct FillOptions {
    std::size_t parallelMinBytes = std::size_t{4} << 20;  // smaller texts: one thread
    unsigned maxThreads = 0;                              // 0: the machine's cores, at most 4
};

// The check a load makes before it takes memory for a grid of rows x columns whose values
// are dataBytes of text: std::length_error naming the size when it is below 0, when it is
// far more than the text can hold (above kPlausibleCells and above kMostCellsPerValue
// times the values its bytes can carry, each value taking a character and a separator;
// a short file of plausible size is filled with zeros), or when its cells need more than
// availableBytes of memory (0: not known).
inline constexpr double kPlausibleCells = 1e6;
inline constexpr double kMostCellsPerValue = 100;
void checkGridSize(int rows, int columns, std::size_t dataBytes, std::uint64_t availableBytes, NumberFormat format);

class EditableGrid {
public:
    // Row 0 is the northern (first) data row, column 0 the western (first) field.
    EditCellMatrix matrix;

    // Replaces matrix with the grid read from text: rows x columns cells from the fields
    // after the header lines, taken as one stream (a grid row may wrap over several lines
    // and a short line continues on the next), cells the file does not reach stay 0,
    // fields beyond the last row are dropped unread. Numbers are read in the given format.
    // With an ESRI header (header.isEsri) the no-data tokens give NaN and every value is
    // multiplied by cellvalue; a value beyond the limits becomes NaN. A grid holding only
    // NaN or 0 is kept and reported with kMsgFileNotParsed. With an ESRI header, a zone
    // set and the degrees choice, the grid is re-gridded onto metres from the header's
    // corner and steps in degrees, updating the header.
    //
    // Without an ESRI header a field "n" (the no-data mark of our semicolon and xyz
    // exports) gives NaN, and so does, in both forms, a value beyond what a float holds.
    //
    // All or nothing: a field that is not a number (ConvertError naming it, its line and
    // column), a size checkGridSize refuses (std::length_error, before allocating) or a
    // failed re-gridding leaves matrix and header exactly as they were.
    void fillFromText(TextReader& text, const RasterLayout& layout, const ImportLimits& limits, NumberFormat format,
                      RasterHeader& header, const LocationChoice& location, Progress& progress, Messages& messages,
                      const FillOptions& fill = {});

    // base + diff of the cell in column i and row j (column first); std::out_of_range
    // outside the grid.
    float valueAt(int i, int j) const;

    // The region is a polygon in cell coordinates (X column, Y row), closed or not. For
    // every cell inside it: raiseTerrain lowers the edit layer by metres, so the depth
    // gets smaller (negative metres lower the terrain); setDepth makes the cell read depth
    // (a cell without data stays without). Arithmetic in double, rounded once. Only the
    // region's bounding box is visited.
    void raiseTerrain(double metres, const CellPolygon& region);
    void setDepth(double depth, const CellPolygon& region);
    // Undoes every edit.
    void resetEdits();
    // The cells raiseTerrain and setDepth visit for the polygon: its bounding box within
    // the grid; none for an empty polygon, a grid without cells or a box outside it.
    std::optional<CellRange> cellsAround(const CellPolygon& points) const;

    // The crossing-number rule: cell (x, y) is inside when a ray towards +x crosses the
    // polygon's edges an odd number of times; an edge counts when it straddles y (lower
    // end included, upper excluded) and x lies strictly left of its crossing. Horizontal
    // edges never count; the rectangle (0,0) (c,0) (c,r) (0,r) holds columns 0..c-1 and
    // rows 0..r-1 exactly. An empty polygon holds nothing. Exact for any 32-bit vertices.
    static bool pointInPolygon(const CellPolygon& points, int x, int y);

    // The cells of a grid of rows x columns that pointInPolygon holds, as runs along the
    // rows: rows ascending, runs left to right, touching runs joined. Only the polygon's
    // bounding box is looked at; an empty polygon or grid gives none.
    static std::vector<CellRun> insideRuns(const CellPolygon& points, int rows, int columns);

private:
    template <class Edit>
    void editInside(const CellPolygon& points, Edit edit);
};

}  // namespace geo
