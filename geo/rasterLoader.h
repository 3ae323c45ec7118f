#pragma once
// The "Import raster file" command without its dialogs, shared by the window and the CLI.

#include <string>
#include <vector>

#include "baseTypes.h"
#include "editableGrid.h"
#include "rasterHeader.h"
#include "rasterProbe.h"
#include "importLocation.h"
#include "messages.h"
#include "progress.h"

namespace geo {

inline constexpr const char* kMsgZeroDimension =
    "There was a problem loading the file, one or both dimensions are zero length";

struct RasterLoadOptions {
    double maxDepth = 12000.0;   // deeper values become no data
    double maxHeight = 12000.0;  // higher values (below -maxHeight) become no data
    FillOptions fill;            // how the parse may share the work between threads
};

struct RasterLoadResult {
    int rows = 0, columns = 0, headerRows = 0;  // as the header or the line/field count gave them
    char delimiter = ' ';
    bool esri = false;
    CellRange exportRange;             // resetExportRange of the new grid
    std::vector<PreviewLine> preview;  // the preview lines of the file
};

// The range of the whole grid: columns 0..C-1 and rows 0..R-1; Right 0 and Top -1 for a
// grid without rows.
CellRange resetExportRange(const EditCellMatrix& grid);

// The load of the "Import raster file" command without its dialogs (the caller makes the
// plain-text test and asks before): header or line/field counts, the zero-dimension
// warning, fillFromText with no-data rules, limits, the all-NaN-or-zero message and the
// re-gridding rule. Messages go to `messages` as they arise. On failure the exception
// propagates and grid, header and location are exactly as they were.
RasterLoadResult loadRasterFile(const std::string& fileName, const RasterLoadOptions& options, EditableGrid& grid,
                                RasterHeader& header, ImportLocation& location, Progress& countProgress,
                                Progress& fillProgress, Messages& messages);

}  // namespace geo
