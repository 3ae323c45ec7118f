/*
 * Builds the options form and writes each change straight into the location and the decimals count
 * that the caller lent it. Showing the dialog copies those values into the controls, and from then
 * on the controls' signals carry edits back. A shared flag, showingLocation_, marks the copying
 * phase so that filling the controls is not taken for typing. Since edits land at once, closing
 * with Cancel does not take them back.
 */
#include "optionsDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <string>
#include <string_view>

#include "importLocation.h"
#include "numberText.h"
#include "utm.h"

namespace geoui {

OptionsDialog::OptionsDialog(geo::LocationChoice& location, int& exportDecimals, QWidget* parent)
    : ModalDialog(parent), location_(location), exportDecimals_(exportDecimals) {
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(QStringLiteral("Options"));
    auto* zoneLabel = new QLabel(QStringLiteral("UTM zone"), this);
    zoneLabel->setObjectName(QStringLiteral("lbUTMZ"));
    zoneEdit_ = new QLineEdit(this);
    zoneEdit_->setObjectName(QStringLiteral("edUTMZ"));
    zoneEdit_->setMinimumWidth(121);
    zoneLabel->setBuddy(zoneEdit_);
    degreesCheck_ = new QCheckBox(QStringLiteral("Raster positions are longitude/latitude degrees"), this);
    degreesCheck_->setObjectName(QStringLiteral("cbDegrees"));
    auto* decimalsLabel = new QLabel(QStringLiteral("Decimals in exported text"), this);
    decimalsLabel->setObjectName(QStringLiteral("lbDecimals"));
    decimalsBox_ = new QSpinBox(this);
    decimalsBox_->setObjectName(QStringLiteral("sbDecimals"));
    // Below 0: every value in the shortest text that reads back to the same float.
    decimalsBox_->setRange(geo::kExactDecimals, geo::kMaxDecimals);
    // Qt shows this text in place of the number at the range's minimum, so kExactDecimals has to
    // stay the lower bound.
    decimalsBox_->setSpecialValueText(QStringLiteral("exact"));
    decimalsLabel->setBuddy(decimalsBox_);
    // A zone typed that is none (30I, 61U) is said at once; the dialog closes with a zone
    // or with none, never with a text that silently sets none.
    zoneProblem_ = new QLabel(this);
    zoneProblem_->setObjectName(QStringLiteral("lbZoneInvalid"));
    zoneProblem_->setWordWrap(true);
    zoneProblem_->hide();
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    auto* okButton = okButton_;
    okButton->setObjectName(QStringLiteral("btOK"));
    okButton->setDefault(true);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(16, 20, 16, 12);
    layout->addWidget(zoneLabel, 0, 0);
    layout->addWidget(zoneEdit_, 0, 1);
    // While hidden, the message takes no room, so the zone and degrees rows sit together until a
    // zone is refused.
    layout->addWidget(zoneProblem_, 1, 0, 1, 2);
    layout->addWidget(degreesCheck_, 2, 0, 1, 2);
    layout->addWidget(decimalsLabel, 3, 0);
    layout->addWidget(decimalsBox_, 3, 1);
    layout->addWidget(okButton, 4, 1, Qt::AlignRight);
    // The empty row below the button takes the spare height when the dialog is enlarged.
    layout->setRowStretch(5, 1);

    connect(zoneEdit_, &QLineEdit::textChanged, this, [this] { zoneTyped(); });
    connect(degreesCheck_, &QCheckBox::toggled, this, [this] { degreesToggled(); });
    connect(decimalsBox_, &QSpinBox::valueChanged, this, [this](int decimals) {
        if (!showingLocation_) exportDecimals_ = decimals;
    });
    connect(okButton, &QPushButton::clicked, this, [this] { done(mrOk); });
    resize(242, 120);
}

// The flag goes up before the first setter, because setText, setChecked and setValue emit their
// signals synchronously. Without it a half-filled form would write back into location_.
void OptionsDialog::showEvent(QShowEvent* event) {
    showingLocation_ = true;
    zoneEdit_->setText(QString::fromStdString(location_.zoneText()));
    degreesCheck_->setChecked(location_.positionsInDegrees);
    decimalsBox_->setValue(exportDecimals_);
    showingLocation_ = false;
    ModalDialog::showEvent(event);
}

// Blank text is valid and means no zone. The check also runs while the dialog is being filled, so
// the message and the OK button match the text shown; just the write to location_ is held back.
void OptionsDialog::zoneTyped() {
    // Kept in a named local because typed is a view that must not outlive its characters.
    const std::string text = zoneEdit_->text().toStdString();
    const std::string_view typed = geo::trimmed(text);
    const bool invalid = !typed.empty() && !geo::Utm::isValidZone(typed);
    zoneProblem_->setText(invalid ? QString::fromStdString(geo::Utm::invalidZoneMessage(typed)) : QString());
    zoneProblem_->setVisible(invalid);
    okButton_->setEnabled(!invalid);
    if (showingLocation_) return;
    location_.setZoneFromText(text);
}

void OptionsDialog::degreesToggled() {
    if (showingLocation_) return;
    location_.positionsInDegrees = degreesCheck_->isChecked();
}

}  // namespace geoui
