#include <algorithm>
#include <cctype>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <limits>
#include <string_view>
#include <vector>

#include <filesystem>
#include <functional>

#include <cpl_conv.h>
#include <cpl_minixml.h>
#include <cpl_string.h>

#include "fileChecks.h"
#include "gdalSupport.h"
#include "rasterFiles.h"

namespace geo {

using detail::DatasetHandle;
using detail::GdalMessages;
using detail::quoted;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

[[noreturn]] void fail(const std::string& message) { throw RasterFileError(message); }

// The first bytes of a file, after blanks: "<VRTDataset" for GDAL's virtual rasters.
bool isVirtualRaster(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    char head[256];
    const std::size_t n = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    std::size_t i = 0;
    while (i < n && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) ++i;
    return n - i >= 11 && EQUALN(head + i, "<VRTDataset", 11);
}

// A source of a VRT: a file as a FILE is, or the one form of GDAL's subdataset names
// that a NetCDF or HDF5 source takes (DRIVER:"file":variable), whose file is checked.
std::string vrtSourceFile(const std::string& vrt, const std::string& source, bool relative) {
    std::string file = source;
    for (const char* prefix : {"NETCDF:\"", "HDF5:\""}) {
        const std::size_t length = std::strlen(prefix);
        if (EQUALN(source.c_str(), prefix, length)) {
            const std::size_t close = source.find('"', length);
            if (close != std::string::npos) file = source.substr(length, close - length);
        }
    }
    try {
        requireFileName(file);
    } catch (const Refusal& notAFile) {
        fail("Raster file " + quoted(vrt) + " reads a source that is not a file: " + notAFile.what());
    }
    if (relative && !std::filesystem::path(file).is_absolute())
        file = (std::filesystem::path(vrt).parent_path() / file).string();
    return file;
}

// A VRT gathers bands of other files; it may do no more. Refused before GDAL opens it:
// a source that is not a file (a connection string, a virtual file system, a document),
// a raw band laid over the bytes of an arbitrary file, a derived band's code. VRTs read
// by this one are checked the same way, to a depth where GDAL's own limit has ended.
void checkVirtualRaster(const std::string& path, int depth = 0) {
    constexpr int kDeepest = 16;
    if (depth > kDeepest || !isVirtualRaster(path)) return;
    requireBoundedFile(path, std::uint64_t{64} << 20);
    struct XmlFree {
        void operator()(CPLXMLNode* node) const { CPLDestroyXMLNode(node); }
    };
    const std::unique_ptr<CPLXMLNode, XmlFree> root(CPLParseXMLFile(path.c_str()));
    if (!root) return;  // GDAL's open says what is wrong with it
    std::vector<const CPLXMLNode*> pending{root.get()};
    while (!pending.empty()) {
        const CPLXMLNode* node = pending.back();
        pending.pop_back();
        for (; node; node = node->psNext) {
            if (node->eType != CXT_Element) continue;
            const std::string_view element = node->pszValue;
            if (element == "VRTRasterBand" || element == "VRTRawRasterBand") {
                const char* subClass = CPLGetXMLValue(node, "subClass", "");
                if (element == "VRTRawRasterBand" || EQUAL(subClass, "VRTRawRasterBand"))
                    fail("Raster file " + quoted(path) +
                         " lays a raw band over the bytes of a file; Depthforge reads VRTs of other rasters' bands only");
            }
            if (element == "PixelFunctionCode" ||
                (element == "PixelFunctionLanguage" && !EQUAL(CPLGetXMLValue(node, nullptr, ""), "C")))
                fail("Raster file " + quoted(path) +
                     " holds code for a derived band; Depthforge runs no code that comes in a file");
            if (element == "SourceFilename" || element == "SourceDataset") {
                const bool relative = CPLTestBool(CPLGetXMLValue(node, "relativeToVRT", "0"));
                const std::string source =
                    vrtSourceFile(path, CPLGetXMLValue(node, nullptr, ""), relative);
                checkVirtualRaster(source, depth + 1);
            }
            if (node->psChild) pending.push_back(node->psChild);
        }
    }
}

// What a FILE must be before GDAL is given its name: a file (not a connection string, a
// document or a device), and a VRT only of other files' bands.
void checkFileForGdal(const std::string& path) {
    requireFileName(path);
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!ec && status.type() != std::filesystem::file_type::regular &&
        status.type() != std::filesystem::file_type::fifo)
        requireBoundedFile(path, 0);
    checkVirtualRaster(path);
}

