#pragma once
// The program's questions and messages to the user: information boxes, the standard error
// report, the load confirmation and the file dialogs. The windows ask through this
// interface only, so that tests answer with a script instead of modal dialogs.

#include <QString>
#include <QStringList>

class QWidget;

namespace geoui {

struct ChannelRequest;

// A file dialog's settings. The filter is written as pairs "Description|patterns|...",
// for example "All files|*.*|CSV files|*.csv"; filterIndex counts its pairs from 1.
struct FileDialogOptions {
    QString caption;
    QString directory;
    QString filter;
    int filterIndex = 1;
    QString defaultSuffix;       // added when the typed name has none (save only)
    bool promptOverwrite = true; // save only
    // Open only: a check box below the file list (empty text: none), with its objectName;
    // checkBoxChecked is its state as shown, and as the user left it once a file is chosen.
    QString checkBoxText;
    QString checkBoxName;
    bool checkBoxChecked = false;
};

// The answer to "Save changes?".
enum class SaveChoice { save, discard, cancel };

class Prompt {
public:
    virtual ~Prompt() = default;
    // An information box with an OK button.
    virtual void information(QWidget* parent, const QString& text) = 0;
    // The report of an error that ended a command.
    virtual void error(QWidget* parent, const QString& text) = 0;
    // A Yes / No question; true for Yes.
    virtual bool confirm(QWidget* parent, const QString& text) = 0;
    // The question before unsaved edits would be put aside: Save, Discard or Cancel
    // (closing the box cancels).
    virtual SaveChoice askSaveChanges(QWidget* parent, const QString& text) = 0;
    // The chosen existing file, or empty when cancelled; the check box's state goes back
    // into options.
    virtual QString openFileName(QWidget* parent, FileDialogOptions& options) = 0;
    // The chosen file to write (in an existing folder), or empty when cancelled.
    virtual QString saveFileName(QWidget* parent, const FileDialogOptions& options) = 0;
    // One of items, chosen from a list under the text: its index, or -1 when cancelled.
    virtual int chooseItem(QWidget* parent, const QString& text, const QStringList& items) = 0;
    // A line of text typed under the text, starting from `initial`; empty when cancelled.
    virtual QString askText(QWidget* parent, const QString& text, const QString& initial) = 0;
    // The channel dialog (channelDialog.h), starting from request, which takes the answer;
    // false when cancelled. drawnAvailable: a line is clicked on the picture.
    virtual bool askChannel(QWidget* parent, ChannelRequest& request, bool drawnAvailable) = 0;
};

// The real dialogs.
class QtPrompt : public Prompt {
public:
    void information(QWidget* parent, const QString& text) override;
    void error(QWidget* parent, const QString& text) override;
    bool confirm(QWidget* parent, const QString& text) override;
    SaveChoice askSaveChanges(QWidget* parent, const QString& text) override;
    QString openFileName(QWidget* parent, FileDialogOptions& options) override;
    QString saveFileName(QWidget* parent, const FileDialogOptions& options) override;
    int chooseItem(QWidget* parent, const QString& text, const QStringList& items) override;
    QString askText(QWidget* parent, const QString& text, const QString& initial) override;
    bool askChannel(QWidget* parent, ChannelRequest& request, bool drawnAvailable) override;
};

// The filters of the file dialogs, made from the core's table of formats (fileFormats.h):
// gridOpenFilter: all files first, then every grid format this build reads;
// gridSaveFilter: the named text grid first ("CSV files" or "ESRI ASCII grids" by its
// ending), all files, then the formats GDAL writes by their ending, where it is built;
// fileFilter: one format (by its ending in the table) then all files.
QString gridOpenFilter();
QString gridSaveFilter(const char* ownEnding);
QString fileFilter(const char* ending);

// "All files|*.*|CSV files|*.csv" as Qt writes it: "All files (*);;CSV files (*.csv)"
// ("*.*" is every file, with or without an extension).
QString qtFileFilter(const QString& filter);

}  // namespace geoui
