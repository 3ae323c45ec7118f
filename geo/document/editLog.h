#pragma once
// The edit log: what was done to a data set, written as a small versioned JSON document,
// so that an edited grid can be made again from its source file (depthforge-cli apply)
// and a session that ended without saving can be restored (the editor's journal).
//
// A log names one source and the steps taken on the grid made from it:
//
//   source  a raster file loaded with its load settings (for a raster GDAL reads, also
//           its band, grid and sign), or a vector import (the .shp
//           with its .shx and .dbf, or an xyz file, and the import's choices); each file
//           by its path, size and SHA-256, so that a replay refuses any other file
//   steps   the edits in order (raise, lower, set, reset, negate, mirror-ew, mirror-ns,
//           rotate), a region in cells and, for readers, in map positions
//
// A log covers the steps since the data set on screen was taken over: opening another
// raster file or taking over a vector import starts a new log on that source. The format
// is described in the README and the help file; a reader of version N refuses logs of a
// later version and reads every earlier one.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dataSet.h"
#include "gridEdits.h"
#include "messages.h"
#include "numberText.h"
#include "progress.h"
#include "rasterLoader.h"
#include "sha256.h"
#include "vectorImport.h"

namespace geo {

inline constexpr int kEditLogVersion = 1;
inline constexpr const char* kEditLogFormatName = "Depthforge edit log";

struct SourceFile {
    std::string path;  // as it was opened
    FileFingerprint fingerprint;
    friend bool operator==(const SourceFile&, const SourceFile&) = default;
};

// Where the log's grid comes from and how it was made.
struct EditLogSource {
    enum class Kind { raster, vectorImport };
    Kind kind = Kind::raster;
    // raster: the file; a shapefile import: the .shp, .shx and .dbf; an xyz import: the file.
    std::vector<SourceFile> files;
    ImportLimits limits;    // raster: the load's import limits
    RasterChoice choice;    // raster: band, grid and sign of a raster GDAL reads (text: the defaults)
    std::string zone;       // the UTM zone applied, as text, "" for none
    bool degrees = false;   // positions were taken as degrees (the file's own system weighed)
    NumberFormat numbers;   // how the files' numbers were read
    VectorImportSettings vector;  // vector import: its choices (vector.path is files[0])
    // The grid as made from the files, and its place (its header): what a replay checks,
    // and what gives the steps' regions in map positions.
    int rows = 0;
    int columns = 0;
    bool georeferenced = false;  // the header is an ESRI header: positions in its units
    double easting = 0, northing = 0, dx = 1, dy = 1;
    friend bool operator==(const EditLogSource&, const EditLogSource&) = default;
};

struct EditLog {
    EditLogSource source;
    std::vector<GridEdit> steps;
};

// --- Making a source ----------------------------------------------------------------
// The source of a raster file just loaded into `loaded` with these options, choice and
// location: the file's fingerprint is taken now.
EditLogSource rasterSource(const std::string& path, const RasterLoadOptions& options, const RasterChoice& choice,
                           const LocationChoice& location, const DataSet& loaded, Progress& progress = noProgress());
// The source of a vector import taken over into `loaded`.
EditLogSource vectorSource(const VectorImportSettings& settings, const LocationChoice& location, NumberFormat numbers,
                           const DataSet& loaded, Progress& progress = noProgress());
// The grid's size and place of a source, from the data set made from it.
void describeGrid(EditLogSource& source, const DataSet& loaded);

// --- Text ------------------------------------------------------------------------------
// One step as a JSON object; its region also in map positions for a grid of rows rows
// under the source's header: as the xyz export writes the cell at that column and row.
std::string editStepJson(const GridEdit& step, const EditLogSource& source, int rows);
// The whole log, from steps already written by editStepJson: kept by a caller that
// writes the log after every step, so that each step is put into text once.
std::string editLogText(const EditLogSource& source, const std::vector<std::string_view>& stepsJson);
std::string editLogText(const EditLogSource& source, const std::vector<std::string>& stepsJson);
std::string editLogText(const EditLog& log);

// Reads a log; Refusal naming what is wrong for text that is not a log of this or an
// earlier version (kMsgEditLogMalformed ...), or one of a later version.
EditLog parseEditLog(std::string_view text);
// The same from a file (std::system_error when it cannot be read).
EditLog readEditLogFile(const std::string& path);
// Writes the text beside path and puts it in its place when complete.
void writeEditLogFile(const std::string& path, std::string_view text);

// --- Replaying -------------------------------------------------------------------------
// The paths of the source's files for a replay on mainPath (the raster, the .shp or the
// xyz file): a shapefile's .shx and .dbf are looked for beside it.
std::vector<std::string> sourceFilePaths(const EditLogSource& source, const std::string& mainPath);
// Refusal (msgNotTheSourceFile) unless every file has the size and SHA-256 of the log's
// source. Sizes are compared first, so that another file is refused without reading it.
void checkSourceFiles(const EditLogSource& source, const std::string& mainPath, Progress& progress = noProgress());

// A data set made again from a log's source.
struct SourceData {
    DataSet data;
    RasterLoadResult load;  // a raster source: what the load found (the window's panels)
};
// What reads a source's files beyond the core's text: the formats component
// (files/dataSetFiles.h, sourceReaders) gives both, so that a replay reads a file as the
// session that made the log read it.
struct SourceReaders {
    // Loads a raster file with the choice; empty: the core's text loader, which knows no
    // choice and refuses a source that made one.
    std::function<RasterLoadResult(const std::string& path, const RasterLoadOptions& options,
                                   const RasterChoice& choice, DataSet& data, Progress& countProgress,
                                   Progress& fillProgress, Messages& messages)>
        raster;
    // The coordinate system of a vector import's file (its .prj); empty: unknown.
    std::function<CoordinateSystem(const std::string& path, Messages& messages)> coordinateSystem;
};
// Checks the files, then loads the raster or runs the vector import with the log's
// settings (zone, degrees, limits, decimal separator, the raster choice); the plain-text
// test is not made, the checksum has said that this is the file that was loaded. Refusal
// when the grid made differs in size from the log's; the load's or import's own failures
// as they come. A cancelled vector import gives a data set without rows.
SourceData loadSource(const EditLogSource& source, const std::string& mainPath, Progress& progress,
                      Messages& messages, const SourceReaders& readers = {});

// The log's steps applied in order, each as the editor applies it.
void replaySteps(const std::vector<GridEdit>& steps, EditableGrid& grid);

}  // namespace geo
