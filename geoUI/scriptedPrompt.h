#pragma once
// A prompt that answers from a script and records every call: the GUI tests' stand-in for
// message boxes and file dialogs. A question without a scripted answer throws, so the
// command that asked ends with an error report that the test sees.

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

#include <optional>

#include "channelDialog.h"
#include "prompt.h"

namespace geoui {

class ScriptedPrompt : public Prompt {
public:
    enum class Kind { information, error, confirm, saveChanges, openFile, saveFile, chooseItem, askText, channel };
    struct Call {
        Kind kind;
        QString text;                // message, question, or the dialog's caption
        FileDialogOptions options;  // file dialogs only
    };

    // Answers, used in order.
    std::deque<bool> confirmAnswers;
    std::deque<SaveChoice> saveChoices;
    std::deque<QString> fileAnswers;  // an empty text cancels the dialog
    std::deque<bool> checkBoxAnswers;  // an open dialog's check box; none: left as shown
    std::deque<int> choiceAnswers;     // chooseItem's index; -1 cancels
    QStringList lastItems;             // what chooseItem offered last
    std::deque<QString> textAnswers;   // askText's; an empty text cancels
    // askChannel's, whole; none cancels. What the dialog was offered last, and whether a
    // clicked line was there to take.
    std::deque<std::optional<ChannelRequest>> channelAnswers;
    std::optional<ChannelRequest> lastChannelOffered;
    bool lastDrawnAvailable = false;

    std::vector<Call> calls;

    void information(QWidget* parent, const QString& text) override;
    void error(QWidget* parent, const QString& text) override;
    bool confirm(QWidget* parent, const QString& text) override;
    SaveChoice askSaveChanges(QWidget* parent, const QString& text) override;
    QString openFileName(QWidget* parent, FileDialogOptions& options) override;
    QString saveFileName(QWidget* parent, const FileDialogOptions& options) override;
    int chooseItem(QWidget* parent, const QString& text, const QStringList& items) override;
    QString askText(QWidget* parent, const QString& text, const QString& initial) override;
    bool askChannel(QWidget* parent, ChannelRequest& request, bool drawnAvailable) override;

    // The texts of the calls of one kind, in order.
    QStringList texts(Kind kind) const;
    QStringList informations() const { return texts(Kind::information); }
    QStringList errors() const { return texts(Kind::error); }
    void clear() { calls.clear(); }
};

}  // namespace geoui
