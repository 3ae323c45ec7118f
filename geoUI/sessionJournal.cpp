/*
 * Keeps a recovery journal on disk for the running session and finds those that ended sessions
 * left behind. The calling thread only posts a request, to write or to remove, and one background
 * thread carries it out; request_, text_, writing_, stop_ and failure_ pass between them under
 * mutex_, with wake_ signalling both ways. A lock file beside each journal marks its session as
 * alive. At a later start, unfinished takes the locks of abandoned journals, and each one is then
 * deleted by finish or renamed by setAside.
 */
#include "sessionJournal.h"

#include <spdlog/spdlog.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "editLog.h"
#include "fileChecks.h"

namespace geoui {

namespace {

// A name for the file system: its own encoding.
std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Cuts five characters whatever they are, so the path must end in ".json": "session-12-34.json"
// gives "session-12-34.lock".
QString lockPathOf(const QString& journal) {
    return journal.left(journal.size() - static_cast<qsizetype>(std::char_traits<char>::length(".json"))) +
           QStringLiteral(".lock");
}

std::unique_ptr<QLockFile> lockFor(const QString& journal) {
    auto lock = std::make_unique<QLockFile>(lockPathOf(journal));
    // Only a lock whose process is gone is stale: a session may run for days.
    lock->setStaleLockTime(0);
    return lock;
}

}  // namespace

// Process id and UTC time to the millisecond keep the names of sessions apart. Only the name is
// made here; folder, lock and thread wait for the first write.
SessionJournal::SessionJournal(QString folder) : folder_(std::move(folder)) {
    path_ = QDir(folder_).filePath(QStringLiteral("session-%1-%2.json")
                                       .arg(QCoreApplication::applicationPid())
                                       .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmsszzz"))));
}

// Without a write there is no thread to stop. Otherwise the join waits until a pending request is
// done. The journal itself is not deleted here: unless remove was called, it stays for unfinished
// to find.
SessionJournal::~SessionJournal() {
    if (!writer_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    writer_.join();
}

QString SessionJournal::defaultFolder() {
    return QString::fromStdString(geo::localAppDataFolder()) + QStringLiteral("/Vantor Ltd/Recovery");
}

void SessionJournal::write(std::string logText) {
    if (!lock_) {
        // Locked before the journal exists, so that no editor starting meanwhile takes it
        // for one left behind.
        QDir().mkpath(folder_);
        lock_ = lockFor(path_);
        if (!lock_->tryLock(0)) spdlog::warn("The journal's lock {} could not be taken", lockPathOf(path_).toStdString());
        writer_ = std::thread([this] { writeLoop(); });
    }
    {
        // There is one slot, not a queue: a text posted while an earlier one still waits replaces
        // it, so only the newest state reaches the disk.
        std::lock_guard<std::mutex> lock(mutex_);
        request_ = Request::write;
        text_ = std::move(logText);
    }
    wanted_ = true;
    wake_.notify_all();
}

// Replaces a write that has not started. One already under way finishes first, and the same thread
// then deletes its file, so the journal cannot reappear afterwards.
void SessionJournal::remove() {
    if (!wanted_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        request_ = Request::remove;
        text_.clear();
    }
    wanted_ = false;
    wake_.notify_all();
}

void SessionJournal::flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Both conditions are needed: the thread clears request_ before it starts on the file, and
    // writing_ covers the time until it is done.
    wake_.wait(lock, [this] { return request_ == Request::none && !writing_; });
}

void SessionJournal::rethrowWriteFailure() {
    std::exception_ptr failure;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taken out as it is read, so a failure is thrown once; the mutex is released before the
        // throw.
        failure = std::exchange(failure_, nullptr);
    }
    if (failure) std::rethrow_exception(failure);
}

void SessionJournal::writeLoop() {
    const std::string path = localPath(path_);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || request_ != Request::none; });
        // A journal asked for is written before the thread ends.
        if (request_ == Request::none) return;
        const Request request = std::exchange(request_, Request::none);
        const std::string text = std::move(text_);
        writing_ = true;
        // The file work runs unlocked, so write and remove can post the next request without
        // waiting for the disk.
        lock.unlock();
        std::exception_ptr failure;
        try {
            if (request == Request::write)
                geo::writeEditLogFile(path, text);
            else
                std::filesystem::remove(path);
        } catch (const std::exception& e) {
            // An exception leaving the thread's function would end the program, so it is kept for
            // rethrowWriteFailure to throw on the caller's thread.
            failure = std::current_exception();
            spdlog::error("The recovery journal {} could not be written: {}", path, e.what());
        }
        lock.lock();
        writing_ = false;
        // A later success does not clear an earlier failure; it stays until it is rethrown or a
        // newer one replaces it.
        if (failure) failure_ = failure;
        wake_.notify_all();
    }
}

std::vector<SessionJournal::Unfinished> SessionJournal::unfinished(const QString& folder) {
    std::vector<Unfinished> found;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("session-*.json")}, QDir::Files, QDir::Time);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        // Journals set aside under these endings still match "session-*.json", and must not be
        // offered again.
        if (name.endsWith(QStringLiteral(".refused.json")) || name.endsWith(QStringLiteral(".declined.json"))) continue;
        std::unique_ptr<QLockFile> lock = lockFor(file.filePath());
        if (!lock->tryLock(0)) continue;  // a running editor's
        // The lock goes with the entry, so another editor starting now skips this journal for as
        // long as the entry holds it.
        found.push_back({file.filePath(), file.lastModified(), std::move(lock)});
    }
    return found;
}

void SessionJournal::finish(Unfinished& journal) {
    // Deleted while still locked; released first, the journal could be picked up by another editor
    // in between.
    QFile::remove(journal.path);
    journal.lock.reset();
}

// With why "refused", "session-12-34.json" becomes "session-12-34.refused.json". The result is the
// path where the journal now lies, which after a failed rename is the old one.
QString SessionJournal::setAside(Unfinished& journal, const QString& why) {
    const QString kept = lockPathOf(journal.path).chopped(static_cast<qsizetype>(std::char_traits<char>::length(".lock"))) +
                         QLatin1Char('.') + why + QStringLiteral(".json");
    // QFile::rename does not overwrite, so an earlier file of that name has to go first.
    QFile::remove(kept);
    if (!QFile::rename(journal.path, kept)) {
        spdlog::error("The journal {} could not be set aside as {}", journal.path.toStdString(), kept.toStdString());
        journal.lock.reset();
        return journal.path;
    }
    journal.lock.reset();
    return kept;
}

}  // namespace geoui