DatasetHandle openDataset(const std::string& name, const std::string& shownName, GdalMessages& messages) {
    // GMT writes its grids' axes as plain "x" and "y", which GDAL's NetCDF driver
    // otherwise takes for too vague to place the grid by: it would come without a
    // geotransform.
    CPLConfigOptionSetter gmtAxes("GDAL_NETCDF_IGNORE_XY_AXIS_NAME_CHECKS", "YES", true);
    DatasetHandle dataset(
        GDALOpenEx(name.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR, nullptr, nullptr, nullptr));
    if (!dataset) fail(messages.withDetail("Cannot open raster file " + quoted(shownName)));
    return dataset;
}

std::vector<SubdatasetEntry> subdatasetsOf(GDALDatasetH dataset) {
    std::vector<SubdatasetEntry> entries;
    CSLConstList metadata = GDALGetMetadata(dataset, "SUBDATASETS");
    for (int i = 1;; ++i) {
        const std::string key = "SUBDATASET_" + std::to_string(i);
        const char* name = CSLFetchNameValue(metadata, (key + "_NAME").c_str());
        if (!name) break;
        const char* description = CSLFetchNameValue(metadata, (key + "_DESC").c_str());
        SubdatasetEntry entry{name, "", description ? description : ""};
        // DRIVER:"file name":variable; the variable is what users know the grid by.
        const std::string_view full(entry.name);
        const std::size_t closingQuote = full.rfind('"');
        if (closingQuote != std::string_view::npos && full.find('"') < closingQuote) {
            std::string_view variable = full.substr(closingQuote + 1);
            while (!variable.empty() && (variable.front() == ':' || variable.front() == '/')) variable.remove_prefix(1);
            entry.variable = std::string(variable);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string listOf(const std::vector<SubdatasetEntry>& entries) {
    std::string text;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i) text += ", ";
        text += std::to_string(i + 1) + " " + (entries[i].variable.empty() ? entries[i].name : entries[i].variable);
    }
    return text;
}

const SubdatasetEntry* chosenSubdataset(const std::vector<SubdatasetEntry>& entries, const std::string& choice) {
    for (const SubdatasetEntry& e : entries)
        if (e.name == choice || (!e.variable.empty() && e.variable == choice)) return &e;
    if (!choice.empty() && choice.find_first_not_of("0123456789") == std::string::npos && choice.size() < 6) {
        const std::size_t number = std::stoul(choice);
        if (number >= 1 && number <= entries.size()) return &entries[number - 1];
    }
    return nullptr;
}

// Map positions of the file's geotransform, north-up; the flips the cells need.
struct Placement {
    GridFileHeader header;
    bool flipRows = false;
    bool flipColumns = false;
};

Placement placementOf(GDALDatasetH dataset, int ncols, int nrows, const std::string& path) {
    Placement p;
    p.header.ncols = ncols;
    p.header.nrows = nrows;
    std::array<double, 6> gt{};
    if (GDALGetGeoTransform(dataset, gt.data()) != CE_None) {
        p.header.georeferenced = false;
        return p;
    }
    // Terms moving the far corner by less than a thousandth of a cell are rounding noise
    // of the programs that wrote them; more is a rotation we cannot show.
    const bool rotated = std::fabs(gt[2] * nrows) > 1e-3 * std::fabs(gt[1]) ||
                         std::fabs(gt[4] * ncols) > 1e-3 * std::fabs(gt[5]);
    if (rotated)
        fail("Raster file " + quoted(path) +
             " is rotated or sheared: its cells are not aligned with east and north. Depthforge edits north-up "
             "grids; warp the file north-up first (gdalwarp)");
    // Steps that are subnormal (1e-320) or corners beyond a double would make grids that no
    // format writes back and positions of infinity: refused as a step of zero is.
    const double farX = gt[0] + ncols * gt[1], farY = gt[3] + nrows * gt[5];
    if (!std::isnormal(gt[1]) || !std::isnormal(gt[5]) || !std::isfinite(gt[0]) || !std::isfinite(gt[3]) ||
        !std::isfinite(farX) || !std::isfinite(farY) || !std::isnormal(static_cast<float>(std::fabs(gt[1]))) ||
        !std::isnormal(static_cast<float>(std::fabs(gt[5]))))
        fail("Raster file " + quoted(path) +
             " has a cell size of zero, too small or not a number, or a corner beyond any position, in its "
             "geotransform");
    p.header.dx = std::fabs(gt[1]);
    p.header.dy = std::fabs(gt[5]);
    p.flipColumns = gt[1] < 0.0;
    p.flipRows = gt[5] > 0.0;  // the file's first row is its southern one
    p.header.easting = p.flipColumns ? gt[0] + ncols * gt[1] : gt[0];
    p.header.northing = p.flipRows ? gt[3] : gt[3] + nrows * gt[5];
    return p;
}

// How the band's stored values become depths.
struct ValueRule {
    bool hasNoData = false;
    double noData = 0.0;
    double scale = 1.0;
    double offset = 0.0;
    bool negate = true;
    double maxDepth = std::numeric_limits<double>::infinity();
    double maxHeight = std::numeric_limits<double>::infinity();
};

// Where a cell's value lives: a float of its own, or the base value of an editable cell.
inline float& valueOf(float& cell) { return cell; }
inline float& valueOf(EditCell& cell) { return cell.base; }

// The stored values of a strip as depths in the cells, in one pass: no data, unpacking
// (values of other types than float32, or packed, in double and rounded once), the sign,
// the import limits. True when a cell holds a value other than 0.
template <class Stored, class Cell>
bool convertRows(const Stored* raw, Cell* cells, std::size_t count, const ValueRule& rule) {
    const bool hasNoData = rule.hasNoData && !std::isnan(rule.noData);
    const auto noData = static_cast<Stored>(rule.noData);
    const bool packed = rule.scale != 1.0 || rule.offset != 0.0;
    bool anyValue = false;
    for (std::size_t i = 0; i < count; ++i) {
        const Stored v = raw[i];
        float depth;
        if (hasNoData && v == noData) {
            depth = kNaN;
        } else {
            // 0 - v rather than -v: a zero stays +0 and is never written as "-0".
            const double value = packed ? static_cast<double>(v) * rule.scale + rule.offset : static_cast<double>(v);
            const double signedValue = rule.negate ? 0.0 - value : value;
            depth = signedValue > rule.maxDepth || signedValue < -rule.maxHeight ? kNaN
                                                                                 : static_cast<float>(signedValue);
        }
        valueOf(cells[i]) = depth;
        anyValue |= depth != 0.0f && depth == depth;
    }
    return anyValue;
}

template <class Cell>
void flip(Matrix<Cell>& m, bool rows, bool columns) {
    const int nrows = m.rows();
    if (rows)
        for (int r = 0; r < nrows / 2; ++r) {
            const auto top = m.row(r), bottom = m.row(nrows - 1 - r);
            std::swap_ranges(top.begin(), top.end(), bottom.begin());
        }
    if (columns)
        for (int r = 0; r < nrows; ++r) {
            const auto cells = m.row(r);
            std::reverse(cells.begin(), cells.end());
        }
}

// A NetCDF grid whose axes are CF longitude and latitude (their units degrees east and
// north, in any of CF's spellings) but that names no grid mapping: GDAL gives it no
// system, yet its positions are degrees. It is taken as WGS 84, as CF's own examples and
// the field take such files, so that it is known to be in degrees without the option.
bool hasCfLongitudeLatitudeAxes(GDALDatasetH dataset) {
    auto isUnit = [](std::string_view value, std::string_view direction) {
        for (const char* stem : {"degrees_", "degree_", "degrees", "degree"}) {
            const std::string_view s = stem;
            if (value.substr(0, s.size()) != s) continue;
            const std::string_view rest = value.substr(s.size());
            if (rest == direction || (rest.size() == 1 && rest[0] == std::toupper(direction[0]))) return true;
        }
        return false;
    };
    bool longitude = false, latitude = false;
    for (char** item = GDALGetMetadata(dataset, nullptr); item && *item; ++item) {
        const std::string_view entry = *item;
        const std::size_t equals = entry.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = entry.substr(0, equals), value = entry.substr(equals + 1);
        constexpr std::string_view kUnits = "#units";
        if (key.size() <= kUnits.size() || key.substr(key.size() - kUnits.size()) != kUnits) continue;
        longitude = longitude || isUnit(value, "east");
        latitude = latitude || isUnit(value, "north");
    }
    return longitude && latitude;
}

CoordinateSystem wgs84Degrees() {
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    CoordinateSystem crs;
    if (OSRImportFromEPSG(srs, 4326) == OGRERR_NONE) crs = detail::coordinateSystemOf(srs);
    OSRRelease(srs);
    return crs;
}

}  // namespace

