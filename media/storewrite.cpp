#include "storewrite.h"

#include "store.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Drops the oldest entries by "at" (ties by key) until maxStoredFiles remain.
// An entry without a usable "at" counts as the oldest.
void pruneFiles(QJsonObject &root)
{
    QJsonObject files = root.value(QLatin1String("files")).toObject();
    if (files.size() <= maxStoredFiles)
        return;
    std::vector<std::pair<qint64, QString>> entries;
    entries.reserve(size_t(files.size()));
    for (auto it = files.constBegin(); it != files.constEnd(); ++it)
        entries.emplace_back(it.value().toObject().value(QLatin1String("at")).toInteger(0), it.key());
    const auto excess = std::ptrdiff_t(files.size() - maxStoredFiles);
    std::partial_sort(entries.begin(), entries.begin() + excess, entries.end());
    for (auto it = entries.begin(); it != entries.begin() + excess; ++it)
        files.remove(it->second);
    root.insert(QLatin1String("files"), files);
}

// QLockFile writes its owner into the lock file only after making it, and
// counts a file without an owner as stale only by age, after the stale time,
// which is longer than any writer waits: one writer killed in between would
// make every write drop for the next seconds.
bool isAbandoned(const QString &lockPath)
{
    const QFileInfo info(lockPath);
    if (!info.exists() || info.lastModified().msecsTo(QDateTime::currentDateTime()) <= storeAbandonedLockMs)
        return false;
    QFile file(lockPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool named = false;
    const qint64 pid = file.readLine().trimmed().toLongLong(&named);
    return !named || pid <= 0;
}

// QLockFile's own wait doubles its pause after every miss, so a writer
// queued behind busy neighbours tries only a handful of times and drops its
// write although the lock was free most of the wait. Short, slightly
// scattered polls give every writer a fair chance within the same wait.
bool lockWithin(QLockFile &lock, const QString &lockPath, int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired())
            return false;
        // Removal fails while any process holds the file's native lock, so
        // a writer that is just naming itself keeps its lock.
        if (isAbandoned(lockPath) && lock.removeStaleLockFile())
            continue;
        const qint64 pause = qMin<qint64>(QRandomGenerator::global()->bounded(2, 12), deadline.remainingTime());
        QThread::msleep(quint64(pause));
    }
    return true;
}

// A writer killed while saving leaves its temporary "positions.json.XXXXXX"
// (six letters or digits, as the save file names it) behind. Only the
// holder of the lock saves, so under the lock every such file is abandoned;
// ours is made after this.
void removeLeftovers(const QString &storePath)
{
    const QFileInfo store(storePath);
    const QRegularExpression temporary(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(store.fileName()) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    QDir dir = store.absoluteDir();
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (temporary.match(name).hasMatch())
            dir.remove(name);
    }
}

} // namespace

void writeStoreLocked(const QString &storePath, const std::function<void(QJsonObject &root)> &change)
{
    QDir().mkpath(QFileInfo(storePath).absolutePath());
    const QString lockPath = storePath + QStringLiteral(".lock");
    QLockFile lock(lockPath);
    lock.setStaleLockTime(storeStaleLockMs);
    if (!lockWithin(lock, lockPath, storeLockWaitMs))
        return;
    removeLeftovers(storePath);

    QJsonObject root = readStore(storePath);
    change(root);
    pruneFiles(root);

    // Written beside the store and renamed over it, so readers never see a
    // half-written file; without the direct-write fallback a folder that
    // refuses the temporary file leaves the old store untouched.
    QSaveFile file(storePath);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    file.commit();
}
