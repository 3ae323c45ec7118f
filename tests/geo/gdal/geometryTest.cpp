// Expectations from geometry, not from the code: planes gridded by the vector import come
// back where GDAL places the written grid's values; volumes of one change in degrees,
// UTM metres and no system against areas worked out by integration; a table of zones.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gdal.h>
#include <ogr_srs_api.h>

#include "coordinateSystems.h"
#include "dataSetFiles.h"
#include "gdalFixtures.h"
#include "gridDifference.h"
#include "gridWriter.h"
#include "rasterLoader.h"
#include "textReader.h"
#include "vectorImport.h"

using namespace geo;
using fixtures::TempFolder;

namespace {

constexpr NumberFormat kPoint{'.'};

struct Plane {
    double a, b, c;
    double at(double x, double y) const { return a + b * x + c * y; }
};

// The grid the import writes as an ESRI text with every value exact, read by GDAL: each
// value with the centre GDAL gives its pixel.
struct GdalPixel {
    double x, y, value;
};
std::vector<GdalPixel> importThroughGdal(const TempFolder& folder, const std::string& points, int target) {
    CollectedMessages messages;
    const TextReader text = TextReader::fromText(points, "plane.xyz");
    const ImportRaster raster = rasteriseXyzText(text, target, 0, true, kPoint, noProgress(), messages);
    ImportLocation location;
    const ImportedGrid imported = finishImport(raster, target, location, kPoint, {}, messages);
    DataSet data;
    EXPECT_TRUE(takeOverImport(imported, data.grid.matrix, data.header, messages));
    const std::string path = folder.file("plane.asc");
    TextGridOptions exact;
    exact.decimals = kExactDecimals;
    const FloatMatrix values = editedValues(data.grid.matrix);
    writeGridRange(path, {0, values.cols() - 1, 0, values.rows() - 1}, false, kPoint, noProgress(), data.header,
                   values, exact);

    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    EXPECT_NE(ds, nullptr);
    if (!ds) return {};
    double gt[6];
    GDALGetGeoTransform(ds, gt);
    const int cols = GDALGetRasterXSize(ds), rows = GDALGetRasterYSize(ds);
    const std::vector<double> cells = fixtures::bandValues(path);
    GDALClose(ds);
    std::vector<GdalPixel> out;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const double v = cells[static_cast<std::size_t>(r) * cols + c];
            if (v == -3e38 || std::isnan(v) || std::fabs(v) > 1e30) continue;
            out.push_back({gt[0] + (c + 0.5) * gt[1], gt[3] + (r + 0.5) * gt[5], v});
        }
    return out;
}

std::string xyzLine(double x, double y, double z) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.17g %.17g %.17g\n", x, y, z);
    return buf;
}

// The area of a cell of dLon x dLat degrees from latitude south on the WGS 84 ellipsoid:
// the surface element M N cos(phi) dphi dlambda integrated by Simpson's rule.
double ellipsoidCellArea(double south, double dLat, double dLon) {
    const double a = 6378137.0, f = 1 / 298.257223563, e2 = f * (2 - f);
    const double rad = std::numbers::pi / 180;
    auto element = [&](double phi) {
        const double w = 1 - e2 * std::sin(phi) * std::sin(phi);
        return a * (1 - e2) / std::pow(w, 1.5) * a / std::sqrt(w) * std::cos(phi);
    };
    const int n = 200;
    const double h = dLat * rad / n, phi0 = south * rad;
    double sum = element(phi0) + element(phi0 + n * h);
    for (int k = 1; k < n; ++k) sum += (k % 2 ? 4 : 2) * element(phi0 + k * h);
    return sum * h / 3 * dLon * rad;
}

}  // namespace

