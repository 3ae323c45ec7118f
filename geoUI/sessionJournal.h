#pragma once
// Crash recovery: while the data set has edits not written to a file, its edit log is
// kept up to date in "<local app data>/Vantor Ltd/Recovery" (written beside, flushed to
// the disk and renamed into place after each step, so that a crash, a kill or a power cut
// leaves the last complete log). Saving or discarding the edits removes it.
//
// The writes run on a thread of the journal's own: a step costs the window the log's
// text only, not the disk's flush (several milliseconds on many disks). Only the latest
// state is written: steps made while a write is under way are written together next. A log that is still there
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
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace geoui {

class SessionJournal {
public:
    // The journals of this session go into folder (created when first needed).
    explicit SessionJournal(QString folder = defaultFolder());
    // The journal stays, written to its last step: a session that ends without saving or
    // discarding its edits leaves them for the next start.
    ~SessionJournal();
    SessionJournal(const SessionJournal&) = delete;
    SessionJournal& operator=(const SessionJournal&) = delete;

    // The journal becomes this log text (written atomically on the journal's thread).
    void write(std::string logText);
    // The edits were saved or discarded: no journal.
    void remove();
    // Waits until the journal on disk is as last asked.
    void flush();
    // True while a journal is asked for (written or being written).
    bool exists() const { return wanted_; }
    const QString& path() const { return path_; }
    // Throws, once, the failure of the last write that failed since the last call (it
    // happened on the journal's thread; the caller hears of it on its own path).
    void rethrowWriteFailure();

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
    void writeLoop();

    QString folder_;
    QString path_;
    std::unique_ptr<QLockFile> lock_;
    bool wanted_ = false;

    // Shared with the writer thread.
    enum class Request { none, write, remove };
    std::mutex mutex_;
    std::condition_variable wake_;
    Request request_ = Request::none;
    std::string text_;
    bool writing_ = false;
    bool stop_ = false;
    std::exception_ptr failure_;
    std::thread writer_;
};

}  // namespace geoui