std::vector<SubdatasetEntry> listSubdatasets(const std::string& path) {
    checkFileForGdal(path);
    GdalMessages messages;
    const DatasetHandle dataset = openDataset(path, path, messages);
    return subdatasetsOf(dataset.get());
}

namespace {

// The cells of each source of a patch's source map, where the file carries one (a band
// described kPatchSourceBand, whole numbers from 0): read a row at a time.
void countPatchSources(GDALDatasetH ds, RasterFileContents& out) {
    for (int b = 1; b <= GDALGetRasterCount(ds); ++b) {
        GDALRasterBandH band = GDALGetRasterBand(ds, b);
        const char* description = GDALGetDescription(band);
        if (!description || std::string(description) != kPatchSourceBand) continue;
        const int columns = GDALGetRasterBandXSize(band), rows = GDALGetRasterBandYSize(band);
        int hasNoData = 0;
        const double noData = GDALGetRasterNoDataValue(band, &hasNoData);
        std::vector<double> row(static_cast<std::size_t>(columns));
        std::vector<std::int64_t> cells;
        for (int r = 0; r < rows; ++r) {
            if (GDALRasterIO(band, GF_Read, 0, r, columns, 1, row.data(), columns, 1, GDT_Float64, 0, 0) != CE_None)
                return;
            for (const double v : row) {
                if ((hasNoData && v == noData) || !(v >= 0) || v > 65535 || v != std::floor(v)) continue;
                const auto k = static_cast<std::size_t>(v);
                if (k >= cells.size()) cells.resize(k + 1, 0);
                ++cells[k];
            }
        }
        out.patchSourceCells = std::move(cells);
        if (const char* names = GDALGetMetadataItem(band, kPatchSourceNames, nullptr)) out.patchSourceNames = names;
        return;
    }
}

template <class Cell>
RasterFileContents readInto(const std::string& name, const std::string& path, const RasterReadOptions& options,
                            Matrix<Cell>& grid, std::int64_t maxCells = -1,
                            const std::function<void(int, int)>& sized = {}) {
    GdalMessages messages;
    DatasetHandle dataset = openDataset(name, path, messages);
    RasterFileContents out;

    // A file of several grids (NetCDF variables, HDF5 arrays): the one asked for.
    const std::vector<SubdatasetEntry> subdatasets = subdatasetsOf(dataset.get());
    if (!options.subdataset.empty() || (GDALGetRasterCount(dataset.get()) == 0 && !subdatasets.empty())) {
        if (subdatasets.empty())
            fail("Raster file " + quoted(path) + " holds one grid only; there is no " + quoted(options.subdataset) +
                 " to choose");
        const SubdatasetEntry* chosen = nullptr;
        if (options.subdataset.empty()) {
            if (subdatasets.size() > 1)
                fail("Raster file " + quoted(path) + " holds " + std::to_string(subdatasets.size()) +
                     " grids; choose one by its name or number: " + listOf(subdatasets));
            chosen = &subdatasets.front();
        } else {
            chosen = chosenSubdataset(subdatasets, options.subdataset);
            if (!chosen)
                fail("Raster file " + quoted(path) + " holds no grid " + quoted(options.subdataset) +
                     "; its grids are: " + listOf(subdatasets));
        }
        // The name comes from the file: it must name a grid of this file and nothing else.
        if (chosen->name.find(path) == std::string::npos || EQUALN(chosen->name.c_str(), "MEM:", 4))
            fail("Raster file " + quoted(path) + " names a grid outside itself: " + shownText(chosen->name, 80));
        out.subdataset = chosen->name;
        dataset = openDataset(chosen->name, path, messages);
    }

    GDALDatasetH ds = dataset.get();
    out.bandCount = GDALGetRasterCount(ds);
    if (out.bandCount == 0) fail("Raster file " + quoted(path) + " holds no raster band");
    if (options.band < 1 || options.band > out.bandCount)
        fail("Raster file " + quoted(path) + " has " + std::to_string(out.bandCount) +
             (out.bandCount == 1 ? " band" : " bands") + "; there is no band " + std::to_string(options.band));
    out.band = options.band;
    GDALRasterBandH band = GDALGetRasterBand(ds, options.band);
    const GDALDataType type = GDALGetRasterDataType(band);
    out.dataType = GDALGetDataTypeName(type);
    if (GDALDataTypeIsComplex(type))
        fail("Raster file " + quoted(path) + " holds complex values (" + out.dataType + "), not depths or heights");
    if (GDALDriverH driver = GDALGetDatasetDriver(ds)) {
        out.format = GDALGetDriverShortName(driver);
        out.formatName = GDALGetDriverLongName(driver);
    }

    const int ncols = GDALGetRasterXSize(ds);
    const int nrows = GDALGetRasterYSize(ds);
    if (maxCells >= 0 && static_cast<std::int64_t>(ncols) * nrows > maxCells)
        fail("Raster file " + quoted(path) + " is larger than this reader takes");
    const Placement placement = placementOf(ds, ncols, nrows, path);
    if (sized) sized(nrows, ncols);
    out.header = placement.header;
    out.header.crs = detail::coordinateSystemOf(GDALGetSpatialRef(ds));
    if (!out.header.crs.known() && out.format == "netCDF" && hasCfLongitudeLatitudeAxes(ds))
        out.header.crs = wgs84Degrees();

    ValueRule rule;
    int hasNoData = 0;
    rule.noData = GDALGetRasterNoDataValue(band, &hasNoData);
    rule.hasNoData = hasNoData != 0;
    if (rule.hasNoData) out.noDataValue = rule.noData;
    int hasScale = 0, hasOffset = 0;
    const double scale = GDALGetRasterScale(band, &hasScale);
    const double offset = GDALGetRasterOffset(band, &hasOffset);
    if (hasScale) rule.scale = scale;
    if (hasOffset) rule.offset = offset;
    rule.negate = !options.fileHoldsDepths;
    rule.maxDepth = options.maxDepth;
    rule.maxHeight = options.maxHeight;
    const bool packed = rule.scale != 1.0 || rule.offset != 0.0;
    const bool direct = type == GDT_Float32 && !packed;
    // A mask of the file's own (an alpha band, an internal mask) beyond its no-data value.
    const int maskFlags = GDALGetMaskFlags(band);
    const bool ownMask = (maskFlags & (GMF_ALL_VALID | GMF_NODATA)) == 0;

    // Strips of whole blocks, a million cells or so: GDAL decodes into a buffer that stays
    // in the cache, and one pass turns it into the grid's cells.
    int blockX = 0, blockY = 0;
    GDALGetBlockSize(band, &blockX, &blockY);
    // A block GDAL decodes whole, every band of it where the bands are interleaved by
    // pixel. A damaged header (a sample count of thousands) declares blocks of gigabytes
    // for a grid of kilobytes, which GDAL would take and clear before failing.
    {
        const char* interleave = GDALGetMetadataItem(ds, "INTERLEAVE", "IMAGE_STRUCTURE");
        const bool byPixel = interleave && EQUAL(interleave, "PIXEL");
        const double typeBytes = GDALGetDataTypeSizeBytes(type);
        const double blockBytes =
            static_cast<double>(blockX) * blockY * typeBytes * (byPixel ? static_cast<double>(out.bandCount) : 1.0);
        const double gridBytes = static_cast<double>(ncols) * nrows * typeBytes;
        constexpr double kGigabyte = 1 << 30;
        if (blockBytes > kGigabyte && blockBytes > 16 * gridBytes)
            fail("Raster file " + quoted(path) + " declares blocks of " + std::to_string(std::llround(blockBytes / kGigabyte)) +
                 " GB for a grid of " + std::to_string(nrows) + " rows and " + std::to_string(ncols) +
                 " columns: its header is damaged");
    }
    Matrix<Cell> cells(nrows, ncols);
    blockY = std::max(1, blockY);
    const int cellsPerStrip = 1 << 20;
    const int stripRows = std::min(std::max(blockY, cellsPerStrip / std::max(1, ncols) / blockY * blockY), nrows);
    const std::size_t stripCells = static_cast<std::size_t>(stripRows) * static_cast<std::size_t>(ncols);
    std::vector<float> stored(direct ? stripCells : 0);
    std::vector<double> unpacked(direct ? 0 : stripCells);
    std::vector<std::uint8_t> mask(ownMask ? stripCells : 0);
    for (int r0 = 0; r0 < nrows; r0 += stripRows) {
        const int rows = std::min(stripRows, nrows - r0);
        const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(ncols);
        Cell* first = cells.data() + static_cast<std::size_t>(r0) * static_cast<std::size_t>(ncols);
        CPLErr result = CE_None;
        bool anyValue = false;
        if (direct) {
            result = GDALRasterIO(band, GF_Read, 0, r0, ncols, rows, stored.data(), ncols, rows, GDT_Float32, 0, 0);
            if (result == CE_None) anyValue = convertRows(stored.data(), first, count, rule);
        } else {
            result = GDALRasterIO(band, GF_Read, 0, r0, ncols, rows, unpacked.data(), ncols, rows, GDT_Float64, 0, 0);
            if (result == CE_None) anyValue = convertRows(unpacked.data(), first, count, rule);
        }
        if (result == CE_None && ownMask) {
            result = GDALRasterIO(GDALGetMaskBand(band), GF_Read, 0, r0, ncols, rows, mask.data(), ncols, rows, GDT_Byte,
                                  0, 0);
            anyValue = false;
            for (std::size_t i = 0; result == CE_None && i < count; ++i) {
                if (mask[i] == 0) valueOf(first[i]) = kNaN;
                const float v = valueOf(first[i]);
                anyValue |= v != 0.0f && v == v;
            }
        }
        out.anyValue |= anyValue;
        if (result != CE_None)
            fail(messages.withDetail("Cannot read the values of raster file " + quoted(path) + " (row " +
                                     std::to_string(r0 + 1) + ")"));
        // Strips end on block edges, so no block is read twice: GDAL's cached copies of
        // this strip's blocks would only double the memory the grid takes.
        GDALFlushRasterCache(band);
    }
    flip(cells, placement.flipRows, placement.flipColumns);
    grid = std::move(cells);
    countPatchSources(ds, out);
    return out;
}

}  // namespace

