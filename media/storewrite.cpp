#include "storewrite.h"

#include "store.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLockFile>
#include <QRandomGenerator>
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

// QLockFile's own wait doubles its pause after every miss, so a writer
// queued behind busy neighbours tries only a handful of times and drops its
// write although the lock was free most of the wait. Short, slightly
// scattered polls give every writer a fair chance within the same wait.
bool lockWithin(QLockFile &lock, int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired())
            return false;
        const qint64 pause = qMin<qint64>(QRandomGenerator::global()->bounded(2, 12), deadline.remainingTime());
        QThread::msleep(quint64(pause));
    }
    return true;
}

} // namespace

void writeStoreLocked(const QString &storePath, const std::function<void(QJsonObject &root)> &change)
{
    QDir().mkpath(QFileInfo(storePath).absolutePath());
    QLockFile lock(storePath + QStringLiteral(".lock"));
    lock.setStaleLockTime(storeStaleLockMs);
    if (!lockWithin(lock, storeLockWaitMs))
        return;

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
