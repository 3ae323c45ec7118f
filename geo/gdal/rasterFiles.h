#pragma once
// Rasters in every format GDAL reads (GeoTIFF, NetCDF, BAG, Surfer and GMT grids, VRT,
// ...) read into the core's grids, and grids written as GeoTIFF, NetCDF or another
// format GDAL writes. Our grids: row 0 north, column 0 west, depths positive down, NaN
// for no data. Files keep their own convention: elevation positive up unless the caller
// says that they hold depths. ESRI ASCII grids and bare matrices stay with the core's
// own, faster text reader (rasterReaderFor tells which reader a file goes to).
//
// No GDAL type appears here. GDAL prints nothing: its messages end, cut to one line,
// the RasterFileError that names the file.

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "baseTypes.h"
#include "coordinateSystem.h"
#include "errors.h"

namespace geo {

// A raster file that cannot be read or written; the message names the file.
class RasterFileError : public Error {
public:
    using Error::Error;
};

// Where a grid lies: the ESRI header's fields in double precision, and the CRS.
struct GridFileHeader {
    int ncols = 0;
    int nrows = 0;
    double easting = 0.0;   // of the western edge
    double northing = 0.0;  // of the southern edge
    double dx = 1.0;        // column step, positive
    double dy = 1.0;        // row step, positive
    // False when the file has no geotransform: positions then count cells from the
    // south-west corner (easting and northing 0, steps 1).
    bool georeferenced = true;
    CoordinateSystem crs;

