// The GDAL component on a big grid:
//   bench_gdal_raster generate ROWS COLS OUT.tif   writes a float32 GeoTIFF of the bench
//                                                  terrain, as Depthforge writes one
//   bench_gdal_raster read FILE                    loads it as the editor and CLI do (the
//                                                  data set's one load, limits and all), and
//                                                  prints its size and centre value
//   bench_gdal_raster read-isolated FILE           the same through the reader process
//                                                  (this program started again as the reader)
//   bench_gdal_raster copy FILE OUT.tif            reads it and writes it as a GeoTIFF
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "dataSetFiles.h"
#include "rasterFiles.h"

namespace {

// The terrain of bench_grid_generate: smooth with detail, heights and depths, one decimal.
float depthAt(int r, int c) {
    const double x = c, y = r;
    const double z = 2200 * std::sin(x / 700.0) * std::cos(y / 900.0) + 600 * std::sin(x / 97.0 + y / 131.0) +
                     40 * std::sin(x * 0.61 + y * 0.37) + 300;
    return static_cast<float>(std::round(z * 10) / 10);
}

int generate(int rows, int cols, const std::string& path) {
    geo::FloatMatrix depths(rows, cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            // A patch without data in the north-west, as in the ESRI test grid.
            depths(r, c) = r < rows / 20 && c < cols / 20 ? NAN : depthAt(r, c);
    geo::GridFileHeader header;
    header.ncols = cols;
    header.nrows = rows;
    header.easting = 500000.0;
    header.northing = 5000000.0;
    header.dx = header.dy = 25.0;
    header.crs.epsg = 32630;
    geo::writeRasterFile(path, depths, header);
    return 0;
}

int read(const std::string& path) {
    geo::DataSet data;
    geo::CollectedMessages messages;
    geo::loadDataSetFile(path, {}, {}, data, geo::noProgress(), geo::noProgress(), messages);
    const geo::EditCellMatrix& grid = data.grid.matrix;
    const int rows = grid.rows(), cols = grid.cols();
    std::printf("%d x %d, centre %g\n", rows, cols, static_cast<double>(grid(rows / 2, cols / 2).val()));
    return 0;
}

int copy(const std::string& path, const std::string& out) {
    const geo::RasterFileContents grid = geo::readRasterFile(path);
    geo::writeRasterFile(out, grid.depths, grid.header);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        // The reader process is this program: it answers the reader's argument first.
        if (mode == geo::kRasterReaderArgument || mode == "read-isolated")
            if (const std::optional<int> readerExit = geo::startRasterReading(argc, argv)) return *readerExit;
        if (mode == "read-isolated" && argc == 3) return read(argv[2]);
        if (mode == "generate" && argc == 5) return generate(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
        if (mode == "read" && argc == 3) return read(argv[2]);
        if (mode == "copy" && argc == 4) return copy(argv[2], argv[3]);
        std::fprintf(stderr, "usage: %s generate ROWS COLS OUT.tif | read FILE | read-isolated FILE | copy FILE OUT.tif\n", argv[0]);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}
