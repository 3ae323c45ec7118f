#pragma once
// The field chooser: which numeric attribute field holds the contours' heights, or heights
// from the shape points (result 8). The vector import fills the list and reads the answer.

#include "modalDialog.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace geoui {

class FieldChooserDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit FieldChooserDialog(QWidget* parent = nullptr);

    QListWidget* lbFields;
    QLabel* lbNoNumericalFields;
    QPushButton* btGetZFromPoints;
    QPushButton* btOK;
    QPushButton* btCancel;
};

}  // namespace geoui
