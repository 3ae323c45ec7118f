/*
 * Puts the three values of a geo::ReliefShading into spin boxes and reads them back, with the
 * boxes themselves as the only storage between setShading() and shading().
 */
#include "shadingDialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>

namespace geoui {

namespace {

// The range and decimals are set here before a caller gives a value, because the box clamps and
// rounds what it is given.
QDoubleSpinBox* spinBox(const char* name, double from, double to, int decimals, const QString& suffix,
                        QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(from, to);
    box->setDecimals(decimals);
    box->setSuffix(suffix);
    return box;
}

}  // namespace

ShadingDialog::ShadingDialog(QWidget* parent) : ModalDialog(parent) {
    setObjectName(QStringLiteral("ShadingForm"));
    setWindowTitle(QStringLiteral("Shaded relief"));
    azimuth_ = spinBox("edSunAzimuth", 0, 360, 0, QStringLiteral("\u00B0"), this);
    // With wrapping, a step up from 360 goes on at 0, so the sun can be turned right round.
    azimuth_->setWrapping(true);
    azimuth_->setSingleStep(15);
    elevation_ = spinBox("edSunElevation", 1, 90, 0, QStringLiteral("\u00B0"), this);
    elevation_->setSingleStep(5);
    exaggeration_ = spinBox("edVerticalExaggeration", 0.1, 1000, 1, QStringLiteral(" \u00D7"), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { done(mrOk); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });

    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Sun azimuth (from north, clockwise)"), azimuth_);
    layout->addRow(QStringLiteral("Sun elevation"), elevation_);
    layout->addRow(QStringLiteral("Vertical exaggeration"), exaggeration_);
    layout->addRow(buttons);
    // Starts from the defaults of geo::ReliefShading; the boxes must exist by now.
    setShading({});
}

// An azimuth of 314.6 is held as 315, since the box has no decimals, so shading() can differ
// slightly from what was set.
void ShadingDialog::setShading(const geo::ReliefShading& shading) {
    azimuth_->setValue(shading.sunAzimuth);
    elevation_->setValue(shading.sunElevation);
    exaggeration_->setValue(shading.verticalExaggeration);
}

// The order of the values must match the members of geo::ReliefShading.
geo::ReliefShading ShadingDialog::shading() const {
    return {azimuth_->value(), elevation_->value(), exaggeration_->value()};
}

}  // namespace geoui
