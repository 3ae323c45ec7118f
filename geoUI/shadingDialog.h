#pragma once
// "Shaded relief": where the sun stands and how much the heights are exaggerated for the
// shaded relief of the depth picture.

#include "modalDialog.h"
#include "reliefShading.h"

class QDoubleSpinBox;

namespace geoui {

class ShadingDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit ShadingDialog(QWidget* parent = nullptr);

    void setShading(const geo::ReliefShading& shading);
    geo::ReliefShading shading() const;

private:
    QDoubleSpinBox* azimuth_;       // edSunAzimuth, degrees clockwise from north
    QDoubleSpinBox* elevation_;     // edSunElevation, degrees above the horizon
    QDoubleSpinBox* exaggeration_;  // edVerticalExaggeration
};

}  // namespace geoui
