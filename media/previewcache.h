#pragma once

#include <QImage>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <memory>

class QMutex;

// The disk cache of video previews (atlases, filmstrips, posters), shared by
// every running copy of the program, plus the process-wide state that keeps
// each entry from being built twice.
namespace frames {

// Suffixes of the cache files beside the atlas's plain ".jpg".
inline constexpr const char *stripSuffix = ".strip.jpg";
inline constexpr const char *posterSuffix = ".poster.jpg";

// Bound on the whole folder, enforced by pruning after saves.
inline constexpr qint64 cacheByteLimit = 268435456;

QString cacheDir();
// Empty when the video does not exist (it then has no key).
QString atlasPathFor(const QString &videoPath);
QString cachePathFor(const QString &videoPath, const QString &suffix);

// Reading a cache file marks it as used, so that pruning keeps it.
QImage loadTouched(const QString &cachePath);
bool saveCacheJpeg(const QImage &image, const QString &cachePath, int quality, bool forcePrune);
// Removes the least recently used "*.jpg" files until at most limit bytes remain.
void pruneCache(const QString &folder, qint64 limit);

// The one mutex for a cache path while anyone holds it; held for the whole
// making of an entry.
std::shared_ptr<QMutex> fileLock(const QString &cachePath);

bool isFailed(const QString &cachePath);
void markFailed(const QString &cachePath);

} // namespace frames
