// Fuzz target: the xyz text of "Import vector file" (lines of three fields in either
// column order, both number formats, leading lines skipped), gridded onto a small working
// grid and taken over as the main window does, and then the promise that the imported
// grid is written as a file that loads back.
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
#include "vectorImport.h"

namespace {

struct Quiet : geo::Messages {
    void information(const std::string&) override {}
};

void importAndWrite(const geo::TextReader& text, int skip, bool xyzOrder, geo::NumberFormat format) {
    Quiet quiet;
    geo::DataSet data;
    geo::ImportLocation location;
    try {
        const geo::ImportRaster raster =
            geo::rasteriseXyzText(text, 24, skip, xyzOrder, format, geo::noProgress(), quiet);
        const geo::ImportedGrid imported = geo::finishImport(raster, 24, location, format);
        if (!geo::takeOverImport(imported, data.grid.matrix, data.header, quiet)) return;
    } catch (const geo::Error&) {
        return;
    }
    const std::string path = fuzzing::scratchFile("imported.asc");
    const geo::CellRange whole{0, data.grid.matrix.cols() - 1, 0, data.grid.matrix.rows() - 1};
    try {
        geo::writeGridRange(path, whole, false, format, geo::noProgress(), data.header,
                            geo::editedValues(data.grid.matrix));
    } catch (const geo::Error& e) {
        fuzzing::broken(std::string("an imported grid cannot be written: ") + e.what());
    }
    geo::TextReader written(path);
    geo::DataSet again;
    geo::RasterLoadOptions options;
    options.numbers = format;
    try {
        geo::loadRasterText(written, options, again, geo::noProgress(), geo::noProgress(), quiet);
    } catch (const geo::Error& e) {
        fuzzing::broken(std::string("an imported grid does not load back: ") + e.what());
    }
    if (!again.header.isEsri || again.grid.matrix.rows() != data.grid.matrix.rows())
        fuzzing::broken("an imported grid loads back as another grid");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const geo::TextReader text =
        geo::TextReader::fromText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.xyz");
    if (!geo::isPlainText(text)) return 0;
    importAndWrite(text, 0, true, geo::NumberFormat{'.'});
    importAndWrite(text, 1, false, geo::NumberFormat{','});
    return 0;
}