// Planes sampled over wide, tall and square extents come back where the written header
// puts them: on the nodes exactly (points on the nodes' lattice), and within half a cell's
// rise elsewhere (scattered points, each moved to its nearest node).
TEST(Geometry, PlanesComeBackWhereGdalPlacesTheirCells) {
    struct Case {
        const char* name;
        double x0, y0, width, height;
        int target;
        Plane plane;
    };
    const Case cases[] = {
        {"wide, the figure of the report", 0, 0, 8000, 4000, 80, {10, 0, 0.0025}},
        {"wide at UTM eastings", 500000, 5700000, 6000, 1000, 61, {-40, 0.002, -0.01}},
        {"tall", 1000, -2000, 900, 9000, 91, {5, 0.03, 0.002}},
        {"square", -500, -500, 1000, 1000, 41, {100, -0.05, 0.05}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TempFolder folder;
        const double step = std::max(k.width, k.height) / (k.target - 1);
        // On the lattice of the working grid's nodes: exact.
        std::string lattice;
        const int nx = static_cast<int>(std::lround(k.width / step)) + 1, ny = static_cast<int>(std::lround(k.height / step)) + 1;
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const double x = k.x0 + i * step, y = k.y0 + j * step;
                lattice += xyzLine(x, y, k.plane.at(x, y));
            }
        const std::vector<GdalPixel> onNodes = importThroughGdal(folder, lattice, k.target);
        ASSERT_EQ(onNodes.size(), static_cast<std::size_t>(nx) * ny);
        const double rise = (std::fabs(k.plane.b) + std::fabs(k.plane.c)) * step;
        for (const GdalPixel& p : onNodes)
            ASSERT_NEAR(-p.value, k.plane.at(p.x, p.y), 1e-5 * std::fabs(k.plane.a) + 1e-3 * rise)
                << "at " << p.x << ", " << p.y;

        // Scattered over the rectangle, its corners included.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> u(0, 1);
        std::string scattered;
        for (auto [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}}) {
            const double px = k.x0 + x * k.width, py = k.y0 + y * k.height;
            scattered += xyzLine(px, py, k.plane.at(px, py));
        }
        for (int n = 0; n < 3000; ++n) {
            const double x = k.x0 + u(random) * k.width, y = k.y0 + u(random) * k.height;
            scattered += xyzLine(x, y, k.plane.at(x, y));
        }
        const std::vector<GdalPixel> cells = importThroughGdal(folder, scattered, k.target);
        ASSERT_GT(cells.size(), static_cast<std::size_t>(nx) * ny / 2);
        for (const GdalPixel& p : cells)
            ASSERT_NEAR(-p.value, k.plane.at(p.x, p.y), rise / 2 + 1e-5 * std::fabs(k.plane.a))
                << "at " << p.x << ", " << p.y;
    }
}

