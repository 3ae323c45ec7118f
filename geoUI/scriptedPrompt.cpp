/*
 * Answers each question from a queue filled beforehand and keeps a record of what was asked. A
 * question is first added to calls, then takes the front of its own queue, so answers must be
 * queued in the order the questions will come. An empty queue throws std::logic_error, while
 * information and error need no answer and are only recorded. Open and save dialogs share one
 * queue of file names.
 */
#include "scriptedPrompt.h"

#include <stdexcept>

namespace geoui {

void ScriptedPrompt::information(QWidget*, const QString& text) { calls.push_back({Kind::information, text, {}}); }

void ScriptedPrompt::error(QWidget*, const QString& text) { calls.push_back({Kind::error, text, {}}); }

bool ScriptedPrompt::confirm(QWidget*, const QString& text) {
    // Recorded before the queue is checked, so a question that throws for want of an answer still
    // appears in calls.
    calls.push_back({Kind::confirm, text, {}});
    if (confirmAnswers.empty()) throw std::logic_error("No scripted answer to: " + text.toStdString());
    const bool answer = confirmAnswers.front();
    confirmAnswers.pop_front();
    return answer;
}

SaveChoice ScriptedPrompt::askSaveChanges(QWidget*, const QString& text) {
    calls.push_back({Kind::saveChanges, text, {}});
    if (saveChoices.empty()) throw std::logic_error("No scripted answer to: " + text.toStdString());
    const SaveChoice answer = saveChoices.front();
    saveChoices.pop_front();
    return answer;
}

QString ScriptedPrompt::openFileName(QWidget*, FileDialogOptions& options) {
    // The options are copied here, before the check box answer is written to them, so the record
    // shows the dialog as it was offered.
    calls.push_back({Kind::openFile, options.caption, options});
    if (fileAnswers.empty()) throw std::logic_error("No scripted file for the open dialog");
    QString answer = fileAnswers.front();
    fileAnswers.pop_front();
    // A check box answer is used up only by a dialog that has a check box; other open dialogs
    // leave it for a later one. It is taken even when the file answer is empty.
    if (!options.checkBoxText.isEmpty() && !checkBoxAnswers.empty()) {
        options.checkBoxChecked = checkBoxAnswers.front();
        checkBoxAnswers.pop_front();
    }
    return answer;
}

int ScriptedPrompt::chooseItem(QWidget*, const QString& text, const QStringList& items) {
    calls.push_back({Kind::chooseItem, text, {}});
    lastItems = items;
    if (choiceAnswers.empty()) throw std::logic_error("No scripted choice for: " + text.toStdString());
    const int answer = choiceAnswers.front();
    choiceAnswers.pop_front();
    return answer;
}

// The initial text is not recorded, and it is not a fallback: the answer is exactly what the
// script holds.
QString ScriptedPrompt::askText(QWidget*, const QString& text, const QString&) {
    calls.push_back({Kind::askText, text, {}});
    if (textAnswers.empty()) throw std::logic_error("No scripted text for: " + text.toStdString());
    QString answer = textAnswers.front();
    textAnswers.pop_front();
    return answer;
}

bool ScriptedPrompt::askChannel(QWidget*, ChannelRequest& request, bool drawnAvailable) {
    calls.push_back({Kind::channel, QStringLiteral("Dredge channel"), {}});
    // Copied before an answer overwrites request, so a test can compare what was offered with what
    // came back.
    lastChannelOffered = request;
    lastDrawnAvailable = drawnAvailable;
    if (channelAnswers.empty()) throw std::logic_error("No scripted answer for the channel dialog");
    const std::optional<ChannelRequest> answer = channelAnswers.front();
    channelAnswers.pop_front();
    // A cancelled dialog leaves request as the caller passed it.
    if (!answer) return false;
    request = *answer;
    return true;
}

// Takes from the same queue as openFileName: for a command that opens one file and then saves
// another, queue the opened name first.
QString ScriptedPrompt::saveFileName(QWidget*, const FileDialogOptions& options) {
    calls.push_back({Kind::saveFile, options.caption, options});
    if (fileAnswers.empty()) throw std::logic_error("No scripted file for the save dialog");
    QString answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

QStringList ScriptedPrompt::texts(Kind kind) const {
    QStringList out;
    for (const Call& c : calls)
        if (c.kind == kind) out << c.text;
    return out;
}

}  // namespace geoui
