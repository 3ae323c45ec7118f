#include "diffCommand.h"

#include <cmath>
#include <iostream>

#include <nlohmann/json.hpp>

#include "gridDifference.h"
#include "gridExport.h"
#include "numberText.h"
#include "atomicFileWriter.h"
#include "dataSetFiles.h"

namespace cli {

namespace {

// Cubic and square metres for reading: to the millilitre and the square millimetre, so
// that the float noise of the inputs does not show. The JSON keeps every digit.
std::string measureText(double v, geo::NumberFormat format) {
    return geo::floatToText(std::round(v * 1000) / 1000 + 0.0, format);
}

void printText(std::ostream& out, const geo::CutFillVolumes& v, const geo::RasterHeader& header, double cellArea,
               geo::NumberFormat f) {
    using geo::intToText;
    auto measureText = [f](double value) { return cli::measureText(value, f); };
    out << "Cut:        " << measureText(v.cut) << " m3 over " << measureText(v.cutArea) << " m2, "
              << intToText(v.cutCells) << " cells (the second grid deeper: material removed)\n";
    out << "Fill:       " << measureText(v.fill) << " m3 over " << measureText(v.fillArea) << " m2, "
              << intToText(v.fillCells) << " cells (the second grid shallower: material added)\n";
    out << "Net:        " << measureText(v.net) << " m3 (cut - fill)\n";
    out << "Cells:      " << intToText(v.comparedCells) << " compared, " << intToText(v.noDataCells)
              << " left out for no data\n";
    out << "Cell area:  " << geo::floatToText(cellArea, f) << " m2 (dx " << floatText(header.dx, f) << ", dy "
              << floatText(header.dy, f) << ")\n";
}

void printJson(std::ostream& out, const geo::CutFillVolumes& v, double cellArea,
               const std::vector<std::string>& warnings) {
    nlohmann::ordered_json j;
    j["cut_volume"] = v.cut;
    j["fill_volume"] = v.fill;
    j["net_volume"] = v.net;
    j["cut_area"] = v.cutArea;
    j["fill_area"] = v.fillArea;
    j["cut_cells"] = v.cutCells;
    j["fill_cells"] = v.fillCells;
    j["compared_cells"] = v.comparedCells;
    j["nodata_cells"] = v.noDataCells;
    j["cell_area"] = cellArea;
    j["warnings"] = warnings;
    out << j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

}  // namespace

int runDiff(const DiffOptions& o) {
    requireOutputsApart({{"A", o.raster.file}, {"B", o.second}}, {{"OUT", o.out.file}});
    WarningPrinter warnings(o.raster.common.quiet);
    LoadedRaster first;
    loadRaster(o.raster, first, warnings);
    LoadedRaster second;
    RasterOptions secondOptions = o.raster;
    secondOptions.file = o.second;
    loadRaster(secondOptions, second, warnings);

    const geo::NumberFormat f = o.raster.common.numbers;
    const geo::EditCellMatrix& a = first.data.grid.matrix;
    const geo::EditCellMatrix& b = second.data.grid.matrix;
    geo::requireSameCells(a, first.data.header, b, second.data.header, f);
    // Cells on the same numbers in two systems are not the same ground: said, not refused,
    // since two spellings of one system without codes differ as texts too.
    const geo::CoordinateSystem& systemA = first.data.header.crs;
    const geo::CoordinateSystem& systemB = second.data.header.crs;
    if (systemA.known() && systemB.known() &&
        (systemA.epsg && systemB.epsg ? *systemA.epsg != *systemB.epsg : systemA.wkt != systemB.wkt))
        warnings.information("A and B are in different coordinate systems (" + geo::coordinateSystemSummary(systemA) +
                             " and " + geo::coordinateSystemSummary(systemB) +
                             "): the grids are compared cell by cell as if they lay on the same ground");
    const double area = geo::cellArea(first.data.header);
    const geo::CutFillVolumes v =
        o.hasRegion ? geo::cutFillVolumes(a, b, area, o.region) : geo::cutFillVolumes(a, b, area);

    // Written before anything is printed: a failed write leaves only its error.
    if (!o.out.file.empty()) {
        geo::RasterHeader header = first.data.header;
        TerminalProgress writing("Writing", o.raster.common.quiet);
        geo::saveComputedGrid(o.out.file, geo::differenceGrid(a, b), o.out.save, header, f, writing, warnings);
    }
    // The grid on standard output: the volumes go to standard error beside the warnings.
    std::ostream& out = geo::isStandardStream(o.out.file) ? std::cerr : std::cout;
    if (o.json)
        printJson(out, v, area, warnings.texts);
    else
        printText(out, v, first.data.header, area, f);
    return 0;
}

}  // namespace cli
