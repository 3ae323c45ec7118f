/*
 * Brings a survey's values onto another grid's cells with GDAL's warper, working on the callers'
 * arrays in place. The survey is wrapped as a dataset in memory, its outline is transformed into
 * the grid's columns and rows to find a box of cells, and the warp writes only that box, straight
 * into the vector that is returned. The outline and the warp each need a transformer of their own,
 * because the box counts cells from its own corner. A failed transformer or warp ends in a
 * RasterFileError with GDAL's messages.
 */
#include "gridResampling.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal_alg.h>
#include <gdalwarper.h>

#include "coordinateSystems.h"
#include "gdalSupport.h"
#include "parallel.h"

namespace geo {

namespace {

using detail::DatasetHandle;
using detail::GdalMessages;

[[noreturn]] void fail(const std::string& message) { throw RasterFileError(message); }

GDALResampleAlg algorithmOf(PatchResampling method) {
    switch (method) {
        case PatchResampling::nearest: return GRA_NearestNeighbour;
        case PatchResampling::bilinear: return GRA_Bilinear;
        case PatchResampling::cubic: return GRA_Cubic;
        case PatchResampling::average: return GRA_Average;
    }
    // Reached only by a value that is none of the enumerators.
    return GRA_Bilinear;
}

// A float band over memory we own, placed as header says (without a band: a frame for
// the transformer only).
DatasetHandle memoryGrid(float* values, int columns, int rows, const double geoTransform[6],
                         const CoordinateSystem& crs, GdalMessages& messages) {
    GDALDriverH memory = GDALGetDriverByName("MEM");
    DatasetHandle grid(GDALCreate(memory, "", columns, rows, 0, GDT_Float32, nullptr));
    if (!grid) fail(messages.withDetail("The warper could not make a grid in memory"));
    if (values) {
        char pointer[64] = {};
        // CPLPrintPointer does not end its text with a zero: the cleared buffer and the byte held
        // back from the size do.
        CPLPrintPointer(pointer, values, sizeof pointer - 1);
        const std::string dataPointer = std::string("DATAPOINTER=") + pointer;
        const char* const bandOptions[] = {dataPointer.c_str(), nullptr};
        // The MEM driver works directly on this memory and does not free it. The array must hold
        // columns x rows floats without gaps, row by row, and must stay in place until the dataset
        // is closed.
        if (GDALAddBand(grid.get(), GDT_Float32, const_cast<char**>(bandOptions)) != CE_None)
            fail(messages.withDetail("The warper could not make a grid in memory"));
        GDALSetRasterNoDataValue(GDALGetRasterBand(grid.get(), 1), std::numeric_limits<double>::quiet_NaN());
    }
    GDALSetGeoTransform(grid.get(), const_cast<double*>(geoTransform));
    if (crs.known()) {
        const detail::SpatialReferenceHandle srs = detail::spatialReferenceOf(crs);
        if (!srs) fail(messages.withDetail("The coordinate system of a grid to resample is unreadable"));
        GDALSetSpatialRef(grid.get(), srs.get());
    }
    return grid;
}

// GDAL hands out the transformer as an untyped pointer, so the handle needs this deleter to free
// it on every way out, exceptions included.
struct TransformerCloser {
    void operator()(void* t) const {
        if (t) GDALDestroyGenImgProjTransformer(t);
    }
};
using Transformer = std::unique_ptr<void, TransformerCloser>;

// Maps pixel positions of one dataset to those of the other through both geotransforms and, where
// set, both coordinate systems. With null options GDAL takes all of these from the datasets, so
// they must be set before this call.
Transformer transformerBetween(GDALDatasetH from, GDALDatasetH onto, GdalMessages& messages) {
    Transformer t(GDALCreateGenImgProjTransformer2(from, onto, nullptr));
    if (!t) fail(messages.withDetail("The survey's coordinate system cannot be transformed into the grid's"));
    return t;
}

}  // namespace

SurveyValues resampleOntoGrid(const FloatMatrix& values, const GridFileHeader& from, const GridFileHeader& onto,
                              PatchResampling method) {
    if (!from.georeferenced) throw Refusal("A survey without a place (no georeference) cannot be patched in");
    if (!onto.georeferenced) throw Refusal("The grid has no place (no georeference): a survey cannot be patched into it");
    SurveyValues result;
    if (values.rows() == 0 || values.cols() == 0 || onto.nrows == 0 || onto.ncols == 0) return result;
    detail::startGdal();
    GdalMessages messages;
    // The survey's own system wins; a survey without one is taken to be in the grid's. A
    // grid without one cannot say where a survey in a known system lies.
    if (from.crs.known() && !onto.crs.known())
        throw Refusal("The grid has no coordinate system, so a survey in its own (" +
                      coordinateSystemName(from.crs) + ") cannot be placed on it: give the grid its .prj");
    // After the refusal above, either both systems are known or neither is. With neither,
    // positions are related by the geotransforms alone.
    const CoordinateSystem fromCrs = from.crs.known() ? from.crs : onto.crs;
    const CoordinateSystem& ontoCrs = onto.crs;

    // GDAL places a raster by its top left corner and steps south, while the header holds the
    // southern edge. With northing 1000 and 50 rows of 2, the top is 1100 and the row step -2.
    // This needs from.nrows to be the row count of values, or the survey would shift north or
    // south.
    const double fromTransform[6] = {from.easting, from.dx, 0.0, from.northing + from.nrows * from.dy, 0.0, -from.dy};
    const double ontoTop = onto.northing + onto.nrows * onto.dy;
    const double ontoTransform[6] = {onto.easting, onto.dx, 0.0, ontoTop, 0.0, -onto.dy};
    // The warper reads the values and never writes them.
    DatasetHandle source =
        memoryGrid(const_cast<float*>(values.data()), values.cols(), values.rows(), fromTransform, fromCrs, messages);
    DatasetHandle frame = memoryGrid(nullptr, onto.ncols, onto.nrows, ontoTransform, ontoCrs, messages);

    // Where the survey's outline falls on the grid's cells: points along its edges, so that
    // a survey turned or bent by another projection is covered whole.
    int firstColumn = std::numeric_limits<int>::max(), lastColumn = std::numeric_limits<int>::min();
    // The bounds start inverted, so the first usable point sets all four.
    int firstRow = std::numeric_limits<int>::max(), lastRow = std::numeric_limits<int>::min();
    {
        const Transformer outline = transformerBetween(source.get(), frame.get(), messages);
        constexpr int kPerEdge = 64;
        std::vector<double> x, y, z;
        for (int k = 0; k <= kPerEdge; ++k) {
            // Pixel positions count from the outer corner: 0 is the western or northern edge and
            // the full count the opposite one. With 640 columns, k = 32 gives 320, the middle.
            // Corners come up twice, which does not change the bounds.
            const double across = values.cols() * static_cast<double>(k) / kPerEdge;
            const double down = values.rows() * static_cast<double>(k) / kPerEdge;
            for (const auto& [px, py] : {std::pair{across, 0.0}, std::pair{across, double(values.rows())},
                                         std::pair{0.0, down}, std::pair{double(values.cols()), down}}) {
                x.push_back(px);
                y.push_back(py);
                z.push_back(0.0);
            }
        }
        std::vector<int> ok(x.size(), 0);
        // Converts in place from source to destination (FALSE), so x and y hold columns and rows
        // of the whole grid afterwards. The flags in ok tell which points succeeded, and the loop
        // below goes by them.
        GDALGenImgProjTransform(outline.get(), FALSE, static_cast<int>(x.size()), x.data(), y.data(), z.data(),
                                ok.data());
        bool any = false;
        for (std::size_t k = 0; k < x.size(); ++k) {
            if (!ok[k] || !std::isfinite(x[k]) || !std::isfinite(y[k])) continue;
            any = true;
            // Clamped while still a double, because casting a value beyond int's range is
            // undefined. A far point still ends up outside the grid.
            const double cx = std::clamp(x[k], -1.0, onto.ncols + 1.0), cy = std::clamp(y[k], -1.0, onto.nrows + 1.0);
            // Rounded outwards with a cell of margin: columns 10.3 to 20.7 give 9 to 22.
            firstColumn = std::min(firstColumn, static_cast<int>(std::floor(cx)) - 1);
            lastColumn = std::max(lastColumn, static_cast<int>(std::ceil(cx)) + 1);
            firstRow = std::min(firstRow, static_cast<int>(std::floor(cy)) - 1);
            lastRow = std::max(lastRow, static_cast<int>(std::ceil(cy)) + 1);
        }
        // No point could be transformed at all, which is an error; an outline that transforms but
        // misses the grid is not.
        if (!any) fail(messages.withDetail("The survey's outline cannot be placed in the grid's coordinate system"));
    }
    firstColumn = std::max(firstColumn, 0);
    firstRow = std::max(firstRow, 0);
    lastColumn = std::min(lastColumn, onto.ncols - 1);
    lastRow = std::min(lastRow, onto.nrows - 1);
    // Both ends are inclusive, so equal ends are one cell. A survey far east of a grid of 100
    // columns gives 100 to 99, which is empty.
    if (firstColumn > lastColumn || firstRow > lastRow) return result;

    const int columns = lastColumn - firstColumn + 1, rows = lastRow - firstRow + 1;
    // Widened before multiplying, so a large box does not overflow int.
    std::vector<float> out(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows),
                           std::numeric_limits<float>::quiet_NaN());
    // The corner moves by whole cells, so the box's cells coincide with the grid's. With a top of
    // 1100 and rows of 2, firstRow 5 puts the box's top at 1090.
    const double boxTransform[6] = {onto.easting + firstColumn * onto.dx, onto.dx, 0.0, ontoTop - firstRow * onto.dy,
                                    0.0, -onto.dy};
    DatasetHandle target = memoryGrid(out.data(), columns, rows, boxTransform, ontoCrs, messages);
    const Transformer transform = transformerBetween(source.get(), target.get(), messages);

