#include "optionsDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "importLocation.h"

namespace geoui {

OptionsDialog::OptionsDialog(geo::ImportLocation& location, QWidget* parent) : ModalDialog(parent), location_(location) {
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(QStringLiteral("Options"));
    lbUTMZ = new QLabel(QStringLiteral("UTM zone"), this);
    lbUTMZ->setObjectName(QStringLiteral("lbUTMZ"));
    edUTMZ = new QLineEdit(this);
    edUTMZ->setObjectName(QStringLiteral("edUTMZ"));
    edUTMZ->setMinimumWidth(121);
    lbUTMZ->setBuddy(edUTMZ);
    cbDegrees = new QCheckBox(QStringLiteral("Raster positions are longitude/latitude degrees"), this);
    cbDegrees->setObjectName(QStringLiteral("cbDegrees"));
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(16, 20, 16, 12);
    layout->addWidget(lbUTMZ, 0, 0);
    layout->addWidget(edUTMZ, 0, 1);
    layout->addWidget(cbDegrees, 1, 0, 1, 2);
    layout->addWidget(btOK, 2, 1, Qt::AlignRight);
    layout->setRowStretch(3, 1);

    connect(edUTMZ, &QLineEdit::textChanged, this, [this] { edUTMZChange(); });
    connect(cbDegrees, &QCheckBox::toggled, this, [this] { cbDegreesClick(); });
    connect(btOK, &QPushButton::clicked, this, [this] { done(mrOk); });
    resize(242, 120);
}

void OptionsDialog::showEvent(QShowEvent* event) {
    updateFromCode = true;
    showZone();
    cbDegrees->setChecked(location_.positionsInDegrees);
    updateFromCode = false;
    ModalDialog::showEvent(event);
}

void OptionsDialog::showZone() { edUTMZ->setText(QString::fromStdString(location_.zoneText())); }

void OptionsDialog::edUTMZChange() {
    if (updateFromCode) return;
    location_.setZoneFromText(edUTMZ->text().toStdString());
}

void OptionsDialog::cbDegreesClick() {
    if (updateFromCode) return;
    location_.positionsInDegrees = cbDegrees->isChecked();
}

}  // namespace geoui
