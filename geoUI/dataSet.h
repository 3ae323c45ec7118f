#pragma once
// The data set the editor works on: the editable grid, the raster header that describes
// it, and its geographic setting (UTM zone, corner and steps in degrees).

#include "editableGrid.h"
#include "importLocation.h"
#include "rasterHeader.h"

namespace geoui {

struct DataSet {
    geo::EditableGrid grid;
    geo::RasterHeader header;
    // The program's one location: the core's vector import still writes its steps there.
    geo::ImportLocation& location = geo::importedLocation;

    bool hasGrid() const { return grid.matrix.rows() > 0; }
};

}  // namespace geoui
