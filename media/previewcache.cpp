/*
 * Stores preview images as JPEG files under names made from a video's key, and keeps the folder
 * within a byte limit. Saving may trigger pruning, which removes the files with the oldest times,
 * and loadTouched renews a file's time to protect it. The failed set, the lock registry and the
 * save counter belong to this process, while the files are shared with other running copies.
 */
#include "previewcache.h"

#include "filekey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

#include <utime.h>

namespace frames {

namespace {

// Never freed: pool threads may still touch these while the process exits.
struct FailedSet
{
    QMutex mutex;
    QSet<QString> paths;
};

FailedSet &failedSet()
{
    static FailedSet *set = new FailedSet;
    return *set;
}

struct LockRegistry
{
    QMutex mutex;
    // Weak, so the registry never keeps a mutex alive; it lives as long as some caller holds the
    // shared pointer from fileLock.
    QHash<QString, std::weak_ptr<QMutex>> locks;
};

LockRegistry &lockRegistry()
{
    static LockRegistry *registry = new LockRegistry;
    return *registry;
}

QMutex &pruneLock()
{
    static QMutex *lock = new QMutex;
    return *lock;
}

std::atomic<quint32> unforcedSaves{0};

// Past this many entries the registry sheds the locks nobody holds any more.
constexpr qsizetype lockRegistrySweep = 512;

// Pruning after every save would list the folder far too often; one save in
// this many is enough to keep the bound.
constexpr quint32 pruneEvery = 32;

} // namespace

QString cacheDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
           + QStringLiteral("/pelmora/previews");
}

QString cachePathFor(const QString &videoPath, const QString &suffix)
{
    const QString key = fileKey(videoPath);
    if (key.isEmpty())
        return QString();
    return cacheDir() + QLatin1Char('/') + key + suffix;
}

QString atlasPathFor(const QString &videoPath)
{
    return cachePathFor(videoPath, QStringLiteral(".jpg"));
}

QImage loadTouched(const QString &cachePath)
{
    QImageReader reader(cachePath);
    const QImage image = reader.read();
    // A null time means now. Only a file that decoded is renewed, so a broken one ages and gets
    // pruned.
    if (!image.isNull())
        ::utime(QFile::encodeName(cachePath).constData(), nullptr);
    return image;
}

bool saveCacheJpeg(const QImage &image, const QString &cachePath, int quality, bool forcePrune)
{
    if (!QDir().mkpath(cacheDir()))
        return false;
    QSaveFile file(cachePath);
    // Without the fallback the data goes to a temporary file that commit() renames into place, so
    // another process never reads a half-written entry.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "JPG", quality)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;

    // Forced saves do not advance the counter. Unforced ones prune when it reads 0, 32, 64 and so
    // on, so the first one does.
    const bool prune = forcePrune || unforcedSaves.fetch_add(1) % pruneEvery == 0;
    // When another thread is already pruning, this save skips it instead of waiting.
    if (prune && pruneLock().tryLock()) {
        pruneCache(cacheDir(), cacheByteLimit);
        pruneLock().unlock();
    }
    return true;
}

void pruneCache(const QString &folder, qint64 limit)
{
    // Time order puts the newest first, so it is reversed. The pattern also matches the strip and
    // poster files.
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QStringLiteral("*.jpg")}, QDir::Files, QDir::Time | QDir::Reversed);
    qint64 total = 0;
    for (const QFileInfo &file : files)
        total += file.size();
    for (const QFileInfo &file : files) {
        // With a limit of 100 and files of 50, 40 and 30, oldest first, the total of 120 drops to
        // 70 after one removal and the loop stops.
        if (total <= limit)
            break;
        QFile::remove(file.absoluteFilePath());
        // Counted as freed even when the removal failed, so that one stuck
        // file cannot make the whole folder go.
        total -= file.size();
    }
}

std::shared_ptr<QMutex> fileLock(const QString &cachePath)
{
    LockRegistry &registry = lockRegistry();
    QMutexLocker locker(&registry.mutex);
    if (registry.locks.size() > lockRegistrySweep) {
        for (auto it = registry.locks.begin(); it != registry.locks.end();) {
            if (it->expired())
                it = registry.locks.erase(it);
            else
                ++it;
        }
    }
    // Gives null both for an unknown path and for an expired entry, and the insert below then
    // replaces it. The registry stays locked from lookup to insert, so two threads cannot get
    // different mutexes for one path.
    if (std::shared_ptr<QMutex> lock = registry.locks.value(cachePath).lock())
        return lock;
    auto lock = std::make_shared<QMutex>();
    registry.locks.insert(cachePath, lock);
    return lock;
}

bool isFailed(const QString &cachePath)
{
    FailedSet &set = failedSet();
    QMutexLocker locker(&set.mutex);
    return set.paths.contains(cachePath);
}

void markFailed(const QString &cachePath)
{
    FailedSet &set = failedSet();
    QMutexLocker locker(&set.mutex);
    // Nothing takes a path out again, so a failure is remembered until the process ends.
    set.paths.insert(cachePath);
}

} // namespace frames
