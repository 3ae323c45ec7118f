#pragma once
// The data set's read-outs around the picture: the grid's size and the export range's
// four edits in the left column, the ESRI header panel below them, and the file preview
// in the right column; and the import limits and range edits read back as typed.

#include <QString>
#include <vector>

#include "baseTypes.h"
#include "editableGrid.h"
#include "gridExport.h"
#include "rasterProbe.h"

namespace geo {
class RasterHeader;
}

namespace geoui {

struct MainWindowWidgets;

class DataSetPanels {
public:
    explicit DataSetPanels(const MainWindowWidgets& widgets) : widgets_(widgets) {}

    // "x fields: C " and "y lines: R " ("x fields: 0  " for a grid without rows), and the
    // range's first and last column and row in the four range edits.
    void showSizeAndRange(const geo::EditCellMatrix& grid, const geo::CellRange& range);
    // The header panel with the header's position, cell size and coordinate system for a
    // grid of rows x columns.
    void showHeader(const geo::RasterHeader& header, int rows, int columns, const QString& locationNote = {});
    void hideHeader();
    // The preview lines, coloured by their kind; a long line is cut at 2000 characters.
    void showPreview(const std::vector<geo::PreviewLine>& lines);
    void setPreviewVisible(bool visible);

    // The import limits as typed, the default where an edit does not hold a number.
    geo::ImportLimits importLimits() const;
    // The range as typed, after the export's checks of the limits and the range edits
    // against the grid (geo::Refusal with the message of the first that fails).
    geo::CellRange exportRangeAsTyped(const geo::EditCellMatrix& grid) const;

private:
    const MainWindowWidgets& widgets_;
};

}  // namespace geoui
