#pragma once
// The start-up splash window: a label and a progress bar, shown while the start-up grid
// loads and the first image is generated, then freed.

#include <QWidget>

class QLabel;
class QProgressBar;

namespace geoui {

class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(QWidget* parent = nullptr);

    QLabel* lbLoading;
    QProgressBar* pbLoading;
};

}  // namespace geoui
