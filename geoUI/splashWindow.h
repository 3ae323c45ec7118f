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

    // The bar of the step shown now; the line above it says which step it is.
    QProgressBar* progressBar() const { return progressBar_; }
    void setStep(const QString& text);

private:
    QLabel* stepLabel_;          // lbLoading
    QProgressBar* progressBar_;  // pbLoading
};

}  // namespace geoui
