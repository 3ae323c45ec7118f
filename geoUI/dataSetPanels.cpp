/*
 * Writes the grid's size, export range, header and file preview into the main window's widgets,
 * and reads the import limits and the range back from their edits. The class keeps no copy of what
 * it shows: the edits themselves hold the values between a show and a later read. Text is read at
 * the moment of the call, so the user's latest typing counts. Numbers with decimals are written
 * and read in the system's number format, so both directions agree on the decimal separator.
 */
#include "dataSetPanels.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

#include "dataSetFiles.h"
#include "mainWindowWidgets.h"
#include "numberFormat.h"
#include "numberText.h"
#include "rasterLoader.h"
#include "rasterHeader.h"

namespace geoui {

namespace {

QString intText(std::int64_t n) { return QString::fromStdString(geo::intToText(n)); }

}  // namespace

// Replaces whatever was typed in the four range edits. The indices are written as they are, with
// no shift to counting from 1, and exportRangeAsTyped later passes the same edits on as text.
void DataSetPanels::showSizeAndRange(const geo::EditCellMatrix& grid, const geo::CellRange& range) {
    const int rows = grid.rows();
    widgets_.columnCountLabel->setText(rows == 0
                                           ? QStringLiteral("x fields: 0  ")
                                           : QStringLiteral("x fields: ") + intText(grid.cols()) + QStringLiteral(" "));
    widgets_.rowCountLabel->setText(QStringLiteral("y lines: ") + intText(rows) + QStringLiteral(" "));
    widgets_.firstColumnEdit->setText(intText(range.firstColumn));
    widgets_.lastColumnEdit->setText(intText(range.lastColumn));
    widgets_.firstRowEdit->setText(intText(range.firstRow));
    widgets_.lastRowEdit->setText(intText(range.lastRow));
}

// The rounding is for display and leaves the header unchanged: the position is shown in whole
// metres and the cell size in tenths, so 12.34 reads as 12.3. The row and column counts come from
// the caller, not from the header.
void DataSetPanels::showHeader(const geo::RasterHeader& header, int rows, int columns, const QString& locationNote) {
    widgets_.headerPanel->show();
    widgets_.headerRowsLabel->setText(QStringLiteral("Rows:      ") + intText(rows));
    widgets_.headerColumnsLabel->setText(QStringLiteral("Columns:   ") + intText(columns));
    widgets_.eastingLabel->setText(QStringLiteral("Easting:  ") + intText(geo::safeRound(header.easting, 0)) +
                                   QStringLiteral(" m"));
    widgets_.northingLabel->setText(QStringLiteral("Northing: ") + intText(geo::safeRound(header.northing, 0)) +
                                    QStringLiteral(" m"));
    widgets_.cellSizeLabel->setText(
        QStringLiteral("Cell size: ") +
        QString::fromStdString(geo::floatToText(geo::roundToTenth(header.cellsize), systemNumberFormat())) +
        QStringLiteral(" m"));
    // The positions' coordinate system, where a file or the re-gridding gave one.
    const std::string system = geo::coordinateSystemSummary(header.crs);
    // The system and the note share one label: with both there are two lines, with the note alone
    // no empty line comes before it, and with neither the label is hidden.
    QString systemText = system.empty() ? QString() : QStringLiteral("System: ") + QString::fromStdString(system);
    // Why the Options' degrees choice was not applied: the file's own system won.
    if (!locationNote.isEmpty()) systemText += (systemText.isEmpty() ? QString() : QStringLiteral("\n")) + locationNote;
    widgets_.coordinateSystemLabel->setText(systemText);
    widgets_.coordinateSystemLabel->setVisible(!systemText.isEmpty());
}

void DataSetPanels::hideHeader() { widgets_.headerPanel->hide(); }

void DataSetPanels::showPreview(const std::vector<geo::PreviewLine>& lines) {
    QTextEdit* preview = widgets_.filePreview;
    preview->clear();
    QTextCursor cursor(preview->document());
    // Groups the insertions into one edit, so that the document is not laid out again after each
    // line. It must be closed by endEditBlock.
    cursor.beginEditBlock();
    bool first = true;
    for (const geo::PreviewLine& line : lines) {
        // A cleared document still has one empty block, which takes the first line. Starting a
        // block there too would leave a blank line at the top.
        if (!first) cursor.insertBlock();
        first = false;
        QTextCharFormat format;
        // Header lines red, data lines alternately black and grey.
        using Kind = geo::PreviewLine::Kind;
        format.setForeground(line.kind == Kind::header     ? QColor(255, 0, 0)
                             : line.kind == Kind::evenData ? QColor(0, 0, 0)
                                                           : QColor(128, 128, 128));
        // A row of a big grid is tens of thousands of characters; laying out all of them
        // would stall the window for no visible gain in a column this narrow.
        constexpr std::size_t kShownCharacters = 2000;
        // The limit is applied to the bytes before they are decoded, so only the part shown is
        // converted. A line of 5000 bytes gives its first 2000 and an ellipsis; one of exactly
        // 2000 is shown whole, without it.
        QString text = QString::fromLocal8Bit(line.text.data(),
                                              static_cast<qsizetype>(std::min(line.text.size(), kShownCharacters)));
        if (line.text.size() > kShownCharacters) text += QChar(0x2026);
        cursor.insertText(text, format);
    }
    cursor.endEditBlock();
    // Brings the view back to the first line, where a file's header would be.
    preview->moveCursor(QTextCursor::Start);
}

void DataSetPanels::setPreviewVisible(bool visible) { widgets_.filePreview->setVisible(visible); }

geo::ImportLimits DataSetPanels::importLimits() const {
    return geo::importLimitsFromText(widgets_.maxImportDepthEdit->text().toStdString(),
                                     widgets_.maxImportHeightEdit->text().toStdString(), systemNumberFormat());
}

// Reads all six edits, because the limits are checked along with the range. Nothing is written
// back to them, so a refused text stays for the user to correct.
geo::CellRange DataSetPanels::exportRangeAsTyped(const geo::EditCellMatrix& grid) const {
    auto typed = [](const QLineEdit* edit) { return edit->text().toStdString(); };
    const std::string depth = typed(widgets_.maxImportDepthEdit), height = typed(widgets_.maxImportHeightEdit);
    const std::string x0 = typed(widgets_.firstColumnEdit), x1 = typed(widgets_.lastColumnEdit);
    const std::string y0 = typed(widgets_.firstRowEdit), y1 = typed(widgets_.lastRowEdit);
    // The order is first and last column, then first and last row. All four are strings, so the
    // compiler would not notice a swap.
    return geo::exportRangeFromText(grid, {depth, height}, {x0, x1, y0, y1}, systemNumberFormat());
}

}  // namespace geoui
