/*
 * Builds the small frameless window of the start-up, placed in the middle of the primary screen,
 * whose label and bar are driven from outside.
 */
#include "splashWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace geoui {

SplashWindow::SplashWindow(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("SplashForm"));
    // Closing only hides the window; its owner deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    stepLabel_ = new QLabel(QStringLiteral("Loading CSV data"), this);
    stepLabel_->setObjectName(QStringLiteral("lbLoading"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(14);
    stepLabel_->setFont(f);
    stepLabel_->setAlignment(Qt::AlignCenter);
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("pbLoading"));
    progressBar_->setTextVisible(false);
    progressBar_->setFixedSize(150, 17);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 12);
    layout->addWidget(stepLabel_);
    layout->addWidget(progressBar_, 0, Qt::AlignHCenter);
    resize(214, 84);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->availableGeometry();
        // The window's own centre is taken off to get its top left corner: on a 1920 x 1040 area,
        // (959, 519) less (106, 41) gives (853, 478).
        move(desk.center() - rect().center());
    }
}

void SplashWindow::setStep(const QString& text) { stepLabel_->setText(text); }

}  // namespace geoui
