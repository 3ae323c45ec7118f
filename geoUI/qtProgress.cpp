#include "qtProgress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QTimer>

namespace geoui {

TQtProgress::TQtProgress(QProgressBar* bar, QLabel* label, Pace pace) : bar_(bar), label_(label), pace_(pace) {
    if (bar_) {
        maximum_ = bar_->maximum();
        position_ = bar_->value() < bar_->minimum() ? 0 : bar_->value();  // a reset bar is at 0
    }
    sinceEvents_.start();
}

void TQtProgress::setColour(geo::Colour colour) {
    if (!bar_) return;
    QPalette p = bar_->palette();
    p.setColor(QPalette::Highlight, QColor(geo::redOf(colour), geo::greenOf(colour), geo::blueOf(colour)));
    bar_->setPalette(p);
}

void TQtProgress::setMaximum(int maximum) {
    maximum_ = maximum;
    if (position_ > maximum_) position_ = maximum_;
    forceNext_ = true;
}

void TQtProgress::setPosition(int position) { position_ = position; }

void TQtProgress::setStep(int step) { step_ = step; }

void TQtProgress::stepIt() { stepBy(step_); }

void TQtProgress::stepBy(int delta) {
    position_ += delta;
    if (position_ > maximum_) position_ = 0;  // the bar starts again: it shows activity
}

void TQtProgress::show() {
    pushToWidgets();
    if (bar_) bar_->show();
    forceNext_ = true;
}

void TQtProgress::hide() {
    if (bar_) bar_->hide();
    forceNext_ = true;
}

void TQtProgress::setText(const std::string& text) {
    if (label_) label_->setText(QString::fromStdString(text));
    forceNext_ = true;
}

void TQtProgress::showText() {
    if (label_) label_->show();
    forceNext_ = true;
}

void TQtProgress::hideText() {
    if (label_) label_->hide();
    forceNext_ = true;
}

void TQtProgress::setTimerEnabled(bool enabled) {
    if (!timer_) return;
    if (enabled)
        timer_->start();
    else
        timer_->stop();
}

void TQtProgress::pushToWidgets() {
    if (!bar_) return;
    // Setting the range first keeps an out-of-range value from being clamped.
    if (bar_->maximum() != maximum_ || bar_->minimum() != 0) bar_->setRange(0, maximum_);
    if (bar_->value() != position_) bar_->setValue(position_);
}

void TQtProgress::yield() {
    if (pace_ == Pace::throttled && !forceNext_ && sinceEvents_.elapsed() < periodMs_) return;
    forceNext_ = false;
    pushToWidgets();
    QCoreApplication::processEvents(excludeUserInput_ ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
    sinceEvents_.restart();
}

}  // namespace geoui
