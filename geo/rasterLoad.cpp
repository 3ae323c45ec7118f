/*
 * Loads a raster text into a grid in one pass of steps: try the ESRI header, fall back to counting
 * lines and fields, fill the grid, then derive the export range and the preview. The same reader
 * serves every step, and the header is handed over only after the fill has succeeded.
 */
#include "rasterLoad.h"

#include <utility>

#include "textReader.h"

namespace geo {

TRect resetExportRange(const TBaseDiffMatrix& grid) {
    TRect r;
    r.Left = 0;
    r.Bottom = 0;
    if (grid.rows() == 0) {
        // Top below Bottom marks a range without rows, since Top - Bottom + 1 is then 0.
        r.Right = 0;
        r.Top = -1;
    } else {
        r.Right = grid.cols() - 1;
        r.Top = grid.rows() - 1;
    }
    return r;
}

TRasterLoadResult loadRasterFile(const std::string& fileName, const TRasterLoadOptions& options,
                                 TContainer& grid, TESRIData& header, TImportedLocation& location,
                                 Progress& countProgress, Progress& fillProgress, Messages& messages) {
    TextReader sr(fileName);
    TRasterLoadResult res;
    // The header is read into a copy: a load that fails keeps the data set's own.
    TESRIData newHeader = header;
    if (newHeader.readHeader(sr)) {
        res.rows = newHeader.nrows;
        res.columns = newHeader.ncols;
        res.headerRows = newHeader.nHeaderRows;
        res.delimiter = ' ';
        res.esri = true;
    } else {
        TMyFileReader::getLineAndFieldCounts(sr, 0, countProgress, res.rows, res.columns, res.delimiter);
        res.headerRows = 0;
    }
    // The message only warns; the fill still runs with the zero count.
    if (res.rows == 0 || res.columns == 0) messages.information(kMsgZeroDimension);

    grid.setMatWithFile(sr, res.rows, res.columns, res.headerRows, options.maxDepth, options.maxHeight,
                        res.delimiter, newHeader, fillProgress, messages, location, options.fill);
    header = std::move(newHeader);

    // Taken from the filled matrix, not from res.rows and res.columns, which keep the counts found
    // in the file.
    res.exportRange = resetExportRange(grid.mat);
    res.preview = TMyFileReader::fillRichEdit(sr, res.exportRange, res.headerRows);
    return res;
}

}  // namespace geo
