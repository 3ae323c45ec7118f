#include "splashWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace geoui {

SplashWindow::SplashWindow(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("SplashForm"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    lbLoading = new QLabel(QStringLiteral("Loading CSV data"), this);
    lbLoading->setObjectName(QStringLiteral("lbLoading"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(14);
    lbLoading->setFont(f);
    lbLoading->setAlignment(Qt::AlignCenter);
    pbLoading = new QProgressBar(this);
    pbLoading->setObjectName(QStringLiteral("pbLoading"));
    pbLoading->setTextVisible(false);
    pbLoading->setFixedSize(150, 17);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 12);
    layout->addWidget(lbLoading);
    layout->addWidget(pbLoading, 0, Qt::AlignHCenter);
    resize(214, 84);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->availableGeometry();
        move(desk.center() - rect().center());
    }
}

}  // namespace geoui
