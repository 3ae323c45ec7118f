#pragma once
// The xyz file format dialog: the first lines of an xyz file split as the import will split
// them, the column order, and how many leading lines to ignore (click the Ignore column).

#include <string>

#include <QGroupBox>

#include "modalDialog.h"

class QPushButton;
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

    RadioGroup* rg;
    QTableWidget* sg;
    QPushButton* btOK;
    QPushButton* btCancel;

    std::string inputText;    // the first lines of the chosen file, set before showing
    int ignoreRows = 0;       // leading lines to skip; kept between showings
    bool xyzOrder = true;     // easting, northing, depth; false: depth, easting, northing

    void refreshPreview();
    void rgClick();
    void sgSelectCell(int ACol, int ARow);

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace geoui
