#pragma once
// Inside the GDAL component only: GDAL started once and silenced, its messages caught
// per call, and owning handles for its objects. Not for the component's users.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gdal.h>
#include <ogr_srs_api.h>

#include "coordinateSystem.h"
#include "errors.h"
#include "rasterFiles.h"

namespace geo::detail {

// Registers GDAL's drivers once and installs a handler that prints nothing, so that
// the library never writes on stderr (its messages reach us through GdalMessages).
void startGdal();

// While alive, GDAL's errors on this thread are kept here instead of being printed.
class GdalMessages {
public:
    GdalMessages();
    ~GdalMessages();
    GdalMessages(const GdalMessages&) = delete;
    GdalMessages& operator=(const GdalMessages&) = delete;

    bool failed() const { return !first_.empty(); }
    // The first error's text on one line, or empty.
    const std::string& text() const { return first_; }
    // message, then ": " and GDAL's reason where it gave one: the first error's text,
    // or the last warning's when there was no error.
    std::string withDetail(const std::string& message) const;
    void clear() {
        first_.clear();
        lastWarning_.clear();
    }

    void record(const char* text);
    void recordWarning(const char* text);

private:
    std::string first_;
    std::string lastWarning_;
};

struct DatasetCloser {
    void operator()(void* dataset) const {
        if (dataset) GDALClose(dataset);
    }
};
using DatasetHandle = std::unique_ptr<void, DatasetCloser>;

struct SpatialReferenceReleaser {
    void operator()(void* srs) const {
        if (srs) OSRRelease(srs);
    }
};
using SpatialReferenceHandle = std::unique_ptr<void, SpatialReferenceReleaser>;

// The system of a GDAL spatial reference: WKT2 on one line and the EPSG code where its
// authority says so or PROJ finds one certain match.
CoordinateSystem coordinateSystemOf(OGRSpatialReferenceH srs);
// Sets srs from WKT of any flavour, "EPSG:n" or a PROJ string.
OGRErr setFromText(OGRSpatialReferenceH srs, const char* text);
// A spatial reference for a known system (its WKT, else its EPSG code); null when unknown.
SpatialReferenceHandle spatialReferenceOf(const CoordinateSystem& crs);

// Where GDAL makes a file before it is put in place: in memory (GDAL's virtual files) for
// drivers that write through them; a new folder in the system's temporary folder for the
// formats written by libraries of their own (NetCDF, HDF5). Removed with what it holds.
class ScratchFolder {
public:
    explicit ScratchFolder(bool inMemory);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::vector<std::string> files() const;

private:
    std::string path_;
};

// The bytes of a finished scratch file into the target through the core's atomic writer;
// RasterFileError naming the target when it cannot be read back.
void putInPlace(const std::string& scratchFile, const std::string& target);

// "name" in the quotes our messages put around file names.
inline std::string quoted(const std::string& name) { return "\"" + shownText(name, 300) + "\""; }

// readRasterFile on a name GDAL opens as it is, without the checks that a user's FILE is
// a file: for the program's own names (a file in /vsimem/ of the fuzz target). A raster
// of more than maxCells cells (when not negative) is refused before its values are read.
RasterFileContents readRasterDataset(const std::string& gdalName, const RasterReadOptions& options,
                                     std::int64_t maxCells = -1);

// readRasterFile in this process, whatever useRasterReaderProcess says: the reader's own
// read. sized is told the grid's size before its values take memory.
RasterFileContents readRasterFileHere(const std::string& path, const RasterReadOptions& options,
                                      const std::function<void(int rows, int columns)>& sized = {});
// Whether useRasterReaderProcess named a program, and the read through it.
bool readsInReaderProcess();
RasterFileContents readInReaderProcess(const std::string& path, const RasterReadOptions& options,
                                       EditCellMatrix& cells);

}  // namespace geo::detail