    // The ESRI cell size: the step of square cells, the diagonal of others.
    double cellsize() const { return dx == dy ? dx : std::hypot(dx, dy); }
};

struct RasterReadOptions {
    int band = 1;  // 1-based
    // For a file holding several grids (a NetCDF file of several variables): the one to
    // read, by its variable name, its number (1-based) or GDAL's full subdataset name.
    // Empty: the file's only grid; a file of several then fails with a list of them.
    std::string subdataset;
    // The file holds depths positive down already; otherwise its values are elevations
    // positive up and are negated.
    bool fileHoldsDepths = false;
    // Depths beyond maxDepth, or heights beyond maxHeight, become NaN (the import limits).
    double maxDepth = std::numeric_limits<double>::infinity();
    double maxHeight = std::numeric_limits<double>::infinity();
};

struct RasterFileContents {
    FloatMatrix depths;  // row 0 north, depths positive down, NaN for no data
    GridFileHeader header;
    std::string format;      // GDAL's short name of the format: "GTiff", "netCDF", "BAG", ...
    std::string formatName;  // and its long name: "GeoTIFF", "Network Common Data Format", ...
    std::string dataType;  // the band's type in the file: "Float32", "Int16", ...
    int band = 1;          // the band read
    int bandCount = 0;     // of the grid read
    std::optional<double> noDataValue;  // the band's no-data value in the file, where it has one
    std::string subdataset;             // GDAL's name of the grid read, for a file of several
    bool anyValue = false;              // a cell holds a value other than 0
    // Where the file carries a patch's source map (a band described kPatchSourceBand): the
    // cells of each source (0 the base, k the k-th survey) and the sources' names from the
    // band's metadata (kPatchSourceNames, "0=base;1=harbour.tif;..."); empty otherwise.
    std::vector<std::int64_t> patchSourceCells;
    std::string patchSourceNames;
};

inline constexpr const char* kPatchSourceBand = "patch source";
inline constexpr const char* kPatchSourceNames = "PATCH_SOURCES";

// Reads one band. Cells equal to the band's no-data value, masked out by the file, or
// NaN become NaN; packed values are unpacked (scale and offset) in double precision
// and rounded once to float. A south-up grid is turned north-up (and an east-to-west
// one west-to-east). Throws RasterFileError naming the file when it cannot be opened,
// holds no raster or several grids (listing them), the band does not exist, the values
// are complex, the geotransform is rotated or sheared or has a zero step, or reading
// fails; the caller's data is untouched then.
RasterFileContents readRasterFile(const std::string& path, const RasterReadOptions& options = {});
// The same, the depths read straight into the base values of an editable grid's cells
// (edits 0), the editor's grid without a second copy of it; depths stays empty. cells is
// replaced only when the read succeeds.
RasterFileContents readRasterFile(const std::string& path, const RasterReadOptions& options, EditCellMatrix& cells);

// --- The reader process ---------------------------------------------------------------
// The argument that starts a program as the raster reader of another: a program that
// calls useRasterReaderProcess with its own path answers it first thing in main with
// runRasterReader(argv[2]).
inline constexpr const char* kRasterReaderArgument = "--depthforge-raster-reader";
// From now on readRasterFile into an editable grid reads in a process of `program` (this
// program's own path), so that a format library that crashes, aborts or runs away with
// memory on a damaged file ends that process and not this one: the read then fails with
// "The format library failed reading FILE". Empty: read in this process (the default).
void useRasterReaderProcess(std::string program);
// Where the format libraries' own diagnostics (HDF5's, netCDF's, on the reader's standard
// error) go: a log of the program's; without one they are dropped, never printed.
void setFormatLibraryLog(std::function<void(const std::string&)> sink);
// The reader's side: reads the request at requestPath and writes the answer beside it;
// the process's exit code. The reader's memory is capped: what it may take to open a
// file, then that and twice the grid's values once its size is known.
int runRasterReader(const std::string& requestPath);

// The grids of a file that holds several (GDAL's subdatasets); empty for a plain raster.
struct SubdatasetEntry {
    std::string name;         // GDAL's full name, opens on its own: NETCDF:"f.nc":elevation
    std::string variable;     // the part after the file name: elevation; may be empty
    std::string description;  // GDAL's: [1080x2160] elevation (32-bit floating-point)
};
std::vector<SubdatasetEntry> listSubdatasets(const std::string& path);

struct RasterWriteOptions {
    // GDAL's short name of the format ("GTiff", "netCDF", "GS7BG", ...); empty: chosen
    // by the name's ending (rasterFormatOfEnding, fileFormats.h).
    std::string format;
    // Write depths positive down as they are; otherwise elevations positive up.
    bool fileHoldsDepths = false;
    // Written in place of NaN and declared as the band's no-data value.
    double noDataValue = static_cast<double>(std::numeric_limits<float>::lowest());
    // A second band where set (a patch's source map): its values as they are, NaN as the
    // no-data value, with a description and one metadata item (key, value) on the band.
    const FloatMatrix* secondBand = nullptr;
    std::string secondBandDescription;
    std::pair<std::string, std::string> secondBandMetadata;
};

// Writes the grid as one float32 band with the header's geotransform and CRS (GeoTIFF:
// tiled and deflate-compressed; NetCDF: NetCDF-4 classic, deflate-compressed). Values
// are exact. The file is made in memory or a scratch folder and put in place only when
// complete, so a failed write leaves an existing file as it was (the core's atomic
// rule; a device or pipe is written to). Throws RasterFileError naming the file when the
// format is unknown, cannot write or cannot hold float32 exactly, the grid is empty, a
// step is not positive, a value equals the no-data value, or GDAL fails;
// std::system_error (AtomicFileWriter's) when the target cannot be written;
// std::invalid_argument when the header's size is not the grid's.
void writeRasterFile(const std::string& path, const FloatMatrix& depths, const GridFileHeader& header,
                     const RasterWriteOptions& options = {});

enum class RasterReader {
    text,  // the core's reader: ESRI ASCII grids, bare delimited matrices, other text
    gdal,  // readRasterFile
};
// GDAL for a file (or GDAL dataset name) that GDAL recognises in a format other than
// the text grids the core reads itself (ESRI ASCII grid, gridded xyz); the core's text
// reader for everything else, which asks about a file that is not plain text as before.
RasterReader rasterReaderFor(const std::string& path);

}  // namespace geo
