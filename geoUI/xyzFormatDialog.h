#pragma once
// The xyz file format dialog: the first lines of an xyz file split as the import will split
// them, the column order, and how many leading lines to ignore (click the Ignore column).

#include <string>
#include <utility>

#include <QGroupBox>

#include "modalDialog.h"

class QRadioButton;
class QTableWidget;

namespace geoui {

// A captioned group of radio buttons laid out in columns; itemIndex is the checked one.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent = nullptr);
    int itemIndex() const;
    void setItemIndex(int index);
    QRadioButton* item(int index) const;

signals:
    void clicked();

private:
    QList<QRadioButton*> items_;
};

class XyzFormatDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit XyzFormatDialog(QWidget* parent = nullptr);

    // The first lines of the chosen file, set before showing.
    void setFileStart(std::string text) { fileStart_ = std::move(text); }
    const std::string& fileStart() const { return fileStart_; }
    // Leading lines to skip; kept between showings.
    int ignoreRows() const { return ignoreRows_; }
    // Easting, northing, depth; false: depth, easting, northing. Kept between showings.
    bool xyzOrder() const { return xyzOrder_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshPreview();
    void orderClicked();
    // A click on the Ignore column ignores the lines down to the one clicked; a second
    // click on the last one ignored releases it.
    void cellClicked(int row, int column);

    RadioGroup* columnOrder_;   // rg
    QTableWidget* linesTable_;  // sg
    std::string fileStart_;
    int ignoreRows_ = 0;
    bool xyzOrder_ = true;
};

}  // namespace geoui
