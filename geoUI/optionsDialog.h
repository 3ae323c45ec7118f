#pragma once
// The Options dialog: the UTM zone, which takes effect as it is typed, and whether raster
// positions are longitude/latitude degrees (then a loaded grid is re-gridded onto metres).

#include "modalDialog.h"

class QCheckBox;
class QLineEdit;

namespace geo {
class ImportLocation;
}

namespace geoui {

class OptionsDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit OptionsDialog(geo::ImportLocation& location, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void zoneTyped();
    void degreesToggled();

    geo::ImportLocation& location_;
    QLineEdit* zoneEdit_;           // edUTMZ
    QCheckBox* degreesCheck_;       // cbDegrees
    bool showingLocation_ = false;  // the controls are being set from the location
};

}  // namespace geoui
