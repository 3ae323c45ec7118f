/*
 * Traces depth contours over a grid of float samples with GDAL's contour generator, either back to
 * the caller as point lists or into a vector file. Both ways wrap the samples as an in-memory GDAL
 * raster without copying them again, turn the levels into the generator's option list and let it
 * fill a layer whose first two fields are "id" and "depth". The file way builds its output in a
 * scratch folder and puts it at the target path only after the data set has closed without errors,
 * so a cancel or a failure while tracing leaves the target untouched. The sample buffer has to
 * outlive the raster that points into it.
 */
#include "contours.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <string_view>

#include <fmt/format.h>

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal_alg.h>
#include <ogr_api.h>

#include "gdalSupport.h"

namespace geo {

using detail::DatasetHandle;
using detail::GdalMessages;
using detail::quoted;

namespace {

// Ends the file-writing path with a RasterFileError; traceContours throws plain Error instead.
[[noreturn]] void fail(const std::string& message) { throw RasterFileError(message); }

// What cells without data hold for GDAL's contour generator: below any depth or height.
constexpr float kNoData = -3.0e38f;

// The values with NaN as kNoData, rows without gaps.
std::vector<float> withNoData(const float* values, int width, int height, std::ptrdiff_t stride) {
    // Both factors are widened before the product, so a large grid does not overflow int.
    std::vector<float> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int r = 0; r < height; ++r) {
        const float* in = values + r * stride;
        float* o = out.data() + static_cast<std::size_t>(r) * width;
        // Only NaN differs from itself, so this comparison picks out the cells without data.
        for (int c = 0; c < width; ++c) o[c] = in[c] == in[c] ? in[c] : kNoData;
    }
    return out;
}

// A number as GDAL's option lists take it: a decimal point, every digit a double keeps.
std::string optionNumber(double v) { return fmt::format("{}", v); }

// The levels as options of GDAL's contour generator; `fields` names the attributes.
std::vector<std::string> contourOptions(const ContourLevels& levels, bool fields) {
    // Explicit levels win over the interval: {2.5, 10.5} gives "FIXED_LEVELS=2.5,10.5". With no
    // list, an interval of 2.5 gives the multiples of 2.5 counted from 0.
    std::vector<std::string> options;
    if (!levels.levels.empty()) {
        std::string list = "FIXED_LEVELS=";
        for (std::size_t k = 0; k < levels.levels.size(); ++k)
            list += (k ? "," : "") + optionNumber(levels.levels[k]);
        options.push_back(list);
    } else {
        options.push_back("LEVEL_INTERVAL=" + optionNumber(levels.interval));
        options.push_back("LEVEL_BASE=0");
    }
    // The float is widened to double before it is printed, so the text gives the exact value the
    // cells hold; a rounded "-3e38" typed by hand would name a slightly different number.
    options.push_back("NODATA=" + optionNumber(kNoData));
    if (fields) {
        // These are field positions, not names: they rely on addContourFields creating "id" first
        // and "depth" second on a layer that has no fields yet. The readers below fetch the depth
        // by the same index 1.
        options.push_back("ID_FIELD=0");
        options.push_back("ELEV_FIELD=1");
    }
    return options;
}

// An option list that owns its texts.
struct OptionList {
    std::vector<std::string> texts;
    std::vector<const char*> pointers;
    // The pointers are taken after the texts have moved into the member, and texts must not change
    // afterwards, since a reallocation would leave them dangling.
    explicit OptionList(std::vector<std::string> options) : texts(std::move(options)) {
        for (const std::string& o : texts) pointers.push_back(o.c_str());
        // GDAL finds the end of an option list by its null entry.
        pointers.push_back(nullptr);
    }
    // A copy would hold pointers into the other object's strings, so copying is ruled out.
    OptionList(const OptionList&) = delete;
    OptionList& operator=(const OptionList&) = delete;
    char** get() { return const_cast<char**>(pointers.data()); }
};

// An in-memory raster over float samples (not copied), rows `stride` floats apart.
DatasetHandle memoryRaster(const float* values, int width, int height, std::ptrdiff_t stride) {
    GDALDriverH memory = GDALGetDriverByName("MEM");
    // Created with no bands, because the one band is added below over the caller's memory. On
    // failure the caller gets an empty handle and words the error itself.
    DatasetHandle raster(GDALCreate(memory, "", width, height, 0, GDT_Float32, nullptr));
    if (!raster) return raster;
    char pointer[64] = {};
    // CPLPrintPointer does not terminate its text; the zeroed buffer and the size less one keep a
    // null at the end.
    CPLPrintPointer(pointer, const_cast<float*>(values), sizeof pointer - 1);
    const std::string dataPointer = std::string("DATAPOINTER=") + pointer;
    // GDAL counts the offset in bytes, the stride counts floats: a stride of 5 becomes
    // LINEOFFSET=20.
    const std::string lineOffset = "LINEOFFSET=" + std::to_string(stride * static_cast<std::ptrdiff_t>(sizeof(float)));
    const char* const bandOptions[] = {dataPointer.c_str(), "PIXELOFFSET=4", lineOffset.c_str(), nullptr};
    if (GDALAddBand(raster.get(), GDT_Float32, const_cast<char**>(bandOptions)) != CE_None) {
        raster.reset();
        return raster;
    }
    // Cells without data hold kNoData (NaN makes the generator's level count fail): the
    // band says so, and the generator leaves them out and breaks the lines there.
    GDALSetRasterNoDataValue(GDALGetRasterBand(raster.get(), 1), kNoData);
    return raster;
}

// The lines' layer gets "id" and "depth".
bool addContourFields(OGRLayerH layer) {
    OGRFieldDefnH id = OGR_Fld_Create("id", OFTInteger);
    OGRFieldDefnH depth = OGR_Fld_Create("depth", OFTReal);
    const bool ok = OGR_L_CreateField(layer, id, TRUE) == OGRERR_NONE && OGR_L_CreateField(layer, depth, TRUE) == OGRERR_NONE;
    // The layer keeps its own copy of each definition, so both are freed here whether or not the
    // fields were created.
    OGR_Fld_Destroy(id);
    OGR_Fld_Destroy(depth);
    return ok;
}

// Carries a Progress through the void pointer of GDAL's C callback. The fraction done becomes
// thousandths, 0.25 being reported as 250 of 1000, and returning FALSE once the user has cancelled
// makes the generator stop with an error.
struct ProgressBridge {
    Progress* progress;
    static int CPL_STDCALL call(double done, const char*, void* self) {
        Progress& p = *static_cast<ProgressBridge*>(self)->progress;
        p.report(static_cast<std::int64_t>(done * 1000), 1000);
        return p.cancelled() ? FALSE : TRUE;
    }
};

}  // namespace

