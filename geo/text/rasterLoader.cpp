/*
 * Loads a raster text into an editable grid, taking its layout from an ESRI header or, failing
 * that, from a scan of the lines. Both kinds then take the same path: the grid is filled, header
 * and location are handed over, and the export range and preview are drawn from the new grid.
 */
#include "rasterLoader.h"

#include <utility>

#include "errors.h"
#include "textReader.h"

namespace geo {

CellRange wholeGridRange(const EditCellMatrix& grid) {
    CellRange r;
    r.firstColumn = 0;
    r.firstRow = 0;
    // lastRow -1 makes the usual count, lastRow - firstRow + 1, come out as 0 rows.
    if (grid.rows() == 0) {
        r.lastColumn = 0;
        r.lastRow = -1;
    } else {
        r.lastColumn = grid.cols() - 1;
        r.lastRow = grid.rows() - 1;
    }
    return r;
}

ImportLimits importLimitsFromText(std::string_view maxDepth, std::string_view maxHeight, NumberFormat format) {
    const ImportLimits defaults;
    auto read = [format](std::string_view text, double fallback) {
        return isNumeric(text, format) ? textToFloat(text, format) : fallback;
    };
    return {read(maxDepth, defaults.maxDepth), read(maxHeight, defaults.maxHeight)};
}

RasterLoadResult loadRasterFile(const std::string& fileName, const RasterLoadOptions& options, EditableGrid& grid,
                                RasterHeader& header, LocationChoice& location, Progress& countProgress,
                                Progress& fillProgress, Messages& messages) {
    TextReader text(fileName);
    return loadRasterText(text, options, grid, header, location, countProgress, fillProgress, messages);
}

RasterLoadResult loadRasterText(TextReader& text, const RasterLoadOptions& options, EditableGrid& grid,
                                RasterHeader& header, LocationChoice& location, Progress& countProgress,
                                Progress& fillProgress, Messages& messages) {
    RasterLoadResult res;
    // The header is read into a copy: a load that fails keeps the data set's own.
    RasterHeader newHeader = header;
    // Cleared so that the coordinate system of the data set loaded before does not pass to the new
    // grid.
    newHeader.crs = {};
    if (newHeader.readHeader(text, options.numbers)) {
        res.layout.rows = newHeader.nrows;
        res.layout.columns = newHeader.ncols;
        res.layout.headerRows = newHeader.headerRows;
        res.layout.delimiter = ' ';
        res.esri = true;
        res.file.format = "AAIGrid";
        res.file.formatName = "Arc/Info ASCII Grid";
    } else {
        res.layout = scanMatrixLayout(text, 0, countProgress, options.numbers);
    }
    if (res.layout.rows == 0 || res.layout.columns == 0) messages.information(kMsgZeroDimension);

    grid.fillFromText(text, res.layout, options.limits, options.numbers, newHeader, options.location, fillProgress,
                      messages, options.fill);
    // Reached only when the fill has not thrown; until here the caller's header and location are
    // unchanged.
    header = std::move(newHeader);
    location = options.location;

    res.exportRange = wholeGridRange(grid.matrix);
    // previewLines rewinds the text itself, so it does not matter where the fill stopped reading.
    // A grid of 10 rows gives 9 preview lines.
    res.preview = previewLines(text, res.exportRange, res.layout.headerRows);
    return res;
}

}  // namespace geo
