#pragma once
// The one catch of a window command: a refusal of what the user typed or chose
// (geo::Refusal) is shown in an information box, any other error that ends the command
// is logged and shown in the standard error report, and the window stays usable.
// Controls the command disables are re-enabled by DisabledInScope guards inside the
// command, on every way out.

#include <QPointer>
#include <QWidget>
#include <exception>
#include <utility>

#include "messages.h"
#include "prompt.h"

namespace geoui {

// Shows, logs and reports the error being handled as above (call inside a catch block).
void reportCommandError(QWidget* parent, Prompt& prompt, const char* command);

template <class Body>
bool runCommand(QWidget* parent, Prompt& prompt, const char* command, Body&& body) {
    try {
        std::forward<Body>(body)();
        return true;
    } catch (...) {
        reportCommandError(parent, prompt, command);
        return false;
    }
}

// Disables a widget now and enables it again when the scope ends.
class DisabledInScope {
public:
    explicit DisabledInScope(QWidget* w) : w_(w) {
        if (w_) w_->setEnabled(false);
    }
    ~DisabledInScope() {
        if (w_) w_->setEnabled(true);
    }
    DisabledInScope(const DisabledInScope&) = delete;
    DisabledInScope& operator=(const DisabledInScope&) = delete;

private:
    QPointer<QWidget> w_;
};

// The core's messages shown as information boxes.
class PromptMessages : public geo::Messages {
public:
    PromptMessages(Prompt& prompt, QWidget* parent) : prompt_(prompt), parent_(parent) {}
    void information(const std::string& text) override;

private:
    Prompt& prompt_;
    QPointer<QWidget> parent_;
};

}  // namespace geoui