std::vector<ContourLine> traceContours(const float* values, int width, int height, std::ptrdiff_t stride,
                                       const ContourLevels& levels) {
    std::vector<ContourLine> lines;
    // Contours need at least two samples each way. This comes before the level check, so a grid
    // this small gives an empty result whatever the levels are.
    if (width < 2 || height < 2) return lines;
    checkContourLevels(levels);
    GdalMessages messages;
    // Declared before the raster so that it is destroyed after it. The copy has no gaps between
    // rows, which is why the raster's stride is the width and not the caller's stride.
    const std::vector<float> samples = withNoData(values, width, height, stride);
    DatasetHandle raster = memoryRaster(samples.data(), width, height, width);
    if (!raster) throw Error(messages.withDetail("The isobaths could not be traced"));
    // Sample positions as they are: column and row, the first sample's centre at 0.5.
    double identity[6] = {0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    GDALSetGeoTransform(raster.get(), identity);
    GDALDriverH memory = GDALGetDriverByName("Memory");
    DatasetHandle store(GDALCreate(memory, "", 0, 0, 0, GDT_Unknown, nullptr));
    OGRLayerH layer = store ? GDALDatasetCreateLayer(store.get(), "isobaths", nullptr, wkbLineString, nullptr) : nullptr;
    if (!layer || !addContourFields(layer)) throw Error(messages.withDetail("The isobaths could not be traced"));
    OptionList options(contourOptions(levels, true));
    if (GDALContourGenerateEx(GDALGetRasterBand(raster.get(), 1), layer, options.get(), nullptr, nullptr) != CE_None)
        throw Error(messages.withDetail("The isobaths could not be traced"));
    OGR_L_ResetReading(layer);
    for (OGRFeatureH f; (f = OGR_L_GetNextFeature(layer)) != nullptr;) {
        ContourLine line;
        line.depth = OGR_F_GetFieldAsDouble(f, 1);
        // The geometry still belongs to the feature, so the points are copied out before the
        // feature is destroyed.
        OGRGeometryH g = OGR_F_GetGeometryRef(f);
        const int n = g ? OGR_G_GetPointCount(g) : 0;
        line.points.resize(static_cast<std::size_t>(n) * 2);
        for (int i = 0; i < n; ++i) {
            // Points are stored flat as x, y, x, y: point 2 sits at indexes 4 and 5.
            line.points[2 * static_cast<std::size_t>(i)] = OGR_G_GetX(g, i);
            line.points[2 * static_cast<std::size_t>(i) + 1] = OGR_G_GetY(g, i);
        }
        OGR_F_Destroy(f);
        if (n >= 2) lines.push_back(std::move(line));
    }
    return lines;
}

ContourFileResult writeContourFile(const EditCellMatrix& grid, const GridFileHeader& where,
                                   const ContourLevels& levels, const std::string& path, const std::string& format,
                                   Progress& progress) {
    checkContourLevels(levels);
    ProgressScope scope(progress);
    const int rows = grid.rows(), cols = grid.cols();
    // The current values (base + edits); NaN stays no data, which breaks the lines.
    std::vector<float> values(grid.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // A NaN in either the base or the edit makes the sum NaN, and so a cell without data.
        const float v = grid.data()[i].base + grid.data()[i].diff;
        values[i] = v == v ? v : kNoData;
    }

    GdalMessages messages;
    GDALDriverH driver = GDALGetDriverByName(format.c_str());
    if (!driver) fail("Cannot write " + quoted(path) + ": GDAL has no " + format + " driver");
    DatasetHandle raster = memoryRaster(values.data(), cols, rows, cols);
    if (!raster) fail(messages.withDetail("Cannot write " + quoted(path)));
    // GDAL places a raster by its top left corner with rows running south, while the header gives
    // the southern edge. With northing 1000, dy 10 and 3 rows the top is 1030 and each row steps
    // down by 10.
    double gt[6] = {where.easting, where.dx, 0.0, where.northing + rows * where.dy, 0.0, -where.dy};
    GDALSetGeoTransform(raster.get(), gt);

    namespace fs = std::filesystem;
    const fs::path target(path);
    const std::string fileName = target.filename().string();
    // A path ending in a separator has an empty file name.
    if (fileName.empty()) fail("Cannot write " + quoted(path) + ": the name has no file name");
    // GeoPackage writes through SQLite, which needs a real file.
    const detail::ScratchFolder scratch(format != "GPKG");
    const bool dxf = format == "DXF";
    ContourFileResult result;
    {
        DatasetHandle out(GDALCreate(driver, scratch.file(fileName).c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        if (!out) fail(messages.withDetail("Cannot write " + quoted(path)));
        const detail::SpatialReferenceHandle srs =
            where.crs.known() ? detail::spatialReferenceOf(where.crs) : detail::SpatialReferenceHandle();
        const std::string layerName = fs::path(fileName).stem().string();
        // DXF holds no attributes of ours: the lines go through memory, then across with
        // the depth as layer name and height.
        DatasetHandle store;
        OGRLayerH outLayer = GDALDatasetCreateLayer(out.get(), layerName.c_str(),
                                                    static_cast<OGRSpatialReferenceH>(srs.get()),
                                                    dxf ? wkbLineString25D : wkbLineString, nullptr);
        OGRLayerH traceLayer = outLayer;
        if (dxf) {
            store.reset(GDALCreate(GDALGetDriverByName("Memory"), "", 0, 0, 0, GDT_Unknown, nullptr));
            traceLayer = store ? GDALDatasetCreateLayer(store.get(), "isobaths", nullptr, wkbLineString, nullptr)
                               : nullptr;
        }
        if (!outLayer || !traceLayer || !addContourFields(traceLayer))
            fail(messages.withDetail("Cannot write " + quoted(path)));
        OptionList options(contourOptions(levels, true));
        ProgressBridge bridge{&progress};
        // One transaction: GeoPackage otherwise commits every line on its own.
        const bool transaction = !dxf && GDALDatasetStartTransaction(out.get(), FALSE) == OGRERR_NONE;
        const CPLErr traced = GDALContourGenerateEx(GDALGetRasterBand(raster.get(), 1), traceLayer, options.get(),
                                                    ProgressBridge::call, &bridge);
        // Asked before the generator's result, because a cancel also comes back as an error and
        // would otherwise be reported as a failed write.
        if (progress.cancelled()) fail("Cancelled: nothing was written to " + quoted(path));
        if (traced != CE_None) fail(messages.withDetail("Cannot write " + quoted(path)));
        if (transaction && GDALDatasetCommitTransaction(out.get()) != OGRERR_NONE)
            fail(messages.withDetail("Cannot write " + quoted(path)));
        // Collects each depth once in ascending order, however many lines share it.
        std::set<double> depths;
        OGR_L_ResetReading(traceLayer);
        // The index is -1 where the layer has no such field, and the name is then left out below.
        const int layerField = dxf ? OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(outLayer), "Layer") : -1;
        for (OGRFeatureH f; (f = OGR_L_GetNextFeature(traceLayer)) != nullptr;) {
            const double depth = OGR_F_GetFieldAsDouble(f, 1);
            depths.insert(depth);
            // Every traced feature counts. With no lines at all the file is still written, with a
            // count of 0 and no depths.
            ++result.lines;
            if (dxf) {
                OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(outLayer));
                OGRGeometryH line = OGR_G_Clone(OGR_F_GetGeometryRef(f));
                OGR_G_Set3D(line, TRUE);
                for (int i = 0, n = OGR_G_GetPointCount(line); i < n; ++i)
                    OGR_G_SetPoint(line, i, OGR_G_GetX(line, i), OGR_G_GetY(line, i), -depth);
                // The copy takes ownership of the line here, so destroying the copy frees both.
                OGR_F_SetGeometryDirectly(copy, line);
                if (layerField >= 0) OGR_F_SetFieldString(copy, layerField, ("depth " + optionNumber(depth)).c_str());
                const OGRErr written = OGR_L_CreateFeature(outLayer, copy);
                OGR_F_Destroy(copy);
                if (written != OGRERR_NONE) {
                    // The feature is a raw handle that nothing frees when fail throws.
                    OGR_F_Destroy(f);
                    fail(messages.withDetail("Cannot write " + quoted(path)));
                }
            }
            OGR_F_Destroy(f);
        }
        result.depths.assign(depths.begin(), depths.end());
        // Must come before the scratch files are moved, since they are incomplete until then. The
        // reset returns no status, so an error while closing is seen only through the collected
        // messages. outLayer is invalid from here on.
        out.reset();  // closing writes the rest
        if (messages.failed()) fail(messages.withDetail("Cannot write " + quoted(path)));
    }
    // Files beside the main one (.shx, .dbf, .prj) first, the main file last.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    for (const std::string& name : scratch.files())
        if (name != fileName) detail::putInPlace(scratch.file(name), (folder / name).string());
    detail::putInPlace(scratch.file(fileName), path);
    return result;
}

}  // namespace geo
