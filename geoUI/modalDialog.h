#pragma once
// Modal results of the dialogs, and a dialog base whose window-close and Escape answer
// Cancel (2) rather than Qt's 0, so callers that test for 2 see a closed dialog as Cancel.

#include <QDialog>

namespace geoui {

inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrHeightsFromPoints = 8;  // the field chooser's "Get height data from points"

class ModalDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    void reject() override { done(mrCancel); }
};

}  // namespace geoui
