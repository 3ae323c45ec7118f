#pragma once
// The data set's files in every format this build knows, one place for the window and the
// CLI: our own text grids always; where the GDAL component is built (CMake DF_WITH_GDAL),
// also every raster GDAL reads, GeoTIFF and NetCDF (and any GDAL format by its name)
// written, coordinate systems from .prj files and latitude/longitude of projected
// systems through PROJ. Without it those requests end in a message saying so, and
// everything else works as before.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "baseTypes.h"
#include "coordinateSystem.h"
#include "cursorReadout.h"
#include "dataSet.h"
#include "editLog.h"
#include "gridDifference.h"
#include "gridWriter.h"
#include "isobaths.h"
#include "mapRegion.h"
#include "messages.h"
#include "numberText.h"
#include "progress.h"
#include "rasterLoader.h"
#include "surveyPatch.h"

namespace geo {

// True where this build reads and writes the raster formats of GDAL.
bool gdalFormatsAvailable();

// --- Reading ----------------------------------------------------------------------------

// The reader process of the GDAL rasters (see rasterFiles.h): a program calls this first
// thing in main; when it was started as a reader it reads and returns the exit code, and
// otherwise it makes the GDAL rasters read in a process of the program itself from now on
// (where GDAL is built and the program's path is known). formatLibraryLog takes the
// format libraries' diagnostics; empty: they are dropped.
std::optional<int> startRasterReading(int argc, char** argv,
                                      std::function<void(const std::string&)> formatLibraryLog = {});

// True when path goes to GDAL's reader: a raster in a format other than the text grids
// our own reader takes (faster). Always false without GDAL.
bool readsThroughGdal(const std::string& path);

// Refusal, saying so, where path is a raster this build cannot read for want of GDAL (a
// GeoTIFF, NetCDF or HDF5 file, by its first bytes); nothing otherwise.
void refuseMissingFormat(const std::string& path);

// The grids of a file that holds several (NetCDF variables), each as "name: GDAL's
// description", for a choice by number (1-based) or name; empty for a plain raster.
std::vector<std::string> gridsOfFile(const std::string& path);

// The load of "Import raster file" for every format. Text grids: the core's loader,
// and the coordinate system of a .prj beside the file (one GDAL cannot read is reported
// and left out). GDAL rasters: the band (or grid) chosen, no data and masks as NaN,
// elevations negated unless the file holds depths, the positions in double precision,
// the file's coordinate system; then the text load's import limits, its not-parsed
// message and its re-gridding onto UTM metres. The caller asks about a text file that
// does not look like text first (isPlainTextFile), as before. All or nothing: on failure
// the data set is as it was.
RasterLoadResult loadDataSetFile(const std::string& path, const RasterLoadOptions& options, const RasterChoice& choice,
                                 DataSet& data, Progress& countProgress, Progress& fillProgress, Messages& messages);

// The user's zone and degrees choice as it applies to a file of this coordinate system:
// the file's own system wins (locationChoice.h). Without GDAL, or for an unknown system,
// the choice as it stands.
AppliedLocation locationForFile(const LocationChoice& choice, const CoordinateSystem& crs);

// The coordinate system of the .prj beside a grid or shapefile at path; unknown when
// there is none, without GDAL, or when GDAL cannot read it (then said in a message).
CoordinateSystem coordinateSystemBesideFile(const std::string& path, Messages& messages);

// The readers of an edit log's replay: loadDataSetFile for its raster source and
// coordinateSystemBesideFile for its vector import, as the window and the CLI read them.
SourceReaders sourceReaders();

// --- Writing ----------------------------------------------------------------------------

struct GridSaveOptions {
    // GDAL's short name of a raster format ("GTiff", "netCDF", ...); empty: the format of
    // the name's ending (.tif, .tiff: GTiff; .nc: netCDF), else our text forms.
    std::string format;
    TextGridOptions text;          // the text forms' decimals and xyz choices
    bool fileHoldsDepths = false;  // GDAL formats: write depths positive down, not elevations up
    // A patch's source map (on the whole grid's cells, NaN for no data) written as the
    // file's second band, described "patch source" with the sources' names: GDAL formats
    // only, refused for the text forms. Null: none.
    const FloatMatrix* sourceBand = nullptr;
    std::string sourceNames;  // "0=base;1=harbour.tif;..."
};

// The GDAL format a save of grid form writes to path; empty for our text forms.
std::string rasterFormatOfSave(const std::string& path, const GridSaveOptions& options);

// saveSelection in every format. xyz points and the text grid forms as the core writes
// them, and beside an ESRI grid of a known coordinate system its .prj (a system GDAL
// cannot put in ESRI form is reported in a message). A GDAL format: the range's values
// exactly as one float32 band with the header's positions, its coordinate system and a
// no-data value, after the same file checks. Throws Refusal for the checks, and Error
// when the format is unknown, cannot be written, or needs GDAL where it is not built.
void saveDataSetRange(const std::string& path, CellRange range, bool writeXyz, const GridSaveOptions& options,
                      const EditableGrid& grid, RasterHeader& header, NumberFormat format, Progress& progress,
                      Messages& messages);

// saveGrid (a grid of computed values, such as a difference grid) in every format.
void saveComputedGrid(const std::string& path, const FloatMatrix& values, const GridSaveOptions& options,
                      RasterHeader& header, NumberFormat format, Progress& progress, Messages& messages);

// saveDecimated in every format: false, and nothing written, for a reduced grid
// without cells.
bool saveDecimatedCopy(const std::string& path, int factor, const GridSaveOptions& options, const EditableGrid& grid,
                       const RasterHeader& header, NumberFormat format, Progress& progress, Messages& messages);

// --- Isobaths ---------------------------------------------------------------------------

// The isobaths over float samples (contours.h); without GDAL, an Error saying so.
std::vector<ContourLine> traceIsobaths(const float* values, int width, int height, std::ptrdiff_t stride,
                                       const ContourLevels& levels);
// The data set's isobaths written to path (contours.h: writeContourFile); formatName as
// --format takes it, empty to go by the file's ending. Throws Error with the user's
// message for an unknown format, and without GDAL.
ContourFileResult writeIsobathFile(const DataSet& data, const std::string& path, const ContourLevels& levels,
                                   const std::string& formatName, Progress& progress = noProgress());

// --- Edit regions from and to files -----------------------------------------------------

// The polygons a vector file (or a CSV of coordinates) holds, labelled for a choice:
// "1: layer \"name\"" (regionFiles.h). Without GDAL, a CSV's one polygon only.
std::vector<std::string> polygonsOfRegionFile(const std::string& path);
// The edit region from a polygon of a vector file or a CSV of coordinates, on the data
// set's cells (regionFiles.h: readRegionFile, then cellRegionFromMap). Refusal and Error
// with the user's message; without GDAL, CSV files in the grid's system only.
CellPolygon regionFromFile(const std::string& path, const std::string& feature, const DataSet& data,
                           NumberFormat format);
// The edit region saved as GeoJSON, shapefile or GeoPackage in the data set's system
// (regionFiles.h: writeRegionFile); Error without GDAL.
void saveRegionFile(const CellPolygon& region, const DataSet& data, const std::string& path);
// The lines a vector file (or a CSV of coordinates) holds, labelled for a choice as
// polygonsOfRegionFile labels polygons; a centreline in the data set's map coordinates
// from one of them (regionFiles.h: readLineFile). Without GDAL, a CSV's one line only.
std::vector<std::string> linesOfFile(const std::string& path);
std::vector<Point2> lineFromFile(const std::string& path, const std::string& feature, const DataSet& data,
                                 NumberFormat format);
// "FILE" or "FILE:FEATURE" as --region-file takes it: the whole text when it names a file
// that exists, otherwise split at its last colon.
std::pair<std::string, std::string> regionFileAndFeature(const std::string& text);

// --- Patching surveys in ----------------------------------------------------------------

// A survey file read as "Import raster file" reads it (every format this build reads, its
// own coordinate system, the import limits and sign choice; no zone or degrees choice:
// its own system places it), then resampled onto the data set's cells through GDAL's
// warper. Labelled by its file name, and fingerprinted (size, SHA-256) for the log.
// Refusal for a file that is not a plain text grid nor a GDAL raster, a survey or grid
// without a place, or a survey the load found no values in; Error without GDAL.
PatchSurvey surveyOnGrid(const std::string& path, const ImportLimits& limits, const RasterChoice& choice,
                         NumberFormat numbers, const DataSet& base, PatchResampling method, Progress& progress,
                         Messages& messages);

// The surveys of a patch read from an edit log, bound to the files given for its replay:
// each survey takes the file of its size and SHA-256 (fingerprints is the files' own, in
// the order given), read and resampled onto base as the patch's options say. Refusal
// naming the survey when no file given matches it. The paths written in a log are never
// opened.
PatchSurveys bindSurveyFiles(PatchSurveys patch, const std::vector<std::string>& paths,
                             const std::vector<FileFingerprint>& fingerprints, NumberFormat numbers, const DataSet& base,
                             Progress& progress, Messages& messages);

// --- Coordinate systems -----------------------------------------------------------------

// "WGS 84 / UTM zone 30N (EPSG:32630)", the name alone or "EPSG:n" alone where that is
// all that is known; empty for an unknown system.
std::string coordinateSystemSummary(const CoordinateSystem& crs);

// The area of each of a grid's `rows` rows of cells in square metres for every coordinate
// system: a projected grid's cells dx x dy, a geographic grid's on its ellipsoid row by
// row; a grid without a system (or a bare matrix) keeps its own units, and says so.
CellAreas cellAreasOf(const RasterHeader& header, int rows);

// "" when two grids' coordinate systems agree (or one has none: it is taken to be in the
// other's), otherwise the message naming both: volumes between them would compare cells
// that are not the same places.
std::string coordinateSystemMismatch(const RasterHeader& first, const RasterHeader& second);

// Positions of a projected system to latitude and longitude; empty for a geographic,
// unknown or unreadable system, and without GDAL.
ToLatLong latLongOfSystem(const CoordinateSystem& crs);

}  // namespace geo