    GDALWarpOptions* options = GDALCreateWarpOptions();
    options->hSrcDS = source.get();
    options->hDstDS = target.get();
    options->nBandCount = 1;
    // GDALDestroyWarpOptions releases these arrays with GDAL's own allocator, so they must come
    // from CPLMalloc.
    options->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    options->panSrcBands[0] = 1;
    options->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    options->panDstBands[0] = 1;
    options->eResampleAlg = algorithmOf(method);
    options->eWorkingDataType = GDT_Float32;
    options->padfSrcNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
    // Marks the survey's NaN cells as no data, to be left out of the resampling instead of
    // spreading into their neighbours.
    options->padfSrcNoDataReal[0] = std::numeric_limits<double>::quiet_NaN();
    options->padfDstNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
    options->padfDstNoDataReal[0] = std::numeric_limits<double>::quiet_NaN();
    options->pfnTransformer = GDALGenImgProjTransform;
    options->pTransformerArg = transform.get();
    // In bytes: a warp needing more is split into chunks.
    options->dfWarpMemoryLimit = 256.0 * 1024 * 1024;
    const std::string threads = "NUM_THREADS=" + std::to_string(threadsFor(out.size(), 1 << 20));
    // Each chunk starts from the destination's no-data value, so cells the survey does not reach
    // stay NaN.
    options->papszWarpOptions = CSLSetNameValue(options->papszWarpOptions, "INIT_DEST", "NO_DATA");
    options->papszWarpOptions = CSLAddString(options->papszWarpOptions, threads.c_str());
    GDALWarpOperationH operation = GDALCreateWarpOperation(options);
    // The operation holds its own copy of the options. A failure is only noted here, because
    // operation and options have no handle and must be released before fail throws.
    const CPLErr warped = operation ? GDALChunkAndWarpMulti(operation, 0, 0, columns, rows) : CE_Failure;
    if (operation) GDALDestroyWarpOperation(operation);
    options->pTransformerArg = nullptr;
    GDALDestroyWarpOptions(options);
    if (warped != CE_None) fail(messages.withDetail("GDAL's warper could not resample the survey onto the grid"));
    target.reset();  // the band's values are ours, complete once it is closed

    // Values are row by row within the box: the grid's cell (r, c) is at (r - firstRow) * columns
    // + c - firstColumn.
    result.cells = CellRange{firstColumn, lastColumn, firstRow, lastRow};
    result.values = std::move(out);
    return result;
}

}  // namespace geo
