#pragma once
// The "Import raster file" command without its dialogs, shared by the window and the CLI.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "baseTypes.h"
#include "dataSet.h"
#include "editableGrid.h"
#include "locationChoice.h"
#include "messages.h"
#include "numberText.h"
#include "progress.h"
#include "rasterHeader.h"
#include "rasterProbe.h"

namespace geo {

struct RasterLoadOptions {
    ImportLimits limits;   // deeper or higher values become no data
    NumberFormat numbers;  // how the file writes its numbers
    FillOptions fill;      // how the parse may share the work between threads
    // The user's zone and degrees choice; a file's own coordinate system overrides it
    // (files/dataSetFiles.h), the text loader alone applies it as it stands.
    LocationChoice location;
};

// The choices for a raster GDAL reads (files/dataSetFiles.h); text grids ignore them. Here
// so that an edit log can name them.
struct RasterChoice {
    int band = 1;                  // 1-based
    std::string subdataset;        // of a file of several grids: its variable name or number
    bool fileHoldsDepths = false;  // the values are depths positive down, not elevations up
    friend bool operator==(const RasterChoice&, const RasterChoice&) = default;
};

// What a file is, for the summaries of the header panel and the CLI's info.
struct RasterFileFacts {
    // GDAL's short and long names of the format: "AAIGrid" and "Arc/Info ASCII Grid" for
    // an ESRI ASCII grid, "GTiff" and "GeoTIFF", ...; "matrix" and "Delimited matrix"
    // for a bare matrix, which no GDAL driver reads.
    std::string format = "matrix";
    std::string formatName = "Delimited matrix";
    std::string dataType = "Float32";  // of the file's values as GDAL names it; text is held as Float32
    int band = 1;                      // the band read, of bandCount
    int bandCount = 1;
    std::optional<double> noDataValue;  // a GDAL raster's own, where it declares one
    std::string subdataset;             // GDAL's name of the grid read from a file of several
    // A patch's source map the file carries (a band described "patch source"): the cells
    // of each source, 0 the base, and the sources' names ("0=base;1=harbour.tif;...");
    // empty where it carries none.
    std::vector<std::int64_t> patchSourceCells;
    std::string patchSourceNames;
};

struct RasterLoadResult {
    RasterLayout layout;               // as the header or the line/field count gave it
    // Why the user's zone or degrees choice was not applied as it stands (the file's own
    // coordinate system won); empty when it was.
    std::string locationNote;
    bool esri = false;                 // the file has a valid ESRI header
    CellRange exportRange;             // wholeGridRange of the new grid
    std::vector<PreviewLine> preview;  // the preview lines of the file
    RasterFileFacts file;
};

// The range of the whole grid: columns 0..C-1 and rows 0..R-1; lastColumn 0 and lastRow
// -1 for a grid without rows.
CellRange wholeGridRange(const EditCellMatrix& grid);

// The load of the "Import raster file" command without its dialogs (the caller makes the
// plain-text test and asks before): header or line/field counts (countProgress), the
// zero-dimension warning, fillFromText with no-data rules, limits, the all-NaN-or-zero
// message and the re-gridding rule (fillProgress). Messages go to `messages` as they
// arise. On success `location` is the choice applied; on failure the exception propagates
// and grid, header and location are exactly as they were. The header's coordinate system is unknown afterwards unless the
// re-gridding set its zone's: a .prj is the caller's (the GDAL component reads it).
RasterLoadResult loadRasterFile(const std::string& fileName, const RasterLoadOptions& options, EditableGrid& grid,
                                RasterHeader& header, LocationChoice& location, Progress& countProgress,
                                Progress& fillProgress, Messages& messages);
inline RasterLoadResult loadRasterFile(const std::string& fileName, const RasterLoadOptions& options, DataSet& data,
                                       Progress& countProgress, Progress& fillProgress, Messages& messages) {
    return loadRasterFile(fileName, options, data.grid, data.header, data.location, countProgress, fillProgress,
                          messages);
}
// The same load from a text already open (a pipe read once, a text in memory).
RasterLoadResult loadRasterText(TextReader& text, const RasterLoadOptions& options, EditableGrid& grid,
                                RasterHeader& header, LocationChoice& location, Progress& countProgress,
                                Progress& fillProgress, Messages& messages);
inline RasterLoadResult loadRasterText(TextReader& text, const RasterLoadOptions& options, DataSet& data,
                                       Progress& countProgress, Progress& fillProgress, Messages& messages) {
    return loadRasterText(text, options, data.grid, data.header, data.location, countProgress, fillProgress,
                          messages);
}

// The import limits as the editor reads its two edits for a load: a text that is not a
// number gives the default, kDefaultImportLimit.
ImportLimits importLimitsFromText(std::string_view maxDepth, std::string_view maxHeight, NumberFormat format);

}  // namespace geo
