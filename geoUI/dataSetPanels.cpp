#include "dataSetPanels.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

#include "mainWindowWidgets.h"
#include "numberText.h"
#include "rasterHeader.h"

namespace geoui {

namespace {

QString intText(std::int64_t n) { return QString::fromStdString(geo::intToText(n)); }

double limitFromEdit(const QLineEdit* edit) {
    const std::string text = edit->text().toStdString();
    return geo::isNumeric(text) ? geo::textToFloat(text) : 12000.0;
}

}  // namespace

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

void DataSetPanels::showHeader(const geo::RasterHeader& header, int rows, int columns) {
    widgets_.headerPanel->show();
    widgets_.headerRowsLabel->setText(QStringLiteral("Rows:      ") + intText(rows));
    widgets_.headerColumnsLabel->setText(QStringLiteral("Columns:   ") + intText(columns));
    widgets_.eastingLabel->setText(QStringLiteral("Easting:  ") + intText(geo::safeRound(header.easting, 0)) +
                                   QStringLiteral(" m"));
    widgets_.northingLabel->setText(QStringLiteral("Northing: ") + intText(geo::safeRound(header.northing, 0)) +
                                    QStringLiteral(" m"));
    widgets_.cellSizeLabel->setText(QStringLiteral("Cell size: ") +
                                    QString::fromStdString(geo::floatToText(geo::roundToTenth(header.cellsize))) +
                                    QStringLiteral(" m"));
}

void DataSetPanels::hideHeader() { widgets_.headerPanel->hide(); }

void DataSetPanels::showPreview(const std::vector<geo::PreviewLine>& lines) {
    QTextEdit* preview = widgets_.filePreview;
    preview->clear();
    QTextCursor cursor(preview->document());
    cursor.beginEditBlock();
    bool first = true;
    for (const geo::PreviewLine& line : lines) {
        if (!first) cursor.insertBlock();
        first = false;
        QTextCharFormat format;
        format.setForeground(QColor(geo::redOf(line.colour), geo::greenOf(line.colour), geo::blueOf(line.colour)));
        // A row of a big grid is tens of thousands of characters; laying out all of them
        // would stall the window for no visible gain in a column this narrow.
        constexpr std::size_t kShownCharacters = 2000;
        QString text = QString::fromLocal8Bit(line.text.data(),
                                              static_cast<qsizetype>(std::min(line.text.size(), kShownCharacters)));
        if (line.text.size() > kShownCharacters) text += QChar(0x2026);
        cursor.insertText(text, format);
    }
    cursor.endEditBlock();
    preview->moveCursor(QTextCursor::Start);
}

void DataSetPanels::setPreviewVisible(bool visible) { widgets_.filePreview->setVisible(visible); }

double DataSetPanels::maxImportDepth() const { return limitFromEdit(widgets_.maxImportDepthEdit); }

double DataSetPanels::maxImportHeight() const { return limitFromEdit(widgets_.maxImportHeightEdit); }

geo::TExportFields DataSetPanels::exportFields() const {
    geo::TExportFields fields;
    fields.edMaxImportDepth = widgets_.maxImportDepthEdit->text().toStdString();
    fields.edMaxImportHeight = widgets_.maxImportHeightEdit->text().toStdString();
    fields.edSubx0 = widgets_.firstColumnEdit->text().toStdString();
    fields.edSubx1 = widgets_.lastColumnEdit->text().toStdString();
    fields.edSuby0 = widgets_.firstRowEdit->text().toStdString();
    fields.edSuby1 = widgets_.lastRowEdit->text().toStdString();
    return fields;
}

}  // namespace geoui
