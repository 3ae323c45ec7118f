#pragma once
// geo::Progress over a QProgressBar and an optional QLabel: the window's side of long core
// work. The window chooses how a bar looks for each piece of work (its colour, whether
// it shows only while the work reports); the values are kept here and put on the widgets
// at the checkpoints that let the event loop run, so that millions of checkpoints stay
// cheap.

#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <optional>
#include <string>

#include "progress.h"

class QLabel;
class QProgressBar;

namespace geoui {

// How a bar shows one piece of work.
struct ProgressBarLook {
    std::optional<QColor> colour;     // the bar's highlight while it reports; none: as it is
    bool showsWhileReporting = true;  // shown at the first report, hidden at the end
    // Each report of unknown total moves the bar on by 10 of 50, and round again, to show
    // activity; otherwise such a report leaves the bar as it is.
    bool cyclesUnknownTotals = true;
};

// The file bar while lines are counted (lime), and while a grid is read or written
// (blue); the splash window's bar takes the blue of the read, too.
inline ProgressBarLook countingLook() { return {QColor(0, 255, 0)}; }
inline ProgressBarLook fileLook() { return {QColor(0, 0, 255)}; }

class QtProgress : public geo::Progress {
public:
    using Look = ProgressBarLook;
    enum class Pace {
        // Pending events run at a checkpoint when 15 ms have passed since they last ran,
        // and always at the first checkpoint after a step boundary (a first report, an
        // end, a new total or text): a Cancel click is seen at most 15 ms of work late,
        // and never missed by a one-off checkpoint that starts or ends a step.
        throttled,
        // Pending events run at every checkpoint.
        everyCheckpoint,
    };

    explicit QtProgress(QProgressBar* bar, QLabel* label = nullptr, Look look = {}, Pace pace = Pace::throttled);

    void report(std::int64_t done, std::int64_t total, std::string_view text = {}) override;
    void end() override;
    bool cancelled() const override { return cancelled_; }

    // The user's Cancel: the work stops at its next checkpoint.
    void cancel() { cancelled_ = true; }
    // Position and maximum for the bar, shown at the next checkpoint (the vector import's
    // meshing timer sets them between the work's own reports).
    void setBar(int position, int maximum);

    // Checkpoints run paint and timer events but keep the user's input for later, so no
    // command can start while the work runs (without the repaint a disabled window costs).
    void setExcludeUserInput(bool exclude) { excludeUserInput_ = exclude; }

    // How long a throttled checkpoint may go without running events (15 ms by default).
    void setEventPeriodMs(qint64 ms) { periodMs_ = ms; }

    int maximum() const { return maximum_; }
    int position() const { return position_; }
    // The text of the last report that said one.
    const std::string& text() const { return text_; }

private:
    void pushToWidgets();
    void runEvents();

    QPointer<QProgressBar> bar_;
    QPointer<QLabel> label_;
    Look look_;
    Pace pace_;
    int maximum_ = 100;
    int position_ = 0;
    bool reporting_ = false;  // between the first report and the end
    bool cancelled_ = false;
    bool forceNext_ = true;
    std::string text_;
    qint64 periodMs_ = 15;
    bool excludeUserInput_ = false;
    QElapsedTimer sinceEvents_;
};

}  // namespace geoui
