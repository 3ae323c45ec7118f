#pragma once
// The data set the editor works on: the grid with the user's edits, the raster header
// record that describes it (its place: corner, steps, coordinate system), and the zone and
// degrees choice that was applied when it was made.

#include "editableGrid.h"
#include "locationChoice.h"
#include "rasterHeader.h"

namespace geo {

struct DataSet {
    EditableGrid grid;
    RasterHeader header;
    LocationChoice location;  // as applied to its file: the file's own system overrides the user's
};

}  // namespace geo
