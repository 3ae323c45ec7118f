#pragma once
// The data reduction dialog: the decimation factor, checked before the dialog closes.

#include <QWidget>

#include "modalDialog.h"

class QLineEdit;
class QToolButton;

namespace geoui {

class Prompt;

// Up and down arrows attached to an edit: each click moves the edit's whole number by one
// within minimum..maximum (a text that is not a whole number starts from the position).
class UpDownArrows : public QWidget {
    Q_OBJECT
public:
    UpDownArrows(QLineEdit* associate, int minimum, int maximum, int position, QWidget* parent = nullptr);
    int position() const { return position_; }
    void stepBy(int delta);

private:
    QLineEdit* associate_;
    int minimum_, maximum_, position_;
    QToolButton* up_;
    QToolButton* down_;
};

class DataReductionDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit DataReductionDialog(Prompt& prompt, QWidget* parent = nullptr);

    // The factor as typed; OK accepts only a whole number above 1 (a conversion error
    // otherwise).
    int factor() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void checkAndAccept();

    Prompt& prompt_;
    QLineEdit* factorEdit_;  // edDecimateBy
    UpDownArrows* arrows_;   // UpDown1
};

}  // namespace geoui
