// Fuzz target: our reading of rasters through GDAL (the open, the choice of grid and band,
// the geotransform, no data and masks, the strips of values), on files held in GDAL's
// memory file system under the endings of GeoTIFF and NetCDF. A file is either refused
// with our error naming it or read as a grid whose place is finite, with steps that are
// positive normal numbers, and whose size is its header's. The format libraries are not
// built for coverage here: the search is steered by our own code.
#include <cmath>
#include <cstdint>
#include <new>
#include <string>

#include <cpl_vsi.h>

#include "errors.h"
#include "fuzzSupport.h"
#include "gdalSupport.h"
#include "rasterFiles.h"

namespace {

bool normalStep(double v) { return std::isnormal(v) && v > 0; }

void check(const geo::RasterFileContents& file) {
    const geo::GridFileHeader& h = file.header;
    if (file.depths.rows() != h.nrows || (h.nrows > 0 && file.depths.cols() != h.ncols))
        fuzzing::broken("a grid read is not of its header's size");
    if (!normalStep(h.dx) || !normalStep(h.dy)) fuzzing::broken("a grid read has a step that is not a normal number");
    const double east = h.easting + h.ncols * h.dx, north = h.northing + h.nrows * h.dy;
    if (!std::isfinite(h.easting) || !std::isfinite(h.northing) || !std::isfinite(east) || !std::isfinite(north))
        fuzzing::broken("a grid read has a corner that is not a number");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    geo::detail::startGdal();
    // The first byte chooses the name's ending; GDAL settles the format by the content.
    const char* const names[] = {"/vsimem/fuzz.tif", "/vsimem/fuzz.nc"};
    const std::string name = names[size > 0 ? data[0] % 2 : 0];
    VSILFILE* f = VSIFileFromMemBuffer(name.c_str(), const_cast<GByte*>(data), static_cast<vsi_l_offset>(size), FALSE);
    if (!f) return 0;
    VSIFCloseL(f);
    for (const int band : {1, 2}) {
        geo::RasterReadOptions options;
        options.band = band;
        try {
            check(geo::detail::readRasterDataset(name, options, 1 << 20));
        } catch (const geo::Error&) {
        } catch (const std::bad_alloc&) {
        }
    }
    VSIUnlink(name.c_str());
    return 0;
}