// One change of 1 m on one cell, in three systems: the volume is the cell's area, found
// here without the code's formula (the ellipsoid's surface element integrated, dx x dy of
// metres or of the grid's own units).
TEST(Geometry, VolumesOfOneChangeInEverySystem) {
    struct Case {
        const char* name;
        CoordinateSystem crs;
        double easting, northing, step;
        double area;  // of the changed cell, row 1 of 3 (the middle row)
        bool squareMetres;
    };
    const Case cases[] = {
        {"EPSG:4326 at 45 N", {"", 4326}, 2.0, 44.99, 0.01, ellipsoidCellArea(45.0, 0.01, 0.01), true},
        {"EPSG:4326 at 70 S", {"", 4326}, -60.0, -70.5, 0.25, ellipsoidCellArea(-70.25, 0.25, 0.25), true},
        {"UTM 30N", {"", 32630}, 500000, 5700000, 25, 625, true},
        {"no system", {}, 500000, 5700000, 25, 625, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RasterHeader header;
        header.isEsri = true;
        header.ncols = 4;
        header.nrows = 3;
        header.easting = k.easting;
        header.northing = k.northing;
        header.dx = header.dy = header.cellsize = k.step;
        header.crs = k.crs;
        const CellAreas areas = cellAreasOf(header, 3);
        EXPECT_EQ(areas.squareMetres(), k.squareMetres) << areas.description;
        EditCellMatrix before = toEditCells(FloatMatrix(3, 4, 10.0f)), after = before;
        after(1, 2) = EditCell{11.0f, 0.0f};
        const CutFillVolumes v = cutFillVolumes(before, after, areas);
        EXPECT_NEAR(v.cut, k.area, k.area * 1e-9);
        EXPECT_NEAR(v.cutArea, k.area, k.area * 1e-9);
        EXPECT_EQ(v.fill, 0.0);
        // The same cell in a region of one cell, and as an edit of one grid.
        const CellPolygon oneCell = {{2, 1}, {3, 1}, {3, 2}, {2, 2}};
        EXPECT_NEAR(cutFillVolumes(before, after, areas, oneCell).cut, k.area, k.area * 1e-9);
    }
    // A 0.01 degree cell at 45 N: 1111.3 m of latitude by 788.5 m of longitude, not 0.0001.
    EXPECT_NEAR(ellipsoidCellArea(45.0, 0.01, 0.01), 1111.3 * 788.5, 500);
}

TEST(Geometry, GridsOfDifferentSystemsAreNotTheSameCells) {
    RasterHeader utm30, utm31, none, alsoUtm30;
    utm30.crs = {"", 32630};
    utm31.crs = {"", 32631};
    alsoUtm30.crs = coordinateSystemFromText("+proj=utm +zone=30 +datum=WGS84 +units=m +no_defs");
    EXPECT_EQ(coordinateSystemMismatch(utm30, none), "");
    EXPECT_EQ(coordinateSystemMismatch(utm30, alsoUtm30), "");
    const std::string message = coordinateSystemMismatch(utm30, utm31);
    EXPECT_NE(message.find("different coordinate systems"), std::string::npos) << message;
    EXPECT_NE(message.find("30N"), std::string::npos) << message;
    EXPECT_NE(message.find("31N"), std::string::npos) << message;
}

// The zone typed is the zone: a grid at 9 E (2 x 3 cells of 0.5 degrees, 8.25 to 9.75 E)
// goes into whichever valid zone is typed, with a warning far from it; an invalid zone
// leaves the grid in degrees.
TEST(Geometry, TheTypedZoneIsTheZone) {
    struct Case {
        const char* zone;
        std::optional<int> epsg;  // none: not re-gridded
        bool warned;
    };
    const Case cases[] = {
        {"32U", 32632, false}, {"30U", 32630, true},  {"33U", 32633, true}, {"31U", 32631, true},
        {"32C", 32732, false}, {"61U", std::nullopt, false}, {"30I", std::nullopt, false},
        {"0U", std::nullopt, false},
    };
    const std::string grid = "ncols 3\nnrows 2\nxllcorner 8.25\nyllcorner 50\ncellsize 0.5\n1 2 3\n4 5 6\n";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.zone);
        TextReader text = TextReader::fromText(grid, "degrees.asc");
        DataSet data;
        CollectedMessages messages;
        RasterLoadOptions options;
        options.location.setZoneFromText(k.zone);
        options.location.positionsInDegrees = true;
        loadRasterText(text, options, data, noProgress(), noProgress(), messages);
        EXPECT_EQ(data.header.crs.epsg, k.epsg);
        EXPECT_EQ(!messages.texts.empty(), k.warned);
        if (!k.epsg) {
            EXPECT_EQ(data.header.easting, 8.25);
            continue;
        }
        // PROJ's projection into the typed zone: the rows' western and eastern cell centres
        // (8.5 and 9.5 E at 50.25 and 50.75 N) span the grid from its corner's first centre.
        OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr), utm = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(wgs84, 4326);
        OSRImportFromEPSG(utm, *k.epsg);
        OSRSetAxisMappingStrategy(wgs84, OAMS_TRADITIONAL_GIS_ORDER);
        OSRSetAxisMappingStrategy(utm, OAMS_TRADITIONAL_GIS_ORDER);
        OGRCoordinateTransformationH toUtm = OCTNewCoordinateTransformation(wgs84, utm);
        double x[4] = {8.5, 8.5, 9.5, 9.5}, y[4] = {50.25, 50.75, 50.25, 50.75};
        ASSERT_TRUE(OCTTransform(toUtm, 4, x, y, nullptr));
        OCTDestroyCoordinateTransformation(toUtm);
        OSRRelease(wgs84);
        OSRRelease(utm);
        const double west = std::min(x[0], x[1]), east = std::max(x[2], x[3]);
        const double dx = (east - west) / 2, dy = std::fabs(y[1] - y[0]);
        EXPECT_NEAR(data.header.dx, dx, 0.01);
        EXPECT_NEAR(data.header.dy, dy, 0.01);
        EXPECT_NEAR(data.header.easting, west - dx / 2, 0.5);
        EXPECT_NEAR(data.header.northing, std::min(y[0], y[1]) - dy / 2, 0.5);
    }
}
