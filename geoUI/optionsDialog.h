#pragma once
// The Options dialog: the UTM zone, which takes effect as it is typed, and whether raster
// positions are longitude/latitude degrees (then a loaded grid is re-gridded onto metres).

#include "modalDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace geo {
class ImportLocation;
}

namespace geoui {

class OptionsDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit OptionsDialog(geo::ImportLocation& location, QWidget* parent = nullptr);

    QLabel* lbUTMZ;
    QLineEdit* edUTMZ;
    QCheckBox* cbDegrees;
    QPushButton* btOK;

    void edUTMZChange();
    void cbDegreesClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showZone();

    geo::ImportLocation& location_;
    bool updateFromCode = false;
};

}  // namespace geoui
