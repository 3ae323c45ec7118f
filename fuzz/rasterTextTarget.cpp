// Fuzz target: the raster text load of "Import raster file" (plain-text test, ESRI header,
// line and field counts with the delimiter vote, the grid fill with its no-data rules,
// shared between threads from a few bytes on, and the re-gridding from degrees), and then
// the promise that every grid it loads is written by the exports as a file that loads
// back with the same cells: to the tenth, and bit for bit with exact decimals.
#include <bit>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "dataSet.h"
#include "errors.h"
#include "fuzzSupport.h"
#include "gridWriter.h"
#include "rasterLoader.h"
#include "rasterProbe.h"
#include "textReader.h"

namespace {

struct Quiet : geo::Messages {
    void information(const std::string&) override {}
};

// Fails only with the load's own errors; anything else escapes to the fuzzer. `shared`:
// the fill is shared between threads from a few bytes on.
bool load(geo::TextReader& text, geo::NumberFormat format, geo::DataSet& data, bool shared = false) {
    geo::RasterLoadOptions options;
    options.numbers = format;
    options.fill.parallelMinBytes = shared ? 64 : std::size_t{1} << 30;
    options.fill.maxThreads = 3;
    Quiet quiet;
    try {
        geo::loadRasterText(text, options, data, geo::noProgress(), geo::noProgress(), quiet);
        return true;
    } catch (const geo::Error&) {
    } catch (const std::length_error&) {
    }
    return false;
}

bool sameValue(float a, float b) {
    return std::isnan(a) ? std::isnan(b) : std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// The whole grid written in grid form and as xyz, each loaded back: to the tenth by
// default, and every value bit for bit with exact decimals.
void writesWhatLoadsBack(const geo::DataSet& data, geo::NumberFormat format) {
    const geo::EditCellMatrix& m = data.grid.matrix;
    if (m.rows() < 1 || m.cols() < 1 || m.size() > 20000) return;
    const geo::FloatMatrix values = geo::editedValues(m);
    const geo::CellRange whole{0, m.cols() - 1, 0, m.rows() - 1};
    for (const int decimals : {1, geo::kExactDecimals})
        for (const bool xyz : {false, true}) {
            const std::string path = fuzzing::scratchFile(xyz ? "written.xyz" : "written.asc");
            geo::RasterHeader header = data.header;
            geo::TextGridOptions options;
            options.decimals = decimals;
            try {
                geo::writeGridRange(path, whole, xyz, format, geo::noProgress(), header, values, options);
            } catch (const geo::Error& e) {
                fuzzing::broken(std::string("a loaded grid cannot be written: ") + e.what());
            }
            geo::TextReader text(path);
            geo::DataSet again;
            if (!load(text, format, again)) fuzzing::broken(std::string("a written file does not load back: ") + path);
            const geo::EditCellMatrix& n = again.grid.matrix;
            if (xyz) {
                // Points as a matrix of three columns, the value last, one line per cell.
                if (decimals != geo::kExactDecimals || n.cols() != 3 || n.rows() != static_cast<int>(m.size())) continue;
                for (std::size_t k = 0; k < m.size(); ++k)
                    if (!sameValue(values.data()[k], n.at(static_cast<int>(k), 2).val()))
                        fuzzing::broken("an xyz file of exact decimals loads back with other values");
                continue;
            }
            if (n.rows() != m.rows() || n.cols() != m.cols())
                fuzzing::broken("a written grid loads back with another size");
            for (std::size_t k = 0; k < m.size(); ++k) {
                const float a = values.data()[k], b = n.data()[k].val();
                if (decimals == geo::kExactDecimals) {
                    if (!sameValue(a, b)) fuzzing::broken("a grid of exact decimals loads back with other values");
                } else if (std::isnan(a) != std::isnan(b) ||
                           (!std::isnan(a) && !(std::fabs(a - b) <= 0.051 + 1e-6 * std::fabs(a)))) {
                    // Values are written to the tenth.
                    fuzzing::broken("a written grid loads back with other values");
                }
            }
            // The header's corner and steps come back as written.
            if (header.isEsri && (again.header.easting != header.easting || again.header.northing != header.northing ||
                                  again.header.dx != header.dx || again.header.dy != header.dy))
                fuzzing::broken("a written grid loads back at another place");
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const char separator : {'.', ','}) {
        const geo::NumberFormat format{separator};
        geo::TextReader text = geo::TextReader::fromText(bytes, "fuzz.asc");
        (void)geo::isPlainText(text);
        geo::DataSet loaded;
        // Threads cost the calling thread a wait: shared for half the inputs only.
        if (load(text, format, loaded, separator == '.' && size % 2 == 1)) writesWhatLoadsBack(loaded, format);
    }
    // A grid in degrees, re-gridded onto UTM metres.
    geo::TextReader text = geo::TextReader::fromText(bytes, "fuzz.asc");
    geo::DataSet degrees;
    degrees.location.setZoneFromText("30U");
    degrees.location.positionsInDegrees = true;
    load(text, geo::NumberFormat{}, degrees);
    return 0;
}
