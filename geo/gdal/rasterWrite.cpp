#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

#include <fmt/format.h>

#include <cpl_conv.h>
#include <cpl_string.h>
#include <cpl_vsi.h>

#include "atomicFileWriter.h"
#include "fileFormats.h"
#include "gdalSupport.h"
#include "rasterFiles.h"

namespace geo {

using detail::DatasetHandle;
using detail::GdalMessages;
using detail::putInPlace;
using detail::ScratchFolder;
using detail::quoted;

namespace {

[[noreturn]] void fail(const std::string& message) { throw RasterFileError(message); }


std::vector<const char*> creationOptions(const std::string& format, std::vector<std::string>& storage) {
    if (EQUAL(format.c_str(), "GTiff"))
        storage = {"COMPRESS=DEFLATE", "TILED=YES", "BIGTIFF=IF_SAFER", "NUM_THREADS=ALL_CPUS"};
    else if (EQUAL(format.c_str(), "netCDF"))
        storage = {"FORMAT=NC4C", "COMPRESS=DEFLATE"};
    std::vector<const char*> options;
    for (const std::string& s : storage) options.push_back(s.c_str());
    options.push_back(nullptr);
    return options;
}

// No options is a null list: some drivers (BAG) take an empty list for options given
// and then miss their defaults.
char** optionList(const std::vector<const char*>& options) {
    return options.size() > 1 ? const_cast<char**>(options.data()) : nullptr;
}

}  // namespace

void writeRasterFile(const std::string& path, const FloatMatrix& depths, const GridFileHeader& header,
                     const RasterWriteOptions& options) {
    if (header.ncols != depths.cols() || header.nrows != depths.rows())
        throw std::invalid_argument("The header's size is not the grid's");
    if (depths.rows() == 0 || depths.cols() == 0) fail("An empty grid cannot be written to " + quoted(path));
    // A zero or negative step would make a file that no reader (ours included) places.
    if (header.georeferenced && !(header.dx > 0.0 && header.dy > 0.0 && std::isfinite(header.dx) &&
                                  std::isfinite(header.dy) && std::isfinite(header.easting) &&
                                  std::isfinite(header.northing)))
        fail("Cannot write " + quoted(path) + ": the grid's cell steps must be positive and its corner a number");

    GdalMessages messages;
    const std::string format = options.format.empty() ? rasterFormatOfEnding(path) : options.format;
    if (format.empty())
        fail("Cannot tell the raster format of " + quoted(path) +
             " from its name: use a name ending " + gdalGridEndingList() + ", or name a GDAL format");
    // Formats that take no values of their own from us: a VRT copy would reference the
    // scratch grid in memory, Zarr writes a folder of chunks, MEM a grid in memory only.
    for (const char* unwritable : {"VRT", "Zarr", "MEM"})
        if (EQUAL(format.c_str(), unwritable))
            fail("Cannot write " + quoted(path) + " as " + quoted(format) +
                 ": Depthforge writes grids as single files that hold their values (GTiff, netCDF, AAIGrid, ...), "
                 "and a " + format + " copy would not read back");
    GDALDriverH driver = GDALGetDriverByName(format.c_str());
    if (!driver || !GDALGetMetadataItem(driver, GDAL_DCAP_RASTER, nullptr))
        fail("GDAL knows no raster format " + quoted(format));
    if (!GDALGetMetadataItem(driver, GDAL_DCAP_CREATECOPY, nullptr) &&
        !GDALGetMetadataItem(driver, GDAL_DCAP_CREATE, nullptr))
        fail("GDAL reads the raster format " + quoted(format) + " but cannot write it");

    // The file's values: elevations (or depths), the no-data value in place of NaN.
    const int nrows = depths.rows(), ncols = depths.cols();
    const float noData = static_cast<float>(options.noDataValue);
    const bool negate = !options.fileHoldsDepths;
    FloatMatrix values(nrows, ncols);
    const float* in = depths.data();
    float* out = values.data();
    bool collides = false;
    for (std::size_t i = 0, n = values.size(); i < n; ++i) {
        const float v = in[i];
        if (std::isnan(v)) {
            out[i] = noData;
            continue;
        }
        out[i] = negate ? 0.0f - v : v;
        collides |= out[i] == noData;
    }
    if (collides)
        fail("Cannot write " + quoted(path) + ": a value of the grid equals the no-data value " +
             fmt::format("{}", options.noDataValue) + " and would be lost");

    // An in-memory dataset over those values, copied into the format by its driver.
    GDALDriverH memory = GDALGetDriverByName("MEM");
    DatasetHandle source(GDALCreate(memory, "", ncols, nrows, 0, GDT_Float32, nullptr));
    if (!source) fail(messages.withDetail("Cannot write raster file " + quoted(path)));
    char pointer[64] = {};
    CPLPrintPointer(pointer, values.data(), sizeof pointer - 1);
    const std::string dataPointer = std::string("DATAPOINTER=") + pointer;
    const char* const bandOptions[] = {dataPointer.c_str(), nullptr};
    if (GDALAddBand(source.get(), GDT_Float32, const_cast<char**>(bandOptions)) != CE_None)
        fail(messages.withDetail("Cannot write raster file " + quoted(path)));
    if (header.georeferenced) {
        double gt[6] = {header.easting, header.dx, 0.0, header.northing + nrows * header.dy, 0.0, -header.dy};
        GDALSetGeoTransform(source.get(), gt);
    }
    if (header.crs.known()) {
        const detail::SpatialReferenceHandle srs = detail::spatialReferenceOf(header.crs);
        if (!srs) fail(messages.withDetail("Cannot write " + quoted(path) + ": its coordinate system is unreadable"));
        GDALSetSpatialRef(source.get(), srs.get());
    }
    GDALSetRasterNoDataValue(GDALGetRasterBand(source.get(), 1), options.noDataValue);
    FloatMatrix second;
    if (options.secondBand) {
        if (options.secondBand->rows() != nrows || options.secondBand->cols() != ncols)
            throw std::invalid_argument("The second band's size is not the grid's");
        second = FloatMatrix(nrows, ncols);
        for (std::size_t i = 0; i < second.size(); ++i) {
            const float v = options.secondBand->data()[i];
            second.data()[i] = std::isnan(v) ? noData : v;
        }
        char secondPointer[64] = {};
        CPLPrintPointer(secondPointer, second.data(), sizeof secondPointer - 1);
        const std::string secondData = std::string("DATAPOINTER=") + secondPointer;
        const char* const secondOptions[] = {secondData.c_str(), nullptr};
        if (GDALAddBand(source.get(), GDT_Float32, const_cast<char**>(secondOptions)) != CE_None)
            fail(messages.withDetail("Cannot write raster file " + quoted(path)));
        GDALRasterBandH band = GDALGetRasterBand(source.get(), 2);
        GDALSetRasterNoDataValue(band, options.noDataValue);
        GDALSetDescription(band, options.secondBandDescription.c_str());
        if (!options.secondBandMetadata.first.empty())
            GDALSetMetadataItem(band, options.secondBandMetadata.first.c_str(),
                                options.secondBandMetadata.second.c_str(), nullptr);
    }

    namespace fs = std::filesystem;
    const fs::path target(path);
    const std::string fileName = target.filename().string();
    if (fileName.empty()) fail("Cannot write raster file " + quoted(path) + ": the name has no file name");
    const ScratchFolder scratch(EQUAL(format.c_str(), "GTiff"));
    {
        // No .aux.xml of GDAL's own beside the scratch file: the format holds it all.
        CPLConfigOptionSetter noSidecar("GDAL_PAM_ENABLED", "NO", true);
        std::vector<std::string> storage;
        const std::vector<const char*> create = creationOptions(format, storage);
        // Strict: a format that cannot hold float32 values exactly refuses rather than
        // converting them.
        DatasetHandle written(GDALCreateCopy(driver, scratch.file(fileName).c_str(), source.get(), TRUE,
                                             optionList(create), nullptr, nullptr));
        if (!written) fail(messages.withDetail("Cannot write raster file " + quoted(path)));
        written.reset();  // closing flushes the last blocks
        if (messages.failed()) fail(messages.withDetail("Cannot write raster file " + quoted(path)));
        // Read back before it takes anything's place: a driver that wrote a file without
        // the grid (or none at all) is caught here, not by the user's next open.
        DatasetHandle back(GDALOpenEx(scratch.file(fileName).c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr,
                                      nullptr, nullptr));
        if (!back || GDALGetRasterXSize(back.get()) != ncols || GDALGetRasterYSize(back.get()) != nrows ||
            GDALGetRasterCount(back.get()) < 1)
            fail(messages.withDetail("Cannot write raster file " + quoted(path) + " as " + quoted(format) +
                                     ": the file written does not read back as the grid"));
    }

    // Files beside the main one (a header, a world file) first, the main file last.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    for (const std::string& name : scratch.files())
        if (name != fileName) putInPlace(scratch.file(name), (folder / name).string());
    putInPlace(scratch.file(fileName), path);
}

}  // namespace geo
