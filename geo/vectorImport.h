#pragma once
// The vector import without its window: the steps of the "Import vector file" dialog
// that need no controls, and the main window's take-over of the result. The dialog and
// depthforge-cli call the same routines:
//
//   grid = shapefileToDEM(...) or xyzFileToDEM(...)      (empty when cancelled)
//   imported = finishImport(grid, extents, targetLength)  (extents text, georeference,
//                                                          north-up depths, re-gridding)
//   [Reverse heights and depths: scaleMatrix(imported.DEM, -1)]
//   takeOverImport(imported, grid, header, messages)       (on OK)
//
// The long routines take the dialog's cancel cell and progress counters and report
// through Progress (its text is the dialog's information line). A target length below 2
// is refused before the file is read. Failures throw: an input
// no grid can be made from (ImportError with the user's message), unreadable files
// (std::system_error, ShapefileError, ConvertError). Nothing here changes the data set
// on screen; only takeOverImport does.

#include <string>

#include "baseTypes.h"
#include "rasterHeader.h"
#include "importLocation.h"
#include "messages.h"
#include "progress.h"

namespace geo {

// "Shapefile database file BASE.dbf not found": the dialog checks for the table before
// it asks for the height field.
std::string msgShapefileTableNotFound(const std::string& baseName);
// Whether baseName + ".dbf" (or ".DBF") exists.
bool shapefileTableExists(const std::string& baseName);

// Contours of the shapefile (path without extension) thinned to the working grid and
// rasterised. Texts "Rationalising shapes" and "Making pointcloud" before the cloud's
// pipeline (Rasterisation::gridFromPointCloud). Refuses a file whose shapes hold no
// vertices, or a vertex without a finite position, before any work.
DoubleMatrix shapefileToDEM(const std::string& baseName, int fieldNumber, int targetLength, bool getZFromPoints,
                            int skip, Extents& extents, TWrappedBool& cancelImport, TWrappedInt& iProgress,
                            TWrappedInt& iMeshTotal, Progress& progress, Messages& messages);

// The points of the xyz file rasterised. Text "Making pointcloud" while reading. A field
// that is not a number shows its message and sets the cancel cell (the dialog then
// stops); a file of no points is refused.
DoubleMatrix xyzFileToDEM(const std::string& path, int targetLength, int ignoreRows, bool xyzOrder, int skip,
                          Extents& extents, TWrappedBool& cancelImport, TWrappedInt& iProgress, TWrappedInt& iMeshTotal,
                          Progress& progress, Messages& messages);

// "Easting: X  northing: Y  EW dist: W  NS dist: H", each with 3 decimals in the user's
// number format.
std::string extentsText(const Extents& extents);

// The grid's western and southern edges and its cell size: the longer side of the data
// over targetLength.
struct Georeference {
    double easting = 0.0;
    double northing = 0.0;
    double cellsize = 1.0;
};
Georeference setGeoreference(const Extents& extents, int targetLength);

// The rasterised matrix (first index along x, second northwards) as a grid of depths:
// row 0 north, column 0 west, every value's sign changed.
FloatMatrix northUpDepthGrid(const DoubleMatrix& grid);

// What the dialog holds after an import and the main window reads on OK.
struct ImportedGrid {
    FloatMatrix DEM;
    Georeference georeference;
    std::string extentsText;
    // Re-gridded onto UTM metres: the header the re-gridding wrote (size, steps and the
    // metre edges), which the take-over uses instead of the georeference in degrees.
    bool regridded = false;
    RasterHeader regriddedHeader;
};

// The end of both open commands after a finished (not cancelled) import. When the
// location has a zone and the user said positions are degrees, the location takes the
// grid's corner (the extents' minima) and steps (the cell size) and the grid is
// re-gridded onto UTM metres; otherwise the grid is taken as it is.
ImportedGrid finishImport(const DoubleMatrix& grid, const Extents& extents, int targetLength,
                          ImportLocation& location = importedLocation);

// The main window's take-over on OK. No rows in the DEM: nothing changes, false. Else
// grid := the DEM as base values with no edits, and the header: ncols, nrows, easting,
// northing, cellsize from the import, cellvalue 1, dx = dy = cellsize, the default no-data
// value and text, isEsri. A grid of only NaN or 0 then gives the message "File could not
// be parsed, check formatting" and false (grid and header stay replaced, as the editor
// leaves them); true otherwise.
bool takeOverImport(const ImportedGrid& imported, EditCellMatrix& grid, RasterHeader& header, Messages& messages);

}  // namespace geo
