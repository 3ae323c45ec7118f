#pragma once
// The data set the editor works on: the grid with the user's edits, the raster header
// record that describes it, and its geographic setting. The CLI holds one per command;
// the window holds the same three pieces.

#include "editableGrid.h"
#include "importLocation.h"
#include "rasterHeader.h"

namespace geo {

struct DataSet {
    EditableGrid grid;
    RasterHeader header;
    ImportLocation location;
};

}  // namespace geo
