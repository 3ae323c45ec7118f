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

// The units of the volumes and areas: metres where the grid's coordinate system gives
// them, otherwise the grid's own units, named as such.
const char* volumeUnit(const geo::CellAreas& areas) { return areas.squareMetres() ? "m3" : "units3"; }
const char* areaUnit(const geo::CellAreas& areas) { return areas.squareMetres() ? "m2" : "units2"; }

void printText(std::ostream& out, const geo::CutFillVolumes& v, const geo::RasterHeader& header,
               const geo::CellAreas& areas, geo::NumberFormat f) {
    using geo::intToText;
    auto measureText = [f](double value) { return cli::measureText(value, f); };
    const std::string volume = volumeUnit(areas), area = areaUnit(areas);
    out << "Cut:        " << measureText(v.cut) << " " << volume << " over " << measureText(v.cutArea) << " " << area
        << ", " << intToText(v.cutCells) << " cells (the second grid deeper: material removed)\n";
    out << "Fill:       " << measureText(v.fill) << " " << volume << " over " << measureText(v.fillArea) << " "
        << area << ", " << intToText(v.fillCells) << " cells (the second grid shallower: material added)\n";
    out << "Net:        " << measureText(v.net) << " " << volume << " (cut - fill)\n";
    out << "Cells:      " << intToText(v.comparedCells) << " compared, " << intToText(v.noDataCells)
        << " left out for no data\n";
    if (areas.byRow.empty())
        out << "Cell area:  " << geo::floatToText(areas.uniform, f) << " " << area << " (dx " << floatText(header.dx, f)
            << ", dy " << floatText(header.dy, f) << "), " << areas.description << "\n";
    else
        out << "Cell area:  " << measureText(areas.byRow.front()) << " " << area << " in the northern row to "
            << measureText(areas.byRow.back()) << " " << area << " in the southern row, " << areas.description
            << "\n";
}

void printJson(std::ostream& out, const geo::CutFillVolumes& v, const geo::CellAreas& areas,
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
    // One area for every cell, or null where the rows differ (cell_area_rows, north first).
    if (areas.byRow.empty())
        j["cell_area"] = areas.uniform;
    else
        j["cell_area"] = nullptr;
    if (!areas.byRow.empty()) j["cell_area_rows"] = areas.byRow;
    j["area_unit"] = areaUnit(areas);
    j["area_basis"] = areas.basis == geo::CellAreas::Basis::projected   ? "projected"
                      : areas.basis == geo::CellAreas::Basis::ellipsoid ? "ellipsoid"
                                                                        : "grid units";
    j["warnings"] = warnings;
    out << j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

}  // namespace

int runDiff(const DiffOptions& o) {
    requireOutputsApart({{"A", o.raster.file}, {"B", o.second},
                         {"--region-file", o.regionSource ? o.regionSource->file : ""}},
                        {{"OUT", o.out.file}});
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
    // Cells of different systems are not the same places, whatever their numbers say.
    if (std::string message = geo::coordinateSystemMismatch(first.data.header, second.data.header); !message.empty())
        throw geo::GridMismatch(message);
    geo::requireSameCells(a, first.data.header, b, second.data.header, f);
    // The areas of the system that is known: a grid without one is taken to lie in the other's.
    geo::RasterHeader measured = first.data.header;
    if (!measured.crs.known()) measured.crs = second.data.header.crs;
    const geo::CellAreas areas = geo::cellAreasOf(measured, a.rows());
    const geo::CellPolygon region =
        o.regionSource ? regionOnCells(*o.regionSource, first.data, f) : o.region;
    const geo::CutFillVolumes v = o.hasRegion || o.regionSource ? geo::cutFillVolumes(a, b, areas, region)
                                                                : geo::cutFillVolumes(a, b, areas);

    // Written before anything is printed: a failed write leaves only its error.
    if (!o.out.file.empty()) {
        geo::RasterHeader header = first.data.header;
        TerminalProgress writing("Writing", o.raster.common.quiet);
        geo::saveComputedGrid(o.out.file, geo::differenceGrid(a, b), o.out.save, header, f, writing, warnings);
    }
    // The grid on standard output: the volumes go to standard error beside the warnings.
    std::ostream& out = geo::isStandardStream(o.out.file) ? std::cerr : std::cout;
    if (o.json)
        printJson(out, v, areas, warnings.texts);
    else
        printText(out, v, first.data.header, areas, f);
    return 0;
}

}  // namespace cli
