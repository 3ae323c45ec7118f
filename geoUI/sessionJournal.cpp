#include "sessionJournal.h"

#include <spdlog/spdlog.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "editLog.h"
#include "fileChecks.h"

namespace geoui {

namespace {

// A name for the file system: its own encoding.
std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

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

SessionJournal::SessionJournal(QString folder) : folder_(std::move(folder)) {
    path_ = QDir(folder_).filePath(QStringLiteral("session-%1-%2.json")
                                       .arg(QCoreApplication::applicationPid())
                                       .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmsszzz"))));
}

SessionJournal::~SessionJournal() = default;

QString SessionJournal::defaultFolder() {
    return QString::fromStdString(geo::localAppDataFolder()) + QStringLiteral("/Vantor Ltd/Recovery");
}

void SessionJournal::write(const std::string& logText) {
    if (!lock_) {
        QDir().mkpath(folder_);
        lock_ = lockFor(path_);
        if (!lock_->tryLock(0)) spdlog::warn("The journal's lock {} could not be taken", lockPathOf(path_).toStdString());
    }
    geo::writeEditLogFile(localPath(path_), logText);
    written_ = true;
}

void SessionJournal::remove() {
    if (!written_) return;
    QFile::remove(path_);
    written_ = false;
}

std::vector<SessionJournal::Unfinished> SessionJournal::unfinished(const QString& folder) {
    std::vector<Unfinished> found;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("session-*.json")}, QDir::Files, QDir::Time);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        if (name.endsWith(QStringLiteral(".refused.json")) || name.endsWith(QStringLiteral(".declined.json"))) continue;
        std::unique_ptr<QLockFile> lock = lockFor(file.filePath());
        if (!lock->tryLock(0)) continue;  // a running editor's
        found.push_back({file.filePath(), file.lastModified(), std::move(lock)});
    }
    return found;
}

void SessionJournal::finish(Unfinished& journal) {
    QFile::remove(journal.path);
    journal.lock.reset();
}

QString SessionJournal::setAside(Unfinished& journal, const QString& why) {
    const QString kept = lockPathOf(journal.path).chopped(static_cast<qsizetype>(std::char_traits<char>::length(".lock"))) +
                         QLatin1Char('.') + why + QStringLiteral(".json");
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