RasterFileContents readRasterFile(const std::string& path, const RasterReadOptions& options) {
    checkFileForGdal(path);
    FloatMatrix depths;
    RasterFileContents out = readInto(path, path, options, depths);
    out.depths = std::move(depths);
    return out;
}

RasterFileContents readRasterFile(const std::string& path, const RasterReadOptions& options, EditCellMatrix& cells) {
    checkFileForGdal(path);
    if (detail::readsInReaderProcess()) return detail::readInReaderProcess(path, options, cells);
    return readInto(path, path, options, cells);
}

namespace detail {

RasterFileContents readRasterFileHere(const std::string& path, const RasterReadOptions& options,
                                      const std::function<void(int, int)>& sized) {
    checkFileForGdal(path);
    FloatMatrix depths;
    RasterFileContents out = readInto(path, path, options, depths, -1, sized);
    out.depths = std::move(depths);
    return out;
}

RasterFileContents readRasterDataset(const std::string& gdalName, const RasterReadOptions& options,
                                     std::int64_t maxCells) {
    FloatMatrix depths;
    RasterFileContents out = readInto(gdalName, gdalName, options, depths, maxCells);
    out.depths = std::move(depths);
    return out;
}

}  // namespace detail

namespace {

// A text the core's reader recognises from its first bytes: an ESRI header ("ncols") or
// a first line that starts with a number. Settled without starting GDAL, whose start
// (every driver registered) and probe would cost a text load more than a tenth.
bool looksLikeOurText(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    char head[64];
    const std::size_t n = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    std::size_t i = 0;
    // A UTF-8 byte-order mark, then blanks and line breaks.
    if (n >= 3 && static_cast<unsigned char>(head[0]) == 0xEF && static_cast<unsigned char>(head[1]) == 0xBB &&
        static_cast<unsigned char>(head[2]) == 0xBF)
        i = 3;
    while (i < n && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) ++i;
    if (i >= n) return false;
    const char c = head[i];
    if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') return true;
    static constexpr std::string_view kNcols = "ncols";
    if (n - i < kNcols.size()) return false;
    for (std::size_t k = 0; k < kNcols.size(); ++k)
        if ((head[i + k] | 0x20) != kNcols[k]) return false;
    return true;
}

}  // namespace

RasterReader rasterReaderFor(const std::string& path) {
    requireFileName(path);
    if (looksLikeOurText(path)) return RasterReader::text;
    GdalMessages messages;
    GDALDriverH driver = GDALIdentifyDriverEx(path.c_str(), GDAL_OF_RASTER, nullptr, nullptr);
    if (!driver) return RasterReader::text;
    const std::string_view name = GDALGetDriverShortName(driver);
    // The text grids our own reader takes, several times faster than GDAL's.
    if (name == "AAIGrid" || name == "XYZ") return RasterReader::text;
    return RasterReader::gdal;
}

}  // namespace geo
