/*
 * Shows the first lines of an xyz file split into fields, and lets the user pick the column order
 * and how many leading lines to ignore. Showing the dialog, clicking an order button and clicking
 * the Ignore column all end in refreshPreview, which rebuilds the table from fileStart_,
 * ignoreRows_ and xyzOrder_. The table holds no state of its own, so a handler must change those
 * members first and refresh afterwards. Setting the file text alone redraws nothing, which is why
 * it has to be set before the dialog is shown.
 */
#include "xyzFormatDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>
#include <vector>

#include "fieldSplitting.h"
#include "rasterProbe.h"

namespace geoui {

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(caption, parent) {
    auto* layout = new QGridLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        b->setObjectName(QStringLiteral("item%1").arg(i));
        // Fills row by row: with 2 columns, item 3 lands in row 1, column 1. The column count must
        // not be 0, as it is the divisor.
        layout->addWidget(b, i / columns, i % columns);
        // QRadioButton emits clicked for a user's click but not for setChecked, so setItemIndex
        // changes the choice without announcing it.
        connect(b, &QRadioButton::clicked, this, &RadioGroup::clicked);
        items_ << b;
    }
}

int RadioGroup::itemIndex() const {
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i]->isChecked()) return i;
    return -1;
}

void RadioGroup::setItemIndex(int index) {
    // An index out of range leaves the current choice as it is.
    if (index >= 0 && index < items_.size()) items_[index]->setChecked(true);
}

// QList::value gives a null pointer for an index out of range, so callers must check the result.
QRadioButton* RadioGroup::item(int index) const { return items_.value(index); }

namespace {

// The text's lines, broken at CR, LF or CR LF; a break at the very end adds no line.
std::vector<std::string_view> textLines(std::string_view text) {
    // The views point into the caller's text, which must outlive them unchanged. For example,
    // "a\r\n\nb" gives "a", "" and "b": blank lines are kept, so positions match the file's line
    // numbers.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        // Steps over the LF of a CR LF pair, which would otherwise count as a further, empty line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

}  // namespace

XyzFormatDialog::XyzFormatDialog(QWidget* parent) : ModalDialog(parent) {
    setObjectName(QStringLiteral("xyzChooserFrm"));
    setWindowTitle(QStringLiteral("xyz file format"));
    columnOrder_ = new RadioGroup(
        QStringLiteral("Column order"),
        {QStringLiteral("Easting, northing, depth (xyz)"), QStringLiteral("Depth, easting, northing (zxy)")}, 2, this);
    columnOrder_->setObjectName(QStringLiteral("rg"));
    // Must agree with the initial xyzOrder_ of true, since no click is signalled here to bring the
    // two into line.
    columnOrder_->setItemIndex(0);
    linesTable_ = new QTableWidget(this);
    linesTable_->setObjectName(QStringLiteral("sg"));
    linesTable_->setColumnCount(5);
    // Row 0 and column 0 of the table itself serve as headers, so a table row number equals the
    // 1-based number of the file line it shows.
    linesTable_->horizontalHeader()->hide();
    linesTable_->verticalHeader()->hide();
    linesTable_->horizontalHeader()->setDefaultSectionSize(100);
    linesTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    linesTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("btOK"));
    okButton->setDefault(true);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("btCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 8, 32, 16);
    layout->addWidget(columnOrder_);
    layout->addSpacing(12);
    layout->addWidget(linesTable_, 1);
    layout->addLayout(buttons);

    connect(columnOrder_, &RadioGroup::clicked, this, [this] { orderClicked(); });
    connect(linesTable_, &QTableWidget::cellClicked, this, [this](int row, int column) { cellClicked(row, column); });
    connect(okButton, &QPushButton::clicked, this, [this] { done(mrOk); });
    // Neither button touches ignoreRows_ or xyzOrder_, so choices made before Cancel remain
    // readable and reappear at the next showing.
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    resize(561, 692);
}

void XyzFormatDialog::showEvent(QShowEvent* event) {
    refreshPreview();
    ModalDialog::showEvent(event);
}

void XyzFormatDialog::orderClicked() {
    xyzOrder_ = columnOrder_->itemIndex() == 0;
    refreshPreview();
}

void XyzFormatDialog::cellClicked(int row, int column) {
    // Row 0 holds the captions, so only clicks on file lines in the Ignore column count. With 3
    // lines ignored, clicking row 5 makes it 5, clicking row 2 makes it 2, and clicking row 3
    // again also makes it 2.
    if (column != 1 || row <= 0) return;
    if (row == ignoreRows_)
        --ignoreRows_;  // a second click on the last ignored row releases it
    else
        ignoreRows_ = row;
    refreshPreview();
}

void XyzFormatDialog::refreshPreview() {
    const std::vector<std::string_view> lines = textLines(fileStart_);
    // At most 15 lines are shown, plus the caption row; an empty text leaves the captions alone.
    const int dataRows = std::min<int>(15, static_cast<int>(lines.size()));
    linesTable_->setRowCount(dataRows + 1);
    const QColor fixedBackground = palette().color(QPalette::Button);
    const QColor ignoredText(128, 128, 128);

    auto setCell = [&](int row, int column, const QString& text) {
        auto* item = new QTableWidgetItem(text);
        if (row == 0 || column == 0) {
            // The header row and the row numbers are fixed: shown, never selected.
            item->setFlags(Qt::ItemIsEnabled);
            item->setBackground(fixedBackground);
        } else {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (column > 1 && row <= ignoreRows_) item->setForeground(ignoredText);
        }
        // The table takes ownership of the item and deletes the one it replaces, so repeated
        // refreshes do not pile up items.
        linesTable_->setItem(row, column, item);
    };

    const QStringList header =
        xyzOrder_ ? QStringList{"Row", "Ignore", "x", "y", "z"} : QStringList{"Row", "Ignore", "z", "x", "y"};
    for (int c = 0; c < 5; ++c) setCell(0, c, header[c]);
    // Split as the import splits: by the delimiter its first data line shows.
    const std::size_t firstData = static_cast<std::size_t>(std::max(ignoreRows_, 0));
    // ignoreRows_ as a 0-based index is the first line kept: with 2 ignored it is lines[2], shown
    // in row 3. The count can exceed the lines of a shorter file loaded later, hence the bounds
    // check and the empty view.
    const char delimiter = geo::xyzFieldDelimiter(firstData < lines.size() ? lines[firstData] : std::string_view{});
    for (int r = 1; r <= dataRows; ++r) {
        const std::vector<std::string> fields = geo::splitFields(lines[static_cast<std::size_t>(r - 1)], delimiter);
        setCell(r, 0, QString::number(r));
        setCell(r, 1, r - 1 < ignoreRows_ ? QStringLiteral("y") : QString());
        // Fields stay in file order whichever order is chosen; only the captions above them
        // change. Missing fields give blank cells, and those after the third are not shown.
        for (int k = 0; k < 3; ++k)
            setCell(r, k + 2,
                    k < static_cast<int>(fields.size())
                        ? QString::fromLatin1(fields[k].data(), static_cast<qsizetype>(fields[k].size()))
                        : QString());
    }
}

}  // namespace geoui
