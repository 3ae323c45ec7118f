#pragma once
// The field chooser: which numeric attribute field holds the contours' heights, or heights
// from the shape points (result 8). The vector import fills the list and reads the answer.

#include <QStringList>

#include "modalDialog.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace geoui {

class FieldChooserDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit FieldChooserDialog(QWidget* parent = nullptr);

    // Lists the numeric fields (their summaries), the first one selected; without any, the
    // dialog says so and OK is disabled.
    void showFields(const QStringList& fields);
    // The row of the field chosen with OK; -1 when none is selected.
    int chosenRow() const;

private:
    QListWidget* fieldList_;        // lbFields
    QLabel* noNumericFieldsLabel_;  // lbNoNumericalFields
    QPushButton* okButton_;         // btOK
};

}  // namespace geoui
