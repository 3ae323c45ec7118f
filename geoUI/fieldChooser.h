#pragma once
// The field chooser: which numeric attribute field holds the contours' heights, or heights
// from the shape points (result 8). The vector import fills the list and reads the answer.

#include "modalResult.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace geoui {

class TchooseFieldForm : public TModalForm {
    Q_OBJECT
public:
    explicit TchooseFieldForm(QWidget* parent = nullptr);

    QListWidget* lbFields;
    QLabel* lbNoNumericalFields;
    QPushButton* btGetZFromPoints;
    QPushButton* btOK;
    QPushButton* btCancel;
};

}  // namespace geoui
