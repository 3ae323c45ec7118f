#pragma once
// The difference of two grids on the same cells, and the volumes of cut and fill between
// them over the whole grid or a cell polygon.
//
// Depth convention: values are metres, positive down. Where the second grid is deeper than
// the first (second - first > 0) material has been removed: cut. Where it is shallower,
// material has been added: fill. A cell's volume is its area (dx x dy) times its depth
// difference; volumes are summed in double precision with compensated (Neumaier)
// summation. Cells without data in either grid are left out and counted. Values are the
// cells' current values (base + diff, EditCell::val).
//
// Areas: a cell stands for the area from its south-west corner (the header's easting and
// northing for the south-west cell) one step east and one step north. A projected grid's
// cells all have dx x dy; a geographic grid's cells are measured on its ellipsoid, row by
// row (CellAreas); a grid without a coordinate system keeps its own units.

#include <cstdint>
#include <string>
#include <vector>

#include "baseTypes.h"
#include "errors.h"
#include "numberText.h"

namespace geo {

class RasterHeader;

// Two grids that do not lie on the same cells. The message names what differs.
class GridMismatch : public Error {
public:
    using Error::Error;
};

// "" when the grids lie on the same cells, otherwise the message naming the first of
// these that differs: the size (columns x rows of the matrices), whether each has an
// ESRI header (a bare matrix has no position), the steps dx and dy, the corner (easting
// of the western column, northing of the southern row). Headers hold these as floats read
// from text, so they need not be equal bit for bit: the cells must coincide to within a
// hundredth of a cell at the corner and at the far edge (steps within a hundredth of a
// step divided by the columns or rows), each widened by the spacing of floats at the value.
// Numbers in the message in the given format.
std::string sameCellsMismatch(const EditCellMatrix& first, const RasterHeader& firstHeader,
                              const EditCellMatrix& second, const RasterHeader& secondHeader, NumberFormat format);
// sameCellsMismatch as an exception: GridMismatch with its message.
void requireSameCells(const EditCellMatrix& first, const RasterHeader& firstHeader, const EditCellMatrix& second,
                      const RasterHeader& secondHeader, NumberFormat format);

// GridMismatch naming both sizes when the matrices differ in columns or rows.
void requireSameSize(const EditCellMatrix& first, const EditCellMatrix& second);

// The area of one cell: |dx| x |dy| of the header, in double. A bare matrix's header has
// steps of 1, so its cells count 1 x 1.
double cellArea(const RasterHeader& header);

// The area of each cell of a grid, as its coordinate system gives it.
struct CellAreas {
    enum class Basis {
        projected,   // metres of a map projection: every cell dx x dy
        ellipsoid,   // degrees of a geographic system: each row's cells measured on the ellipsoid
        gridUnits,   // no coordinate system: dx x dy in the grid's own units
    };
    Basis basis = Basis::gridUnits;
    double uniform = 1;          // every cell's area where byRow is empty
    std::vector<double> byRow;   // one per matrix row (row 0 north) for the ellipsoid
    std::string description;     // for the reader: how the areas were found
    bool squareMetres() const { return basis != Basis::gridUnits; }
    double ofRow(int row) const { return byRow.empty() ? uniform : byRow[static_cast<std::size_t>(row)]; }
};

// Areas of one header's cells: dx x dy of a projected grid (basis projected) or of a grid
// without a coordinate system (gridUnits), each with its description.
CellAreas planarCellAreas(const RasterHeader& header, bool projected);

// The cells of a geographic grid of `rows` rows on the ellipsoid of semi-major axis a
// (metres) and inverse flattening (0 for a sphere): the header's easting, northing, dx
// and dy are degrees, northing the southern edge of the southern row. Each row's area in
// closed form, the authalic-latitude integral of the zone between its edges times its
// share of the full turn. Latitudes beyond the poles are held at them.
CellAreas ellipsoidCellAreas(const RasterHeader& header, int rows, double semiMajorAxis, double inverseFlattening,
                             const std::string& ellipsoidName);

struct CutFillVolumes {
    double cut = 0;       // m3 where the second grid is deeper: material removed
    double fill = 0;      // m3 where it is shallower: material added (a positive number)
    double net = 0;       // cut - fill: positive when more was removed than added
    double cutArea = 0;   // m2 of the cut cells
    double fillArea = 0;  // m2 of the fill cells
    std::int64_t cutCells = 0;
    std::int64_t fillCells = 0;
    std::int64_t comparedCells = 0;  // with data in both grids: cut, fill or unchanged
    std::int64_t noDataCells = 0;    // left out: no data in one grid or both
    friend bool operator==(const CutFillVolumes&, const CutFillVolumes&) = default;
};

// A volume (m3) or an area (m2) for reading: whole units from 100 on, below that 0.1
// from 10, 0.01 from 1 and 0.001 under 1 (none for 0 itself), the whole part grouped by
// thousands (groupedNumberText). Without the unit.
std::string amountText(double value, NumberFormat format);

// Cut and fill of second against first over every cell, or over the cells of the region
// (cell coordinates, the rule of EditableGrid::pointInPolygon; only its bounding box is
// visited, and an empty region holds no cell). Grids of different sizes throw
// GridMismatch: check the headers with sameCellsMismatch first.
CutFillVolumes cutFillVolumes(const EditCellMatrix& first, const EditCellMatrix& second, double cellArea);
CutFillVolumes cutFillVolumes(const EditCellMatrix& first, const EditCellMatrix& second, double cellArea,
                              const CellPolygon& region);
// The same with each row's own cell area (areas.byRow must hold one per row when set).
CutFillVolumes cutFillVolumes(const EditCellMatrix& first, const EditCellMatrix& second, const CellAreas& areas);
CutFillVolumes cutFillVolumes(const EditCellMatrix& first, const EditCellMatrix& second, const CellAreas& areas,
                              const CellPolygon& region);

// The edits of one grid as cut and fill: the grid as loaded (base) against its current
// values (base + diff), read from the one matrix without a difference grid.
CutFillVolumes editVolumes(const EditCellMatrix& grid, double cellArea);
CutFillVolumes editVolumes(const EditCellMatrix& grid, double cellArea, const CellPolygon& region);
CutFillVolumes editVolumes(const EditCellMatrix& grid, const CellAreas& areas, const CellPolygon& region);

// second - first cell by cell, in double rounded once to float; NaN where either grid has
// no data. Grids of different sizes throw GridMismatch.
FloatMatrix differenceGrid(const EditCellMatrix& first, const EditCellMatrix& second);
// The current values of one grid less its loaded values, the same way.
FloatMatrix editDifferenceGrid(const EditCellMatrix& grid);

}  // namespace geo
