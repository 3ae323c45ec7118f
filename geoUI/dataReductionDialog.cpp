/*
 * Asks for a whole decimation factor, which can be typed or stepped with two arrow buttons or the
 * Up and Down keys. The edit's text is the value that counts: stepBy reads it, moves it and writes
 * it back, and factor() converts it anew. OK converts the text once as a check and closes the
 * dialog if that succeeds; otherwise runCommand reports the error and the dialog stays open.
 */
#include "dataReductionDialog.h"

#include <algorithm>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "command.h"
#include "gridExport.h"
#include "numberFormat.h"
#include "numberText.h"
#include "prompt.h"

namespace geoui {

// Writes the starting position into the edit, replacing its text. The edit is held by plain
// pointer and not owned, so it has to live as long as the arrows can be clicked.
UpDownArrows::UpDownArrows(QLineEdit* associate, int minimum, int maximum, int position, QWidget* parent)
    : QWidget(parent), associate_(associate), minimum_(minimum), maximum_(maximum), position_(position) {
    up_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    up_->setObjectName(QStringLiteral("up"));
    down_ = new QToolButton(this);
    down_->setArrowType(Qt::DownArrow);
    down_->setObjectName(QStringLiteral("down"));
    for (QToolButton* b : {up_, down_}) {
        // A button held down repeats its clicked signal, so stepBy runs again and again until it
        // is released.
        b->setAutoRepeat(true);
        b->setFixedSize(16, 11);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up_);
    layout->addWidget(down_);
    connect(up_, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(down_, &QToolButton::clicked, this, [this] { stepBy(-1); });
    associate_->setText(QString::number(position_));
}

// With the range 2 to 10000, "7" steps up to 8 and "50000" counts as 10000 before the step. A text
// such as "abc" leaves position_ as it was, so from position 2 a step up gives 3.
void UpDownArrows::stepBy(int delta) {
    const std::string text = associate_->text().toStdString();
    const geo::NumberFormat format = systemNumberFormat();
    if (geo::isWholeNumber(text, format)) {
        const double typed = geo::textToFloat(text, format);
        // The comparison is made on the double, before the cast: converting a double beyond the
        // range of int is undefined behaviour.
        position_ = typed < minimum_ ? minimum_ : typed > maximum_ ? maximum_ : static_cast<int>(typed);
    }
    position_ = std::clamp(position_ + delta, minimum_, maximum_);
    associate_->setText(QString::number(position_));
}

DataReductionDialog::DataReductionDialog(Prompt& prompt, QWidget* parent) : ModalDialog(parent), prompt_(prompt) {
    setObjectName(QStringLiteral("DataReduction"));
    setWindowTitle(QStringLiteral("Data reduction"));
    auto* caption = new QLabel(QStringLiteral("Create a reduced (decimated) version of the current data"), this);
    caption->setObjectName(QStringLiteral("Label1"));
    auto* factorLabel = new QLabel(QStringLiteral("Decimate by"), this);
    factorLabel->setObjectName(QStringLiteral("lbDecimateBy"));
    factorEdit_ = new QLineEdit(this);
    factorEdit_->setObjectName(QStringLiteral("edDecimateBy"));
    factorEdit_->setFixedWidth(49);
    factorLabel->setBuddy(factorEdit_);
    // The edit must exist by now, as the arrows put their starting 2 into it.
    arrows_ = new UpDownArrows(factorEdit_, 2, 10000, 2, this);
    arrows_->setObjectName(QStringLiteral("UpDown1"));
    factorEdit_->installEventFilter(this);
    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("btOK"));
    okButton->setDefault(true);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("btCancel"));

    auto* factor = new QHBoxLayout;
    factor->addStretch(1);
    factor->addWidget(factorLabel);
    factor->addWidget(factorEdit_);
    factor->addWidget(arrows_);
    factor->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 16, 12);
    layout->addWidget(caption);
    layout->addStretch(1);
    layout->addLayout(factor);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(okButton, &QPushButton::clicked, this, [this] { checkAndAccept(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    resize(349, 185);
}

bool DataReductionDialog::eventFilter(QObject* watched, QEvent* event) {
    // The arrow keys in the edit work the up-down arrows.
    if (watched == factorEdit_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // A failed step is reported here instead of an exception leaving the event filter and
            // passing through Qt's event handling.
            runCommand(this, prompt_, "UpDown1", [&] { arrows_->stepBy(key == Qt::Key_Up ? 1 : -1); });
            // The key is used up, so the edit does not handle it as well.
            return true;
        }
    }
    return ModalDialog::eventFilter(watched, event);
}

// The converted factor is dropped; the call is made for the exception it throws on a bad text,
// which skips done(mrOk). A "1" is therefore reported and can be corrected.
void DataReductionDialog::checkAndAccept() {
    runCommand(this, prompt_, "btOKClick", [this] {
        geo::decimationFactorFromText(factorEdit_->text().toStdString(), systemNumberFormat());
        done(mrOk);
    });
}

// Converts the text again and throws as the check does, so call it after OK. The arrows' upper
// limit of 10000 is not applied to a typed number here.
int DataReductionDialog::factor() const {
    return geo::decimationFactorFromText(factorEdit_->text().toStdString(), systemNumberFormat());
}

}  // namespace geoui
