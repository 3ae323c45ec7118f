#pragma once
// The Options dialog: the UTM zone, which takes effect as it is typed, whether raster
// positions are longitude/latitude degrees (then a loaded grid is re-gridded onto metres),
// and the decimals the text exports write (one by default), each taking effect at once.

#include "modalDialog.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace geo {
struct LocationChoice;
}

namespace geoui {

class OptionsDialog : public ModalDialog {
    Q_OBJECT
public:
    // location and exportDecimals outlive the dialog.
    OptionsDialog(geo::LocationChoice& location, int& exportDecimals, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void zoneTyped();
    void degreesToggled();

    geo::LocationChoice& location_;
    int& exportDecimals_;
    QLineEdit* zoneEdit_;           // edUTMZ
    QCheckBox* degreesCheck_;       // cbDegrees
    QSpinBox* decimalsBox_;         // sbDecimals
    bool showingLocation_ = false;  // the controls are being set from the location
};

}  // namespace geoui
