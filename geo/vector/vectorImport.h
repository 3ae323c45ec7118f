#pragma once
// The vector import without its window: the steps of the "Import vector file" dialog
// that need no controls, and the main window's take-over of the result. The dialog and
// depthforge-cli call the same routines:
//
//   raster = rasteriseShapefile(...) or rasteriseXyzFile(...)    (heights empty when cancelled)
//   imported = finishImport(raster, targetLength, ...)  (extents text, georeference,
//                                                          north-up depths, re-gridding)
//   [Reverse heights and depths: scaleMatrix(imported.depths, -1)]
//   takeOverImport(imported, grid, header, messages)     (on OK)
//
// The long routines report through Progress (its texts are the dialog's information
// line) and stop when it says cancelled. A target length below 2 is refused before the
// file is read. Failures throw: an input no grid can be made from (ImportError with the
// user's message), a field of an xyz file that is not a number (Refusal), unreadable
// files (std::system_error, ShapefileError, ConvertError). Nothing here changes the data
// set on screen; only takeOverImport does.

#include <string>

#include "baseTypes.h"
#include "importLocation.h"
#include "messages.h"
#include "numberText.h"
#include "progress.h"
#include "rasterHeader.h"
#include "rasterisation.h"
#include "userMessages.h"

namespace geo {

class TextReader;

// "Target x or y length" until the user types another: nodes on the longer side.
inline constexpr int kDefaultTargetLength = 800;

// Whether baseName + ".dbf" (or ".DBF") exists: the dialog checks for the table
// (msgShapefileTableNotFound) before it asks for the height field.
bool shapefileTableExists(const std::string& baseName);

// Contours of the shapefile (path without extension) thinned to the working grid and
// rasterised. Steps kStepRationalisingShapes and kStepMakingPointCloud before the cloud's
// pipeline (Rasterisation::gridFromPointCloud). Refuses a file whose shapes hold no
// vertices, or a vertex without a finite position, before any work.
ImportRaster rasteriseShapefile(const std::string& baseName, int fieldNumber, int targetLength, bool getZFromPoints,
                                Progress& progress, Messages& messages);

// The points of the xyz file (numbers in the given format) rasterised; step
// kStepMakingPointCloud while reading. A field that is not a number throws Refusal with
// its place; a file of no points is refused.
ImportRaster rasteriseXyzFile(const std::string& path, int targetLength, int ignoreRows, bool xyzOrder,
                              NumberFormat format, Progress& progress, Messages& messages);
// The same from a text already open (a pipe read once); messages name text.path().
ImportRaster rasteriseXyzText(const TextReader& text, int targetLength, int ignoreRows, bool xyzOrder,
                              NumberFormat format, Progress& progress, Messages& messages);

// "Easting: X  northing: Y  EW dist: W  NS dist: H", each with 3 decimals in the given
// number format.
std::string extentsText(const Extents& extents, NumberFormat format);

// The grid's western and southern edges and its cell size: the working grid's step (the
// longer side of the data over targetLength - 1) on both axes, its nodes at the data's
// western and southern extremes and at every step from there, each node the centre of its
// cell, so that the edges lie half a cell west and south of the extremes.
struct Georeference {
    double easting = 0.0;
    double northing = 0.0;
    double cellsize = 1.0;
};
Georeference setGeoreference(const Extents& extents, int targetLength);

// The rasterised matrix (first index along x, second northwards) as a grid of depths:
// row 0 north, column 0 west, every value's sign changed. ImportError when a height lies
// beyond what a cell holds.
FloatMatrix northUpDepthGrid(const DoubleMatrix& grid);

// What the dialog holds after an import and the main window reads on OK.
struct ImportedGrid {
    FloatMatrix depths;  // row 0 north, column 0 west, values as depths
    Georeference georeference;
    std::string extentsText;
    // Re-gridded onto UTM metres: the header the re-gridding wrote (size, steps and the
    // metre edges), which the take-over uses instead of the georeference in degrees.
    bool regridded = false;
    RasterHeader regriddedHeader;
    // The positions' coordinate system: the vector data's own (its .prj), or the UTM
    // zone's after the re-gridding; unknown when neither says.
    CoordinateSystem crs;
};

// The end of both open commands after a finished (not cancelled) import. The location
// keeps the working grid's steps; when it has a zone and the user said positions are
// degrees, it takes the grid's corner (its south-west cell's corner) and steps (the cell size)
// instead and the grid is re-gridded onto UTM metres; otherwise the grid is taken as it
// is. The extents text is in the given number format. crs: the vector data's own
// coordinate system, where its file gives one. messages: what the re-gridding tells the
// user (a grid far from the typed zone).
ImportedGrid finishImport(const ImportRaster& raster, int targetLength, ImportLocation& location, NumberFormat format,
                          const CoordinateSystem& crs, Messages& messages);

// The main window's take-over on OK. No rows in the depths: nothing changes, false. Else
// grid := the depths as base values with no edits, and the header: ncols, nrows, easting,
// northing, cellsize from the import, cellvalue 1, dx = dy = cellsize, the default no-data
// value and text, isEsri, the import's coordinate system. A grid of only NaN or 0 then gives the message "File could not
// be parsed, check formatting" and false (grid and header stay replaced, as the editor
// leaves them); true otherwise.
bool takeOverImport(const ImportedGrid& imported, EditCellMatrix& grid, RasterHeader& header, Messages& messages);

// The choices of one vector import, as the dialog or the CLI's grid command makes them:
// with the file, the location's zone and degrees choice and the number format, enough to
// make the same grid again (the edit log's vector source).
struct VectorImportSettings {
    bool shapefile = false;  // a .shp file (with its .shx and .dbf); otherwise an xyz file
    std::string path;        // the .shp file or the xyz file
    int targetLength = kDefaultTargetLength;
    int field = -1;          // shapefile: the numeric attribute field's index; -2: heights from the points
    std::string fieldName;   // that field's name, for readers of a log
    int skipRows = 0;        // xyz: leading lines ignored
    bool xyzOrder = true;    // xyz: easting, northing, depth; false: depth, easting, northing
    bool flip = false;       // heights and depths reversed before the take-over
    friend bool operator==(const VectorImportSettings&, const VectorImportSettings&) = default;
};

// The import of the dialog's open commands and Reverse heights and depths in one call:
// the table check and rasteriseShapefile, or the plain-text check and rasteriseXyzFile,
// then finishImport and the flip. crs: the vector data's own coordinate system, which
// the caller looks up (a .prj beside the file is read by the formats component).
// Cancelled: the depths are empty. Failures as those routines throw.
ImportedGrid importVectorData(const VectorImportSettings& settings, ImportLocation& location, NumberFormat format,
                              const CoordinateSystem& crs, Progress& progress, Messages& messages);

}  // namespace geo
