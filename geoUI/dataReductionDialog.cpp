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
#include "prompt.h"
#include "numberText.h"

namespace geoui {

UpDownArrows::UpDownArrows(QLineEdit* associate, int minimum, int maximum, int position, QWidget* parent)
    : QWidget(parent), associate_(associate), minimum_(minimum), maximum_(maximum), position_(position) {
    up_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    up_->setObjectName(QStringLiteral("up"));
    down_ = new QToolButton(this);
    down_->setArrowType(Qt::DownArrow);
    down_->setObjectName(QStringLiteral("down"));
    for (QToolButton* b : {up_, down_}) {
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

void UpDownArrows::stepBy(int delta) {
    const std::string text = associate_->text().toStdString();
    if (geo::isWholeNumber(text)) {
        const double typed = geo::textToFloat(text);
        position_ = typed < minimum_ ? minimum_ : typed > maximum_ ? maximum_ : static_cast<int>(typed);
    }
    position_ = std::clamp(position_ + delta, minimum_, maximum_);
    associate_->setText(QString::number(position_));
}

DataReductionDialog::DataReductionDialog(Prompt& prompt, QWidget* parent) : ModalDialog(parent), prompt_(prompt) {
    setObjectName(QStringLiteral("DataReduction"));
    setWindowTitle(QStringLiteral("Data reduction"));
    Label1 = new QLabel(QStringLiteral("Create a reduced (decimated) version of the current data"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    lbDecimateBy = new QLabel(QStringLiteral("Decimate by"), this);
    lbDecimateBy->setObjectName(QStringLiteral("lbDecimateBy"));
    edDecimateBy = new QLineEdit(this);
    edDecimateBy->setObjectName(QStringLiteral("edDecimateBy"));
    edDecimateBy->setFixedWidth(49);
    lbDecimateBy->setBuddy(edDecimateBy);
    UpDown1 = new UpDownArrows(edDecimateBy, 2, 10000, 2, this);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    edDecimateBy->installEventFilter(this);
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));

    auto* factor = new QHBoxLayout;
    factor->addStretch(1);
    factor->addWidget(lbDecimateBy);
    factor->addWidget(edDecimateBy);
    factor->addWidget(UpDown1);
    factor->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 16, 12);
    layout->addWidget(Label1);
    layout->addStretch(1);
    layout->addLayout(factor);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(btOK, &QPushButton::clicked, this, [this] { btOKClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    resize(349, 185);
}

bool DataReductionDialog::eventFilter(QObject* watched, QEvent* event) {
    // The arrow keys in the edit work the up-down arrows.
    if (watched == edDecimateBy && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            runCommand(this, prompt_, "UpDown1", [&] { UpDown1->stepBy(key == Qt::Key_Up ? 1 : -1); });
            return true;
        }
    }
    return ModalDialog::eventFilter(watched, event);
}

void DataReductionDialog::btOKClick() {
    runCommand(this, prompt_, "btOKClick", [this] {
        const std::string text = edDecimateBy->text().toStdString();
        if (geo::isWholeNumber(text)) {
            if (geo::textToInt(text) > 1)
                done(mrOk);
            else
                prompt_.information(this, QStringLiteral("Decimation factor must be greater than 1"));
        } else {
            prompt_.information(this, QStringLiteral("Could not parse text in field as number"));
        }
    });
}

int DataReductionDialog::factor() const { return geo::textToInt(edDecimateBy->text().toStdString()); }

}  // namespace geoui
