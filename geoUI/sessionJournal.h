#pragma once
// Crash recovery: while the data set has edits not written to a file, its edit log is
// kept up to date in "<local app data>/Vantor Ltd/Recovery" (written beside and renamed
// into place after each step, so that a crash, a kill or a power cut leaves the last
// complete log). Saving or discarding the edits removes it. A log that is still there
// when no editor holds its lock belongs to a session that ended without either: the next
// start offers to restore it.
//
// Each editor writes its own journal, "session-<process>-<time>.json", and holds the lock
// file beside it (QLockFile: a lock whose process is gone is stale), so that editors
// running at once never offer each other's sessions. A journal that is refused or
// declined is kept, renamed, and not offered again.

#include <QDateTime>
#include <QLockFile>
#include <QString>
#include <memory>
#include <string>
#include <vector>

namespace geoui {

class SessionJournal {
public:
    // The journals of this session go into folder (created when first needed).
    explicit SessionJournal(QString folder = defaultFolder());
    // The journal stays: a session that ends without saving or discarding its edits
    // leaves them for the next start.
    ~SessionJournal();
    SessionJournal(const SessionJournal&) = delete;
    SessionJournal& operator=(const SessionJournal&) = delete;

    // Writes the log text atomically (std::system_error when it cannot).
    void write(const std::string& logText);
    // The edits were saved or discarded: no journal.
    void remove();
    bool exists() const { return written_; }
    const QString& path() const { return path_; }

    static QString defaultFolder();

    // A journal of an earlier session, locked by this editor while it is being decided on.
    struct Unfinished {
        QString path;
        QDateTime written;
        std::unique_ptr<QLockFile> lock;
    };
    // The journals in folder that no running editor holds, newest first.
    static std::vector<Unfinished> unfinished(const QString& folder = defaultFolder());
    // Done with: the journal is removed and its lock released.
    static void finish(Unfinished& journal);
    // Kept, not offered again: renamed with ".refused" or ".declined" before ".json".
    // Returns the new path.
    static QString setAside(Unfinished& journal, const QString& why);

private:
    QString folder_;
    QString path_;
    std::unique_ptr<QLockFile> lock_;
    bool written_ = false;
};

}  // namespace geoui
