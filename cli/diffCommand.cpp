#include "diffCommand.h"

#include <cmath>
#include <iostream>

#include <nlohmann/json.hpp>

#include "gridDifference.h"
#include "gridExport.h"
#include "numberText.h"

namespace cli {

namespace {

// Cubic and square metres for reading: to the millilitre and the square millimetre, so
// that the float noise of the inputs does not show. The JSON keeps every digit.
std::string measureText(double v, geo::NumberFormat format) {
    return geo::floatToText(std::round(v * 1000) / 1000 + 0.0, format);
}

void printText(const geo::CutFillVolumes& v, const geo::RasterHeader& header, double cellArea, geo::NumberFormat f) {
    using geo::intToText;
    auto measureText = [f](double value) { return cli::measureText(value, f); };
    std::cout << "Cut:        " << measureText(v.cut) << " m3 over " << measureText(v.cutArea) << " m2, "
              << intToText(v.cutCells) << " cells (the second grid deeper: material removed)\n";
    std::cout << "Fill:       " << measureText(v.fill) << " m3 over " << measureText(v.fillArea) << " m2, "
              << intToText(v.fillCells) << " cells (the second grid shallower: material added)\n";
    std::cout << "Net:        " << measureText(v.net) << " m3 (cut - fill)\n";
    std::cout << "Cells:      " << intToText(v.comparedCells) << " compared, " << intToText(v.noDataCells)
              << " left out for no data\n";
    std::cout << "Cell area:  " << geo::floatToText(cellArea, f) << " m2 (dx " << floatText(header.dx, f) << ", dy "
              << floatText(header.dy, f) << ")\n";
}

void printJson(const geo::CutFillVolumes& v, double cellArea, const std::vector<std::string>& warnings) {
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
    std::cout << j.dump(2) << '\n';
}

}  // namespace

int runDiff(const DiffOptions& o) {
    WarningPrinter warnings;
    LoadedRaster first;
    loadRaster(o.raster, first, warnings);
    LoadedRaster second;
    RasterOptions secondOptions = o.raster;
    secondOptions.file = o.second;
    loadRaster(secondOptions, second, warnings);

    const geo::EditCellMatrix& a = first.data.grid.matrix;
    const geo::EditCellMatrix& b = second.data.grid.matrix;
    geo::requireSameCells(a, first.data.header, b, second.data.header, o.raster.numbers);
    const double area = geo::cellArea(first.data.header);
    const geo::CutFillVolumes v =
        o.hasRegion ? geo::cutFillVolumes(a, b, area, o.region) : geo::cutFillVolumes(a, b, area);

    // Written before anything is printed: a failed write leaves only its error.
    if (!o.out.empty()) {
        geo::RasterHeader header = first.data.header;
        TerminalProgress writing("Writing");
        geo::saveGrid(o.out, geo::differenceGrid(a, b), header, o.raster.numbers, writing);
    }
    if (o.json)
        printJson(v, area, warnings.texts);
    else
        printText(v, first.data.header, area, o.raster.numbers);
    return 0;
}

}  // namespace cli
