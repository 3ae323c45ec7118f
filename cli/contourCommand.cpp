/*
 * Hands the loaded data set to the isobath writer. Failures leave as exceptions, so the return
 * value is 0 even when no line was traced.
 */
#include "contourCommand.h"

namespace cli {

int runContour(const ContourOptions& o) {
    LoadedRaster d;
    WarningPrinter warnings(o.raster.common.quiet);
    loadRaster(o.raster, d, warnings);
    TerminalProgress tracing("Tracing isobaths", o.raster.common.quiet);
    const geo::ContourFileResult result = geo::writeIsobathFile(d.data, o.out, o.levels, o.format, tracing);
    if (result.lines == 0) warnings.information("No isobath crosses the grid at the depths asked for");
    return 0;
}

}  // namespace cli
