/*
 * Builds a small modal box of labels with an OK button and fills in its version and build lines as
 * it is shown. The constructor lays out the fixed texts and leaves those two labels empty;
 * showEvent then reads both from the program file, so they are read afresh at each showing. A
 * geo::Error from reading does not stop the box: its text takes the place of the version.
 */
#include "aboutDialog.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "numberText.h"
#include "errors.h"
#include "programVersion.h"

namespace geoui {

AboutDialog::AboutDialog(QWidget* parent, QString programFile)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), programFile_(std::move(programFile)) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setModal(true);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    // Parented to the panel, the labels are deleted with it, so the raw pointers need no cleanup.
    auto makeLabel = [panel](const char* name, const QString& text) {
        auto* l = new QLabel(text, panel);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto* productName = makeLabel("ProductName", QStringLiteral("Depthforge"));
    QFont big = productName->font();
    big.setPixelSize(16);
    big.setBold(true);
    productName->setFont(big);
    versionLabel_ = makeLabel("lbVersion", QString());
    auto* copyright = makeLabel("Copyright", QStringLiteral("\u00A9 Vantor Ltd"));
    auto* comments = makeLabel("Comments", QString());
    comments->setWordWrap(true);
    buildLabel_ = makeLabel("lbBuild", QString());
    auto* pl = new QVBoxLayout(panel);
    pl->setContentsMargins(16, 16, 16, 16);
    pl->setSpacing(12);
    for (QLabel* l : {productName, versionLabel_, copyright, comments, buildLabel_}) pl->addWidget(l);
    pl->addStretch(1);

    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("OKButton"));
    okButton_->setDefault(true);
    // Closes the box with result 1, the value of QDialog::Accepted, which exec() returns.
    connect(okButton_, &QPushButton::clicked, this, [this] { done(1); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(panel, 1);
    layout->addWidget(okButton_, 0, Qt::AlignHCenter);
    resize(399, 373);
}

void AboutDialog::showEvent(QShowEvent* event) {
    // An empty name stands for the running executable, looked up here and not in the constructor.
    const QString file = programFile_.isEmpty() ? QCoreApplication::applicationFilePath() : programFile_;
    // A program file that cannot be read shows why in place of its version.
    auto versionOf = [&file](std::string (*read)(const std::string&)) {
        // Each label makes its own call, so a failure in one text does not cost the other.
        try {
            return QString::fromStdString(read(file.toStdString()));
        } catch (const geo::Error& e) {
            return QString::fromStdString(e.what());
        }
    };
    versionLabel_->setText(QStringLiteral("Version ") + versionOf(geo::fileVersionShortText));
    buildLabel_->setText(QStringLiteral("Build ") + versionOf(geo::fileVersionText));
    okButton_->setFocus();
    QDialog::showEvent(event);
}

}  // namespace geoui
