/*
 * Lets the user pick the list row whose field gives the heights, or ask for the points' own
 * heights instead. The constructor builds the controls and ties each button to its own result
 * code. showFields then fills the list, and once the dialog has ended the caller looks at the code
 * and, for mrOk, at chosenRow. Rows keep the order of the list given to showFields, so a row is
 * also an index into that list.
 */
#include "fieldChooserDialog.h"

#include "userMessages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace geoui {

FieldChooserDialog::FieldChooserDialog(QWidget* parent) : ModalDialog(parent) {
    setObjectName(QStringLiteral("chooseFieldForm"));
    setWindowTitle(QStringLiteral("Choose database field containing height data"));
    fieldList_ = new QListWidget(this);
    fieldList_->setObjectName(QStringLiteral("lbFields"));
    noNumericFieldsLabel_ = new QLabel(QString::fromUtf8(geo::kMsgNoNumericFields), this);
    noNumericFieldsLabel_->setObjectName(QStringLiteral("lbNoNumericalFields"));
    noNumericFieldsLabel_->setWordWrap(true);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(14);
    noNumericFieldsLabel_->setFont(f);
    QPalette p = noNumericFieldsLabel_->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    noNumericFieldsLabel_->setPalette(p);
    // Hidden until showFields is given an empty list.
    noNumericFieldsLabel_->hide();

    auto* fromPointsButton = new QPushButton(QStringLiteral("Get height data from points"), this);
    fromPointsButton->setObjectName(QStringLiteral("btGetZFromPoints"));
    fromPointsButton->setMinimumWidth(217);
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("btOK"));
    // Enter chooses the selected field; the points button is one click away.
    okButton_->setDefault(true);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("btCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(fromPointsButton);
    buttons->addSpacing(12);
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addWidget(fieldList_, 1);
    layout->addWidget(noNumericFieldsLabel_);
    layout->addLayout(buttons);

    // The three buttons differ in the code they end the dialog with; the selected row matters for
    // mrOk alone.
    connect(fromPointsButton, &QPushButton::clicked, this, [this] { done(mrHeightsFromPoints); });
    connect(okButton_, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    resize(626, 671);
}

void FieldChooserDialog::showFields(const QStringList& fields) {
    // Clearing first lets the same dialog serve again without the fields of its last use.
    fieldList_->clear();
    noNumericFieldsLabel_->setVisible(fields.isEmpty());
    fieldList_->addItems(fields);
    // An empty list has no current row, so chosenRow then returns -1.
    if (!fields.isEmpty()) fieldList_->setCurrentRow(0);
    // Without a numeric field there is nothing OK could choose.
    okButton_->setEnabled(!fields.isEmpty());
}

int FieldChooserDialog::chosenRow() const { return fieldList_->currentRow(); }

}  // namespace geoui
