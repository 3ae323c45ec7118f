#pragma once
// The read-out line under the mouse pointer: position, latitude/longitude when a UTM zone
// is set, and the depth or height of the cell.

#include <optional>
#include <string>

#include "baseTypes.h"

namespace geo {

class RasterHeader;
class ImportLocation;

// The cell under image pixel (x, y) of a picture imageWidth x imageHeight showing grid
// (rows x columns): column = x / width * columns, row = y / height * rows, each rounded to
// the nearest whole number (halves to even). Empty when that cell is outside the grid.
struct CellIndex {
    int column = 0;
    int row = 0;
};
std::optional<CellIndex> cellUnderPixel(int x, int y, int imageWidth, int imageHeight, int rows, int columns);

// The whole line for image pixel (x, y), or empty when the pixel lies outside the grid
// (the window then leaves its line unchanged). Positions come from the header (its
// northing is the y of the southern row); with a zone set in the location they are shown
// in whole metres followed by latitude and longitude.
std::optional<std::string> cursorReadoutText(int x, int y, int imageWidth, int imageHeight, const EditCellMatrix& grid,
                                             const RasterHeader& header, const ImportLocation& location);

}  // namespace geo
