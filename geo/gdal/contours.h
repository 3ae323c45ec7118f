#pragma once
// Isobaths traced by GDAL's contour generator (marching squares, saddles as GDAL resolves
// them) over float samples; cells without data (NaN) break the lines. A grid of fewer
// than 2 x 2 samples, or one without data, has no lines. No GDAL type appears here.

#include <cstddef>
#include <string>
#include <vector>

#include "baseTypes.h"
#include "isobaths.h"
#include "progress.h"
#include "rasterFiles.h"

namespace geo {

// The lines over width x height samples (row 0 north, rows `stride` floats apart), in
// sample positions: a sample's centre is at (column + 0.5, row + 0.5), as the grid's
// continuous cell positions have it.
std::vector<ContourLine> traceContours(const float* values, int width, int height, std::ptrdiff_t stride,
                                       const ContourLevels& levels);

// The grid's isobaths written as lines to `path` in `format` (a driver name of
// contourFormatFor), placed by the header and in its coordinate system. Each line has the
// attributes "id" (integer) and "depth" (real, metres positive down); DXF, which holds no
// attributes of ours, carries the depth as each line's layer name ("depth 20") and as its
// height (z = -depth). The file appears whole or not at all (made in a scratch folder,
// then put in place); an existing file at `path` stays as it was on failure. Throws
// RasterFileError naming the file.
ContourFileResult writeContourFile(const EditCellMatrix& grid, const GridFileHeader& where,
                                   const ContourLevels& levels, const std::string& path, const std::string& format,
                                   Progress& progress = noProgress());

}  // namespace geo
