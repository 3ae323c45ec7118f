// Fuzz target: the shapefile import (the field chooser's summaries and numeric fields, the
// contours with heights from a field or from the points' z, and the import onto a small
// working grid). The input holds the three parts of one shapefile: the byte counts of the
// .shp and the .shx part (4 bytes each, little-endian, taken modulo the bytes left), then
// the .shp, the .shx and, the rest, the .dbf; they are written to a scratch folder and
// read from there through shapelib, as the program reads them.
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "errors.h"
#include "fuzzSupport.h"
#include "shapefileReader.h"
#include "vectorImport.h"

namespace {

struct Quiet : geo::Messages {
    void information(const std::string&) override {}
};

std::uint32_t lengthAt(std::string_view bytes, std::size_t at) {
    std::uint32_t n = 0;
    for (std::size_t k = 0; k < 4 && at + k < bytes.size(); ++k)
        n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + k])) << (8 * k);
    return n;
}

// Takes the next part of `rest`: n modulo what is left plus one.
std::string_view part(std::string_view& rest, std::uint32_t n) {
    const std::size_t take = rest.empty() ? 0 : n % (rest.size() + 1);
    const std::string_view p = rest.substr(0, take);
    rest.remove_prefix(take);
    return p;
}

template <class Work>
void expectingOwnErrors(Work&& work) {
    try {
        work();
    } catch (const geo::Error&) {
    } catch (const std::system_error&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string_view rest = bytes.substr(std::min<std::size_t>(8, size));
    const std::string_view shp = part(rest, lengthAt(bytes, 0));
    const std::string_view shx = part(rest, lengthAt(bytes, 4));
    const std::string base = fuzzing::scratchFile("input");
    fuzzing::writeFile(base + ".shp", shp);
    fuzzing::writeFile(base + ".shx", shx);
    fuzzing::writeFile(base + ".dbf", rest);

    Quiet quiet;
    std::vector<int> numeric;
    expectingOwnErrors([&] {
        (void)geo::ShapefileReader::fieldSummaries(base, geo::NumberFormat{'.'});
        (void)geo::ShapefileReader::fieldSummaries(base, geo::NumberFormat{','});
        numeric = geo::ShapefileReader::numericFieldIndices(base);
    });
    if (!numeric.empty())
        expectingOwnErrors([&] {
            (void)geo::ShapefileReader::readContours(base, numeric.front(), false, quiet);
            (void)geo::rasteriseShapefile(base, numeric.back(), 16, false, geo::noProgress(), quiet);
        });
    expectingOwnErrors([&] { (void)geo::rasteriseShapefile(base, -2, 16, true, geo::noProgress(), quiet); });
    return 0;
}
