// Fuzz target: the xyz text of "Import vector file" (lines of three fields in either
// column order, both number formats, leading lines skipped), gridded onto a small working
// grid and taken over as the main window does, and then the promise that the imported
// grid is written as a file that loads back with every value; and planes sampled on the
// working grid's lattice come back where the written header places each cell.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "dataSet.h"
#include "errors.h"
#include "fuzzSupport.h"
#include "gridWriter.h"
#include "rasterLoader.h"
#include "rasterProbe.h"
#include "textReader.h"
#include "vectorImport.h"

namespace {

struct Quiet : geo::Messages {
    void information(const std::string&) override {}
};

bool sameValue(float a, float b) {
    return std::isnan(a) ? std::isnan(b) : std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// The imported grid written with exact decimals and loaded back; false when the import
// gave no grid.
bool importWriteAndLoad(const geo::TextReader& text, int target, int skip, bool xyzOrder, geo::NumberFormat format,
                        geo::DataSet& data, geo::DataSet& again) {
    Quiet quiet;
    geo::ImportLocation location;
    try {
        const geo::ImportRaster raster =
            geo::rasteriseXyzText(text, target, skip, xyzOrder, format, geo::noProgress(), quiet);
        const geo::ImportedGrid imported = geo::finishImport(raster, target, location, format, {}, quiet);
        if (!geo::takeOverImport(imported, data.grid.matrix, data.header, quiet)) return false;
    } catch (const geo::Error&) {
        return false;
    }
    const std::string path = fuzzing::scratchFile("imported.asc");
    const geo::CellRange whole{0, data.grid.matrix.cols() - 1, 0, data.grid.matrix.rows() - 1};
    geo::TextGridOptions exact;
    exact.decimals = geo::kExactDecimals;
    try {
        geo::writeGridRange(path, whole, false, format, geo::noProgress(), data.header,
                            geo::editedValues(data.grid.matrix), exact);
    } catch (const geo::Error& e) {
        fuzzing::broken(std::string("an imported grid cannot be written: ") + e.what());
    }
    geo::TextReader written(path);
    geo::RasterLoadOptions options;
    options.numbers = format;
    options.limits.maxDepth = options.limits.maxHeight = 1e30;
    try {
        geo::loadRasterText(written, options, again, geo::noProgress(), geo::noProgress(), quiet);
    } catch (const geo::Error& e) {
        fuzzing::broken(std::string("an imported grid does not load back: ") + e.what());
    }
    return true;
}

void importAndWrite(const geo::TextReader& text, int skip, bool xyzOrder, geo::NumberFormat format) {
    geo::DataSet data, again;
    if (!importWriteAndLoad(text, 24, skip, xyzOrder, format, data, again)) return;
    const geo::EditCellMatrix& m = data.grid.matrix;
    const geo::EditCellMatrix& n = again.grid.matrix;
    if (!again.header.isEsri || n.rows() != m.rows() || n.cols() != m.cols())
        fuzzing::broken("an imported grid loads back as another grid");
    // Values beyond the written no-data mark's reach (0.9 x 3e38) load back as no data.
    for (std::size_t k = 0; k < m.size(); ++k)
        if (std::fabs(m.data()[k].val()) < 1e37f && !sameValue(m.data()[k].val(), n.data()[k].val()))
            fuzzing::broken("an imported grid loads back with other values");
}

// A plane z = a + b x + c y sampled on a lattice of the working grid's step over an extent
// the input chooses (wide, tall or square, anywhere): every value comes back where the
// written header puts its cell's centre.
void planeComesBackInPlace(const std::uint8_t* bytes, std::size_t size) {
    if (size < 8) return;
    const int nx = 2 + bytes[1] % 30, ny = 2 + bytes[2] % 30;
    const double step = 0.5 + bytes[3];
    const double x0 = (bytes[4] - 128) * 997.0, y0 = (bytes[5] - 128) * 3001.0;
    const double a = bytes[6] - 128, b = (bytes[7] % 17 - 8) / 64.0, c = (bytes[7] / 17 - 7) / 64.0;
    if (a == 0 && b == 0 && c == 0) return;  // a grid of zeros is refused as data-free
    auto plane = [&](double x, double y) { return a + b * (x - x0) + c * (y - y0); };
    // Nodes on the longer side as the target length: the lattice is the working grid's own.
    const int longer = std::max(nx, ny), target = longer;
    std::string text;
    char line[128];
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const double x = x0 + i * step, y = y0 + j * step;
            std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", x, y, plane(x, y));
            text += line;
        }
    geo::DataSet data, again;
    if (!importWriteAndLoad(geo::TextReader::fromText(text, "plane.xyz"), target, 0, true, geo::NumberFormat{}, data,
                            again))
        fuzzing::broken("a plane on a lattice gives no grid");
    const geo::RasterHeader& h = again.header;
    const geo::EditCellMatrix& g = again.grid.matrix;
    if (g.rows() != ny || g.cols() != nx) fuzzing::broken("a plane's grid has another size than its lattice");
    // The header's floats place a centre within a few float steps of the corner's size.
    const double slack = (std::fabs(b) + std::fabs(c)) * (1e-6 * (std::fabs(x0) + std::fabs(y0)) + 1e-6 * step * longer);
    for (int r = 0; r < g.rows(); ++r)
        for (int col = 0; col < g.cols(); ++col) {
            const double x = h.easting + (col + 0.5) * h.dx, y = h.northing + (g.rows() - 1 - r + 0.5) * h.dy;
            const double want = -plane(x, y);
            if (!(std::fabs(g.at(r, col).val() - want) <= slack + 1e-5 * (1 + std::fabs(want))))
                fuzzing::broken("a plane's value lies away from where its header puts it");
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const geo::TextReader text =
        geo::TextReader::fromText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.xyz");
    if (!geo::isPlainText(text)) return 0;
    importAndWrite(text, 0, true, geo::NumberFormat{'.'});
    importAndWrite(text, 1, false, geo::NumberFormat{','});
    planeComesBackInPlace(data, size);
    return 0;
}
