#pragma once
// geo::Progress over a QProgressBar and an optional QLabel: the window's side of long core
// work. The bar's values are kept here and put on the widgets at the checkpoints that let
// the event loop run, so that millions of checkpoints stay cheap.

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <string>

#include "progress.h"

class QLabel;
class QProgressBar;

namespace geoui {

class QtProgress : public geo::Progress {
public:
    enum class Pace {
        // Pending events run at a checkpoint when 15 ms have passed since they last ran,
        // and always at the first checkpoint after a step boundary (show, hide, a new
        // maximum or text): a Cancel click is seen at most 15 ms of work late, and never
        // missed by a one-off checkpoint that starts or ends a step.
        throttled,
        // Pending events run at every checkpoint.
        everyCheckpoint,
    };

    explicit QtProgress(QProgressBar* bar, QLabel* label = nullptr, Pace pace = Pace::throttled);

    void setColour(geo::Colour colour) override;
    void setMaximum(int maximum) override;
    void setPosition(int position) override;
    void setStep(int step) override;
    void stepIt() override;
    void stepBy(int delta) override;
    void show() override;
    void hide() override;
    void setText(const std::string& text) override;
    void showText() override;
    void hideText() override;
    void setTimerEnabled(bool enabled) override;
    void yield() override;

    // The timer that setTimerEnabled starts and stops (the vector import's progress tick).
    void setTimer(QTimer* timer) { timer_ = timer; }

    // Checkpoints run paint and timer events but keep the user's input for later, so no
    // command can start while the work runs (without the repaint a disabled window costs).
    void setExcludeUserInput(bool exclude) { excludeUserInput_ = exclude; }

    // How long a throttled checkpoint may go without running events (15 ms by default).
    void setEventPeriodMs(qint64 ms) { periodMs_ = ms; }

    int maximum() const { return maximum_; }
    int position() const { return position_; }

private:
    void pushToWidgets();

    QPointer<QProgressBar> bar_;
    QPointer<QLabel> label_;
    QPointer<QTimer> timer_;
    Pace pace_;
    int maximum_ = 100;
    int position_ = 0;
    int step_ = 10;
    bool forceNext_ = true;
    qint64 periodMs_ = 15;
    bool excludeUserInput_ = false;
    QElapsedTimer sinceEvents_;
};

}  // namespace geoui
