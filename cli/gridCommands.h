#pragma once
// The raster commands of depthforge-cli: info, export and decimate. Each takes its
// options as typed and returns the exit code; failures throw (cli::CommandError and the
// core's errors) to the one catch in main.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "baseTypes.h"
#include "cliSupport.h"
#include "gridEdits.h"
#include "gridExport.h"

namespace cli {

struct InfoOptions {
    RasterOptions raster;
    bool json = false;
};

// "X,Y;X,Y;...": whole numbers, X the column, Y the row.
geo::CellPolygon parseRegion(const std::string& text);

// The range of --range, columns X0 to X1 and rows Y0 to Y1.
struct TypedRange {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};
// "X0:X1,Y0:Y1" of whole numbers; nothing when the text has another shape or a part
// is not a whole number.
std::optional<TypedRange> parseRange(const std::string& text);
// "XMIN,YMIN,XMAX,YMAX" of numbers in the given format (separated by semicolons where
// the format reads decimal commas and the text holds a semicolon); nothing when the
// text has another shape, a part is not a number, or a minimum is not below its maximum.
std::optional<geo::MapWindow> parseWindow(const std::string& text, geo::NumberFormat format);

struct ExportOptions {
    RasterOptions raster;
    OutputOptions out;
    bool xyz = false;
    std::optional<TypedRange> range;       // default: the whole grid
    std::optional<geo::MapWindow> window;  // a range in map coordinates instead
    bool hasRegion = false;
    geo::CellPolygon region;  // cells; default: the whole grid as it is when an edit runs
    std::optional<RegionSource> regionSource;  // in map coordinates or from a file instead
    std::vector<geo::GridEdit> operations;
    std::string logOut;  // the edit log of the operations applied; "" for none
    // Edits a command makes from the data set as loaded (a channel placed by the grid's
    // header), applied before the operations; empty for none.
    std::function<std::vector<geo::GridEdit>(const geo::DataSet&)> editsOnLoad;
};

struct DecimateOptions {
    RasterOptions raster;
    OutputOptions out;
    int factor = 2;
};

// depthforge-cli apply: the edit log's steps replayed on its source file, written as
// export writes (OUT, --xyz, --range in `output`; output.raster.file is FILE).
struct ApplyOptions {
    ExportOptions output;
    std::string log;
    // The survey files of the log's patches (matched by size and SHA-256); the paths a log
    // names are never opened.
    std::vector<std::string> surveys;
};

int runInfo(const InfoOptions& options);
int runExport(const ExportOptions& options);
int runApply(const ApplyOptions& options);
int runDecimate(const DecimateOptions& options);

}  // namespace cli
