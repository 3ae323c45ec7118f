#pragma once
// Test rasters made through GDAL's own API, as the programs that write our users' files
// make them, and a scratch folder per test.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gdal.h>

namespace fixtures {

// A fresh folder per test, removed afterwards.
struct TempFolder {
    std::filesystem::path dir;
    TempFolder();
    ~TempFolder();
    std::string file(const std::string& name) const { return (dir / name).string(); }
};

struct RasterFixture {
    std::string format = "GTiff";
    GDALDataType type = GDT_Float32;
    int cols = 0;
    int rows = 0;
    // Values as the file stores them, row by row in the file's order; one list per band.
    std::vector<std::vector<double>> bands;
    std::optional<std::array<double, 6>> geotransform;
    std::string crs;  // "EPSG:32630", WKT, ...; empty: none
    std::optional<double> noData;
    double scale = 1.0;
    double offset = 0.0;
    std::vector<unsigned char> mask;  // a per-dataset mask, 0 masked out; empty: none
    std::vector<std::string> creationOptions;
};

// Writes the raster with GDAL's driver of raster.format; fails the test when GDAL fails.
void makeRaster(const std::string& path, const RasterFixture& raster);

// A grid as GMT writes one: NetCDF (COARDS) variables x, y and z, y from south to north,
// positions at the cells' centres, NaN for no data. southFirst holds rows south first.
void makeGmtStyleGrid(const std::string& path, const std::vector<double>& x, const std::vector<double>& y,
                      const std::vector<float>& southFirst);

// Every cell of one band as GDAL reads it, row by row in the file's order.
std::vector<double> bandValues(const std::string& path, int band = 1);

std::string readText(const std::string& path);
void writeText(const std::string& path, const std::string& text);

}  // namespace fixtures
