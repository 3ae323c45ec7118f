/*
 * Turns the exception a command ended with into a log line and a message box, and shows the core's
 * messages the same way.
 */
#include "command.h"

#include <spdlog/spdlog.h>

#include <QString>

#include "errors.h"

namespace geoui {

void reportCommandError(QWidget* parent, Prompt& prompt, const char* command) {
    QString text;
    try {
        // Rethrowing lets the handlers below sort the caller's exception by type. With no
        // exception in flight, this statement would end the program through std::terminate.
        throw;
    } catch (const geo::Refusal& e) {
        spdlog::info("{} refused: {}", command, e.what());
        prompt.information(parent, QString::fromStdString(e.what()));
        return;
    } catch (const std::exception& e) {
        text = QString::fromStdString(e.what());
    } catch (...) {
        text = QStringLiteral("Unknown error");
    }
    spdlog::error("{} failed: {}", command, text.toStdString());
    prompt.error(parent, text);
}

void PromptMessages::information(const std::string& text) {
    spdlog::info("Message: {}", text);
    prompt_.information(parent_, QString::fromStdString(text));
}

}  // namespace geoui

