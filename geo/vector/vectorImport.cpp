#include "vectorImport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "editableGrid.h"
#include "errors.h"
#include "filePaths.h"
#include "shapefileReader.h"
#include "rasterProbe.h"
#include "rasterisation.h"
#include "textReader.h"
#include "numberText.h"

namespace geo {

bool shapefileTableExists(const std::string& baseName) {
    // shapelib opens either spelling; older data sets often come in upper case.
    std::error_code ec;
    return std::filesystem::exists(toPath(baseName + ".dbf"), ec) || std::filesystem::exists(toPath(baseName + ".DBF"), ec);
}

ImportRaster rasteriseShapefile(const std::string& baseName, int fieldNumber, int targetLength, bool getZFromPoints,
                                Progress& progress, Messages& messages) {
    Rasterisation::checkTargetLength(targetLength);
    PointCloud cloud;
    {
        ContourList contours = ShapefileReader::readContours(baseName, fieldNumber, getZFromPoints, messages);
        bool anyVertex = false;
        for (std::size_t k = 0; k < contours.size(); ++k)
            for (const Point2& p : contours[k].points) {
                anyVertex = true;
                if (!std::isfinite(p.x) || !std::isfinite(p.y))
                    throw ImportError("A vertex of contour " + std::to_string(k + 1) + " of " + baseName +
                                      ".shp has a position that is not a finite number");
            }
        if (!anyVertex) throw ImportError("The shapefile " + baseName + ".shp holds no shapes with vertices");
        Rasterisation::checkGridSize(Rasterisation::contourExtents(contours), targetLength);

        progress.report(0, 0, kStepRationalisingShapes);
        Rasterisation::thinContours(contours, targetLength, progress);
        progress.report(0, 0, kStepMakingPointCloud);
        if (progress.cancelled()) return {};
        cloud = Rasterisation::pointCloudFromContours(contours);
    }
    progress.report(0, 0);
    if (progress.cancelled()) return {};
    return Rasterisation::gridFromPointCloud(std::move(cloud), targetLength, progress);
}

ImportRaster rasteriseXyzFile(const std::string& path, int targetLength, int ignoreRows, bool xyzOrder,
                              NumberFormat format, Progress& progress, Messages& messages) {
    Rasterisation::checkTargetLength(targetLength);
    return rasteriseXyzText(TextReader(path), targetLength, ignoreRows, xyzOrder, format, progress, messages);
}

ImportRaster rasteriseXyzText(const TextReader& text, int targetLength, int ignoreRows, bool xyzOrder,
                              NumberFormat format, Progress& progress, Messages& messages) {
    Rasterisation::checkTargetLength(targetLength);
    progress.report(0, 0, kStepMakingPointCloud);
    PointCloud cloud =
        Rasterisation::pointCloudFromXyzText(text.text(), ignoreRows, xyzOrder, format, progress, messages);
    // The cloud holds what the text said: its pages need not stay in memory while it is gridded.
    text.releasePages(0, text.text().size());
    if (progress.cancelled()) return {};
    if (cloud.empty()) throw ImportError("No points were read from " + text.path());
    return Rasterisation::gridFromPointCloud(std::move(cloud), targetLength, progress);
}

std::string extentsText(const Extents& extents, NumberFormat format) {
    auto f = [format](double v) { return floatToTextOr(v, FloatFormat::fixed, 14, 3, "NAN", format); };
    return "Easting: " + f(extents.xmin) + "  northing: " + f(extents.ymin) + "  EW dist: " + f(extents.width()) +
           "  NS dist: " + f(extents.height());
}

Georeference setGeoreference(const Extents& extents, int targetLength) {
    Georeference g;
    // Nodes lie at the data's western and southern extremes and every cell size from there
    // (Rasterisation::nodeStep); each value stands for the cell around its node, so the
    // grid's edges lie half a cell beyond the nodes.
    g.cellsize = Rasterisation::nodeStep(extents, targetLength);
    g.easting = extents.xmin - g.cellsize / 2;
    g.northing = extents.ymin - g.cellsize / 2;
    return g;
}

FloatMatrix northUpDepthGrid(const DoubleMatrix& grid) {
    // One pass with the arithmetic of toFloatMatrix, transposeMatrix, mirrorMatrix(north-south) and
    // scaleMatrix(-1) in turn: node (i, j) becomes cell (ny - 1 - j, i). Square tiles keep
    // both the reading and the writing side in cache.
    const int nx = grid.rows(), ny = grid.cols();
    FloatMatrix dem(ny, nx);
    bool beyond = false;
    constexpr int kTile = 64;
    for (int i0 = 0; i0 < nx; i0 += kTile) {
        const int i1 = std::min(nx, i0 + kTile);
        for (int j0 = 0; j0 < ny; j0 += kTile) {
            const int j1 = std::min(ny, j0 + kTile);
            for (int i = i0; i < i1; ++i)
                for (int j = j0; j < j1; ++j) {
                    const auto v = static_cast<float>(grid(i, j));
                    beyond |= std::isinf(v);
                    dem(ny - 1 - j, i) = static_cast<float>(static_cast<double>(v) * -1.0);
                }
        }
    }
    // Heights beyond a float would be infinite cells: a grid no reader takes back.
    if (beyond)
        throw ImportError(
            "The data's heights lie beyond what a cell holds (-3.4E38 to 3.4E38 m): no grid can be made from them");
    return dem;
}

namespace {

void setImportHeader(RasterHeader& header, const FloatMatrix& dem, const Georeference& g) {
    header.ncols = dem.cols();
    header.nrows = dem.rows();
    header.easting = g.easting;
    header.northing = g.northing;
    header.cellsize = g.cellsize;
    header.cellvalue = 1.0f;
    header.dx = header.cellsize;
    header.dy = header.cellsize;
    header.nodataValue = RasterHeader::defaultNodata();
    header.nodataText = "-3e+038";
    header.isEsri = true;
}

}  // namespace

ImportedGrid finishImport(const ImportRaster& raster, int targetLength, ImportLocation& location, NumberFormat format,
                          const CoordinateSystem& crs, Messages& messages) {
    const Extents& extents = raster.extents;
    ImportedGrid out;
    out.crs = crs;
    out.extentsText = extentsText(extents, format);
    out.georeference = setGeoreference(extents, targetLength);
    out.depths = northUpDepthGrid(raster.heights);
    location.dx = raster.stepX;
    location.dy = raster.stepY;
    // Only a grid the user declared to be in degrees is re-gridded; its corner and steps
    // are those of the imported grid itself.
    if (location.hasZone() && location.positionsInDegrees && !out.depths.empty()) {
        location.longitude = out.georeference.easting;
        location.latitude = out.georeference.northing;
        location.dx = out.georeference.cellsize;
        location.dy = out.georeference.cellsize;
        if (location.describesGridInDegrees()) {
            RasterHeader header;
            setImportHeader(header, out.depths, out.georeference);
            out.depths = location.regridOntoUtm(out.depths, header, messages);
            out.regriddedHeader = header;
            out.regridded = true;
            out.crs = header.crs;
        }
    }
    return out;
}

bool takeOverImport(const ImportedGrid& imported, EditCellMatrix& grid, RasterHeader& header, Messages& messages) {
    if (imported.depths.rows() == 0) return false;
    grid = toEditCells(imported.depths);
    setImportHeader(header, imported.depths, imported.georeference);
    if (imported.regridded) {
        header.easting = imported.regriddedHeader.easting;
        header.northing = imported.regriddedHeader.northing;
        header.cellsize = imported.regriddedHeader.cellsize;
        header.dx = imported.regriddedHeader.dx;
        header.dy = imported.regriddedHeader.dy;
    }
    header.crs = imported.crs;
    if (isAllNaNOrZero(grid)) {
        messages.information(kMsgFileNotParsed);
        return false;
    }
    return true;
}

ImportedGrid importVectorData(const VectorImportSettings& s, ImportLocation& location, NumberFormat format,
                              const CoordinateSystem& crs, Progress& progress, Messages& messages) {
    ImportRaster raster;
    if (s.shapefile) {
        const std::string base = fromPath(toPath(s.path).replace_extension());
        // The shapefile itself first: a missing x.shp is not a missing x.dbf.
        ShapefileReader::checkShapefile(base);
        if (!shapefileTableExists(base)) throw Refusal(msgShapefileTableNotFound(base));
        raster = rasteriseShapefile(base, s.field, s.targetLength, s.field == -2, progress, messages);
    } else {
        // Opened once: a pipe or a FIFO gives its text only to the first reader.
        const TextReader text(s.path);
        if (!isPlainText(text)) throw Refusal(kMsgXyzNotText);
        raster = rasteriseXyzText(text, s.targetLength, s.skipRows, s.xyzOrder, format, progress, messages);
    }
    if (progress.cancelled()) return {};
    ImportedGrid imported = finishImport(raster, s.targetLength, location, format, crs, messages);
    if (s.flip) scaleMatrix(imported.depths, -1);
    return imported;
}

}  // namespace geo
