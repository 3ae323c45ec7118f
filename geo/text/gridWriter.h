#pragma once
// The grid writer: a range of a grid written as an ESRI ASCII grid, a semicolon grid or
// xyz points.

#include <string>

#include "baseTypes.h"
#include "numberText.h"
#include "progress.h"

namespace geo {

class RasterHeader;

// How the text forms write their values and points.
struct TextGridOptions {
    int decimals = 1;          // values rounded to this many decimals, 0 to kMaxDecimals; kExactDecimals: every float exactly
    bool skipNoData = false;   // xyz: no line for a cell without data
    bool cellCentres = false;  // xyz with a header: the cells' centres, not their south-west corners
    friend bool operator==(const TextGridOptions&, const TextGridOptions&) = default;
};

// The character between the fields of an xyz line: a comma, or a semicolon where the
// number format's decimal comma would make the comma ambiguous.
inline char xyzFieldSeparator(NumberFormat format) { return format.decimalSeparator == ',' ? ';' : ','; }

// Writes columns firstColumn..lastColumn of rows firstRow..lastRow (all included) of
// data: as xyz points (x,y,value a line, xyzFieldSeparator between them), or as a grid,
// the ESRI form with its six-line header when header.isEsri (values separated by
// blanks, no data "-3e+038"; this also resets the record's no-data value and text to
// those), otherwise separated by ";" with "n" for no data (a grid of one column with decimal
// points, which its reader cannot take for two values). Values are written rounded to
// options.decimals (tenths by default), numbers in the given format; lines are separated
// by CR LF with none after the last. Reports (rows written, rows) every 50 rows.
// Positions: with an ESRI header easting + c * dx and northing + (R - 1 - r) * dy (R
// rows of data; dx and dy are the cell size for square cells), half a step more each
// with options.cellCentres, otherwise c and -r. The ESRI header gives "cellsize" when
// dx equals dy, else "dx" and "dy" lines. The grid form leaves out rows and columns
// beyond data.
// No rows in data: nothing is written and no file is made. The file is written beside
// saveFileName and put in its place when complete: on failure (std::system_error)
// an existing file stays as it was. A range below 0, or an xyz range beyond data,
// throws std::out_of_range before anything is written; an ESRI header whose corner or
// steps would not read back (not finite, a step not above 0) throws Error.
void writeGridRange(const std::string& saveFileName, const CellRange& range, bool writeXYZ, NumberFormat format,
                    Progress& progress, RasterHeader& header, const FloatMatrix& data,
                    const TextGridOptions& options = {});

}  // namespace geo
