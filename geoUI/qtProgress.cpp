/*
 * Turns the progress reports of long work into values for a progress bar, and lets the Qt event
 * loop run between pieces of that work. A report first updates the text, maximum and position kept
 * in the object; runEvents then decides whether this checkpoint is due, and only then are the
 * values put on the widgets and pending events handled. A new text, a new maximum, a first report
 * or an end sets forceNext_, which overrides the throttle once.
 */
#include "qtProgress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>

#include <algorithm>
#include <limits>

namespace geoui {

namespace {

// An activity bar for work of unknown size: 0 to 50 in steps of 10, then round again.
constexpr int kActivityMaximum = 50;
constexpr int kActivityStep = 10;

// The bar counts in int while the work counts in 64 bits: 3,000,000,000 becomes 2,147,483,647, and
// a negative count becomes 0.
int toBarValue(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, std::numeric_limits<int>::max()));
}

}  // namespace

QtProgress::QtProgress(QProgressBar* bar, QLabel* label, Look look, Pace pace)
    : bar_(bar), label_(label), look_(look), pace_(pace) {
    if (bar_) {
        maximum_ = bar_->maximum();
        position_ = bar_->value() < bar_->minimum() ? 0 : bar_->value();  // a reset bar is at 0
    }
    sinceEvents_.start();
}

void QtProgress::report(std::int64_t done, std::int64_t total, std::string_view text) {
    const bool first = !reporting_;
    reporting_ = true;
    if (!text.empty() && text != text_) {
        text_ = std::string(text);
        if (label_) label_->setText(QString::fromStdString(text_));
        forceNext_ = true;
    }
    if (total > 0) {
        if (maximum_ != toBarValue(total)) forceNext_ = true;
        maximum_ = toBarValue(total);
        position_ = std::min(toBarValue(done), maximum_);
    } else if (look_.cyclesUnknownTotals) {
        if (maximum_ != kActivityMaximum) forceNext_ = true;
        maximum_ = kActivityMaximum;
        // Successive reports give 0, 10, 20, 30, 40, 50; the next would be 60, beyond the maximum,
        // and starts again at 0.
        position_ = first ? 0 : position_ + kActivityStep;
        if (position_ > maximum_) position_ = 0;
    }
    if (first && look_.showsWhileReporting && bar_) {
        if (look_.colour) {
            QPalette p = bar_->palette();
            p.setColor(QPalette::Highlight, *look_.colour);
            bar_->setPalette(p);
        }
        // The values go on before the bar is shown, so it does not appear with those of earlier
        // work.
        pushToWidgets();
        bar_->show();
        forceNext_ = true;
    }
    runEvents();
}

void QtProgress::end() {
    if (!reporting_) return;
    reporting_ = false;
    if (look_.showsWhileReporting && bar_) bar_->hide();
    forceNext_ = true;
}

void QtProgress::setBar(int position, int maximum) {
    maximum_ = maximum;
    position_ = position;
}

void QtProgress::pushToWidgets() {
    if (!bar_) return;
    // Setting the range first keeps an out-of-range value from being clamped.
    if (bar_->maximum() != maximum_ || bar_->minimum() != 0) bar_->setRange(0, maximum_);
    if (bar_->value() != position_) bar_->setValue(position_);
}

void QtProgress::runEvents() {
    if (pace_ == Pace::throttled && !forceNext_ && sinceEvents_.elapsed() < periodMs_) return;
    // Cleared before the events run, so that an end() called by one of their handlers can still
    // force the next checkpoint.
    forceNext_ = false;
    pushToWidgets();
    QCoreApplication::processEvents(excludeUserInput_ ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
    // Restarted after the events, so the time they took does not count towards the next period.
    sinceEvents_.restart();
}

}  // namespace geoui
