#include "fieldChooserDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace geoui {

FieldChooserDialog::FieldChooserDialog(QWidget* parent) : ModalDialog(parent) {
    setObjectName(QStringLiteral("chooseFieldForm"));
    setWindowTitle(QStringLiteral("Choose database field containing height data"));
    lbFields = new QListWidget(this);
    lbFields->setObjectName(QStringLiteral("lbFields"));
    lbNoNumericalFields = new QLabel(
        QStringLiteral("Database contains no numerical fields, getting height data from points may be possible"), this);
    lbNoNumericalFields->setObjectName(QStringLiteral("lbNoNumericalFields"));
    lbNoNumericalFields->setWordWrap(true);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(14);
    lbNoNumericalFields->setFont(f);
    QPalette p = lbNoNumericalFields->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    lbNoNumericalFields->setPalette(p);
    lbNoNumericalFields->hide();

    btGetZFromPoints = new QPushButton(QStringLiteral("Get height data from points"), this);
    btGetZFromPoints->setObjectName(QStringLiteral("btGetZFromPoints"));
    btGetZFromPoints->setMinimumWidth(217);
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    // Enter chooses the selected field; the points button is one click away.
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btGetZFromPoints);
    buttons->addSpacing(12);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addWidget(lbFields, 1);
    layout->addWidget(lbNoNumericalFields);
    layout->addLayout(buttons);

    connect(btGetZFromPoints, &QPushButton::clicked, this, [this] { done(mrHeightsFromPoints); });
    connect(btOK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    resize(626, 671);
}

}  // namespace geoui
