#pragma once
// The raster commands of depthforge-cli: info, export and decimate. Each takes its
// options as typed and returns the exit code; failures throw (cli::CommandError and the
// core's errors) to the one catch in main.

#include <string>
#include <vector>

#include "baseTypes.h"
#include "cliSupport.h"

namespace cli {

struct InfoOptions {
    RasterOptions raster;
    bool json = false;
};

// One editor command applied before an export, in the order given.
struct GridOperation {
    enum Kind { kRaise, kLower, kSet, kReset, kNegate, kMirrorEW, kMirrorNS, kRotate } kind = kReset;
    double value = 0;
};

// "raise:M", "lower:M", "set:D", "reset", "negate", "mirror-ew", "mirror-ns", "rotate".
// Throws std::invalid_argument (an unknown name, a missing or extra value) or the
// conversion error of the number.
GridOperation parseOperation(const std::string& text);
// "X,Y;X,Y;...": whole numbers, X the column, Y the row.
geo::CellPolygon parseRegion(const std::string& text);

struct ExportOptions {
    RasterOptions raster;
    std::string out;
    bool xyz = false;
    bool hasRange = false;
    std::string x0, x1, y0, y1;   // the range edits as typed
    bool hasRegion = false;
    geo::CellPolygon region;  // cells; default: the whole grid
    std::vector<GridOperation> operations;
};

// "X0:X1,Y0:Y1" into the four range texts; false when the text has another shape.
bool splitRange(const std::string& text, ExportOptions& options);

struct DecimateOptions {
    RasterOptions raster;
    std::string out;
    std::string factor;
};

int runInfo(const InfoOptions& options);
int runExport(const ExportOptions& options);
int runDecimate(const DecimateOptions& options);

}  // namespace cli
