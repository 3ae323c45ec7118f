/*
 * Runs a raster import from file name to result: the header, or failing that a scan of the bare
 * matrix, supplies the dimensions and delimiter that fillFromText needs. The caller's header is
 * replaced only once the grid is filled, and the export range and preview come last because they
 * depend on the finished grid.
 */
#include "rasterLoader.h"

#include <utility>

#include "textReader.h"

namespace geo {

CellRange resetExportRange(const EditCellMatrix& grid) {
    CellRange r;
    r.firstColumn = 0;
    r.firstRow = 0;
    if (grid.rows() == 0) {
        r.lastColumn = 0;
        r.lastRow = -1;
    } else {
        // Both ends are inclusive, so a grid of 4 columns and 3 rows gives last column 3 and last
        // row 2.
        r.lastColumn = grid.cols() - 1;
        r.lastRow = grid.rows() - 1;
    }
    return r;
}

RasterLoadResult loadRasterFile(const std::string& fileName, const RasterLoadOptions& options, EditableGrid& grid,
                                RasterHeader& header, ImportLocation& location, Progress& countProgress,
                                Progress& fillProgress, Messages& messages) {
    TextReader sr(fileName);
    RasterLoadResult res;
    // The header is read into a copy: a load that fails keeps the data set's own.
    RasterHeader newHeader = header;
    if (newHeader.readHeader(sr)) {
        res.rows = newHeader.nrows;
        res.columns = newHeader.ncols;
        res.headerRows = newHeader.headerRows;
        res.delimiter = ' ';
        res.esri = true;
    } else {
        // A failed header parse has moved the reader, so the scan must start over from the
        // beginning of the text.
        scanMatrixLayout(sr, 0, countProgress, res.rows, res.columns, res.delimiter);
        res.headerRows = 0;
    }
    if (res.rows == 0 || res.columns == 0) messages.information(kMsgZeroDimension);

    grid.fillFromText(sr, res.rows, res.columns, res.headerRows, options.maxDepth, options.maxHeight, res.delimiter,
                      newHeader, fillProgress, messages, location, options.fill);
    // Must stay after the fill: an exception there then leaves the caller's header untouched.
    header = std::move(newHeader);

    res.exportRange = resetExportRange(grid.matrix);
    res.preview = previewLines(sr, res.exportRange, res.headerRows);
    return res;
}

}  // namespace geo
