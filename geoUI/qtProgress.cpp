#include "qtProgress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QTimer>

namespace geoui {

QtProgress::QtProgress(QProgressBar* bar, QLabel* label, Pace pace) : bar_(bar), label_(label), pace_(pace) {
    if (bar_) {
        maximum_ = bar_->maximum();
        position_ = bar_->value() < bar_->minimum() ? 0 : bar_->value();  // a reset bar is at 0
    }
    sinceEvents_.start();
}

void QtProgress::setColour(geo::Colour colour) {
    if (!bar_) return;
    QPalette p = bar_->palette();
    p.setColor(QPalette::Highlight, QColor(geo::redOf(colour), geo::greenOf(colour), geo::blueOf(colour)));
    bar_->setPalette(p);
}

void QtProgress::setMaximum(int maximum) {
    maximum_ = maximum;
    if (position_ > maximum_) position_ = maximum_;
    forceNext_ = true;
}

void QtProgress::setPosition(int position) { position_ = position; }

void QtProgress::setStep(int step) { step_ = step; }

void QtProgress::stepIt() { stepBy(step_); }

void QtProgress::stepBy(int delta) {
    position_ += delta;
    if (position_ > maximum_) position_ = 0;  // the bar starts again: it shows activity
}

void QtProgress::show() {
    pushToWidgets();
    if (bar_) bar_->show();
    forceNext_ = true;
}

void QtProgress::hide() {
    if (bar_) bar_->hide();
    forceNext_ = true;
}

void QtProgress::setText(const std::string& text) {
    if (label_) label_->setText(QString::fromStdString(text));
    forceNext_ = true;
}

void QtProgress::showText() {
    if (label_) label_->show();
    forceNext_ = true;
}

void QtProgress::hideText() {
    if (label_) label_->hide();
    forceNext_ = true;
}

void QtProgress::setTimerEnabled(bool enabled) {
    if (!timer_) return;
    if (enabled)
        timer_->start();
    else
        timer_->stop();
}

void QtProgress::pushToWidgets() {
    if (!bar_) return;
    // Setting the range first keeps an out-of-range value from being clamped.
    if (bar_->maximum() != maximum_ || bar_->minimum() != 0) bar_->setRange(0, maximum_);
    if (bar_->value() != position_) bar_->setValue(position_);
}

void QtProgress::yield() {
    if (pace_ == Pace::throttled && !forceNext_ && sinceEvents_.elapsed() < periodMs_) return;
    forceNext_ = false;
    pushToWidgets();
    QCoreApplication::processEvents(excludeUserInput_ ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
    sinceEvents_.restart();
}

}  // namespace geoui
