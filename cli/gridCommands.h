#pragma once
// The raster commands of depthforge-cli: info, export and decimate. Each takes its
// options as typed and returns the exit code; failures throw (cli::CommandError and the
// core's errors) to the one catch in main.

#include <string>
#include <vector>

#include "baseTypes.h"
#include "cliSupport.h"
#include "gridEdits.h"

namespace cli {

struct InfoOptions {
    RasterOptions raster;
    bool json = false;
};

// "raise:M", "lower:M", "set:D", "reset", "negate", "mirror-ew", "mirror-ns", "rotate" as
// the editor's edit; raise, lower and set get their region when they are applied. Throws
// std::invalid_argument (an unknown name, a missing or extra value), the conversion
// error of the number, or the editor's refusal of a depth that is not a number.
geo::GridEdit parseOperation(const std::string& text, geo::NumberFormat format);
// "X,Y;X,Y;...": whole numbers, X the column, Y the row.
geo::CellPolygon parseRegion(const std::string& text);

struct ExportOptions {
    RasterOptions raster;
    std::string out;
    bool xyz = false;
    bool hasRange = false;
    std::string x0, x1, y0, y1;   // the range edits as typed
    bool hasRegion = false;
    geo::CellPolygon region;  // cells; default: the whole grid as it is when an edit runs
    std::vector<geo::GridEdit> operations;
    std::string logOut;  // the edit log of the operations applied; "" for none
};

// "X0:X1,Y0:Y1" into the four range texts; false when the text has another shape.
bool splitRange(const std::string& text, ExportOptions& options);

struct DecimateOptions {
    RasterOptions raster;
    std::string out;
    std::string factor;
};

// depthforge-cli apply: the edit log's steps replayed on its source file, written as
// export writes (OUT, --xyz, --range in `output`; output.raster.file is FILE).
struct ApplyOptions {
    ExportOptions output;
    std::string log;
};

int runInfo(const InfoOptions& options);
int runExport(const ExportOptions& options);
int runApply(const ApplyOptions& options);
int runDecimate(const DecimateOptions& options);

}  // namespace cli
