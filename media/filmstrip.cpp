/*
 * Builds a video's still and its ten-frame strip with ffmpeg and keeps both in the preview cache.
 * poster and makeFilmstrip take the same path: the failure mark, a lock for the cache file, the
 * mark again, the stored picture, and only then ffmpeg. Strips are also looked up in memory,
 * before and after the lock is taken, and filmstripFrame cuts its cell from the finished strip. A
 * build that yields nothing is marked as failed so that later calls give up early, but a cancelled
 * one is not, since a cancel says nothing about the video.
 */
#include "filmstrip.h"

#include "cancelflag.h"
#include "ffmpeg.h"
#include "poolimages.h"
#include "previewcache.h"
#include "probe.h"
#include "toolprocess.h"

#include <QCache>
#include <QFileInfo>
#include <QMutex>
#include <QPainter>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace frames {

namespace {

// filmstripFrame divides stored strips by this count too, so strips already cached with another
// count would be cut in the wrong places.
constexpr int stripFrames = 10;
// Bounds each ffmpeg run, not the whole job: a poster may need two runs and a strip needs ten.
constexpr int previewTimeoutMs = 20000;
constexpr int probeTimeoutMs = 5000;
constexpr int cacheQuality = 85;
// Past this length ten exact seeks get slow; key frames are close enough.
constexpr double longVideoSeconds = 60.0;

// Finished strips in memory, so that flipping through a tile's frames does
// not decode the strip file ten times. Never freed: pool threads may still
// use it while the process exits.
struct FilmstripCache
{
    // Needed for lookups as well, because QCache::object reorders its entries by last use.
    QMutex mutex;
    // The limit is in bytes, as keepStrip gives each strip's size as its cost. A strip of 3200 by
    // 180 pixels at 4 bytes takes 2304000, so 29 of them fit.
    QCache<QString, QImage> images{67108864};
};

FilmstripCache &filmstripCache()
{
    static FilmstripCache *cache = new FilmstripCache;
    return *cache;
}

bool cachedStrip(const QString &stripPath, QImage *strip)
{
    FilmstripCache &cache = filmstripCache();
    QMutexLocker locker(&cache.mutex);
    // The cache owns the image and may delete it on a later insert, so it is copied out while the
    // lock is held; the copy shares the pixels.
    if (const QImage *hit = cache.images.object(stripPath)) {
        *strip = *hit;
        return true;
    }
    return false;
}

void keepStrip(const QString &stripPath, const QImage &strip)
{
    FilmstripCache &cache = filmstripCache();
    QMutexLocker locker(&cache.mutex);
    // QCache takes ownership of the new image, and deletes it at once if it alone exceeds the
    // limit.
    cache.images.insert(stripPath, new QImage(strip), strip.sizeInBytes());
}

QString secondsText(double seconds)
{
    // Fixed notation, because 'g' could give ffmpeg an exponent; three decimals are milliseconds.
    return QString::number(std::max(seconds, 0.0), 'f', 3);
}

// Null stands for a failure and for a cancel alike; callers check the flag to tell them apart.
QImage pngFrame(const QStringList &args, const std::atomic<bool> *cancel)
{
    const QByteArray png = ffmpeg(args, previewTimeoutMs, nullptr, ChildPriority::Low, cancel);
    if (png.isEmpty())
        return QImage();
    return QImage::fromData(png, "PNG");
}

QStringList frameArgs(const QString &seek, const QString &videoPath, const QString &scale)
{
    // "-ss" must stay before "-i": there it seeks in the input, while after it ffmpeg would decode
    // and drop everything up to that time.
    return {QStringLiteral("-ss"), seek, QStringLiteral("-i"), localFileArgument(videoPath),
            QStringLiteral("-map"), QStringLiteral("0:V:0"), QStringLiteral("-frames:v"),
            QStringLiteral("1"), QStringLiteral("-vf"), scale, QStringLiteral("-f"),
            QStringLiteral("image2pipe"), QStringLiteral("-c:v"), QStringLiteral("png"),
            QStringLiteral("-")};
}

// Missing frames borrow their nearest earlier neighbour; those before the
// first good frame borrow that one. False when there is nothing to borrow.
bool fillGaps(QList<QImage> &cells)
{
    const auto firstGood =
        std::find_if(cells.cbegin(), cells.cend(), [](const QImage &cell) { return !cell.isNull(); });
    if (firstGood == cells.cend())
        return false;
    // Starting from the first good frame is what fills the gaps before it: if only cells 2 and 5
    // are good, 0 to 4 show cell 2 and the rest cell 5.
    QImage previous = *firstGood;
    for (QImage &cell : cells) {
        if (cell.isNull())
            cell = previous;
        else
            previous = cell;
    }
    return true;
}

} // namespace

QThreadPool *filmstripPool()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
        return made;
    }();
    return pool;
}

QImage poster(const QString &videoPath, const std::atomic<bool> *cancel)
{
    const QString posterPath = cachePathFor(videoPath, QString::fromLatin1(posterSuffix));
    if (posterPath.isEmpty() || isFailed(posterPath))
        return QImage();
    // Declared before the locker, so that the mutex is released before this reference to it goes.
    const std::shared_ptr<QMutex> lock = fileLock(posterPath);
    QMutexLocker locker(lock.get());
    // Another thread may have tried and failed while this one waited for the lock.
    if (isCancelled(cancel) || isFailed(posterPath))
        return QImage();
    QImage image = loadTouched(posterPath);
    if (!image.isNull())
        return image;

    // The first try skips a black or titled opening; videos shorter than it
    // fall back to their very first frame.
    for (const QString &seek : {QStringLiteral("3"), QStringLiteral("0")}) {
        image = pngFrame(frameArgs(seek, videoPath, QStringLiteral("scale=640:-2")), cancel);
        if (!image.isNull() || isCancelled(cancel))
            break;
    }
    // A frame that arrived is kept even if the flag was raised meanwhile.
    if (!image.isNull())
        saveCacheJpeg(image, posterPath, cacheQuality, false);
    else if (!isCancelled(cancel))
        markFailed(posterPath);
    return image;
}

QImage makeFilmstrip(const QString &videoPath, const std::atomic<bool> *cancel)
{
    const QString stripPath = cachePathFor(videoPath, QString::fromLatin1(stripSuffix));
    if (stripPath.isEmpty() || isFailed(stripPath))
        return QImage();
    QImage strip;
    if (cachedStrip(stripPath, &strip))
        return strip;

    // Held for the whole build, so that a second caller for this strip waits and then picks up the
    // result.
    const std::shared_ptr<QMutex> lock = fileLock(stripPath);
    QMutexLocker locker(lock.get());
    if (isCancelled(cancel) || isFailed(stripPath))
        return QImage();
    // Another thread may have finished it while this one waited for the lock.
    if (cachedStrip(stripPath, &strip))
        return strip;
    strip = loadTouched(stripPath);
    if (!strip.isNull()) {
        keepStrip(stripPath, strip);
        return strip;
    }

    const double duration = probeMedia(videoPath, probeTimeoutMs, cancel).duration;
    // Also true for NaN; without a length there are no positions to seek to.
    if (!(duration > 0)) {
        if (!isCancelled(cancel))
            markFailed(stripPath);
        return QImage();
    }
    const bool keyFramesOnly = duration > longVideoSeconds;

    // The jobs use this function's locals by reference, so they must all be done when imagesOnPool
    // returns. For a video of 40 seconds, job 0 seeks to 2.000 and job 9 to 38.000.
    QList<QImage> cells = imagesOnPool(filmstripPool(), stripFrames, [&](int i) {
        QStringList args;
        // These are input options and take effect only before the "-i" that frameArgs adds.
        if (keyFramesOnly)
            args << QStringLiteral("-skip_frame") << QStringLiteral("nokey")
                 << QStringLiteral("-noaccurate_seek");
        // The centre of each tenth of the video.
        args << frameArgs(secondsText((i + 0.5) * duration / stripFrames), videoPath,
                          QStringLiteral("scale=320:-2"));
        return pngFrame(args, cancel);
    });
    // Must come before fillGaps, which would patch the frames a cancel left out and let a partial
    // strip be stored as finished.
    if (isCancelled(cancel))
        return QImage();
    if (!fillGaps(cells)) {
        markFailed(stripPath);
        return QImage();
    }

    const QSize cell = cells.first().size();
    strip = QImage(cell.width() * stripFrames, cell.height(), QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels.
    strip.fill(Qt::black);
    {
        QPainter painter(&strip);
        for (int i = 0; i < stripFrames; ++i)
            painter.drawImage(QRect(QPoint(i * cell.width(), 0), cell), cells.at(i));
    }
    saveCacheJpeg(strip, stripPath, cacheQuality, false);
    keepStrip(stripPath, strip);
    return strip;
}

QImage filmstripFrame(const QString &videoPath, int index, const std::atomic<bool> *cancel)
{
    if (index < 0 || index >= stripFrames)
        return QImage();
    const QImage strip = makeFilmstrip(videoPath, cancel);
    if (strip.isNull())
        return QImage();
    // Cells are equally wide, so a strip of 3200 pixels gives 320 each and frame 3 starts at 960.
    const int cellWidth = strip.width() / stripFrames;
    return strip.copy(index * cellWidth, 0, cellWidth, strip.height());
}

bool filmstripSettled(const QString &videoPath)
{
    const QString stripPath = cachePathFor(videoPath, QString::fromLatin1(stripSuffix));
    // Looks only for a mark or a file and builds nothing; without a cache path no strip can be
    // made either.
    return stripPath.isEmpty() || isFailed(stripPath) || QFileInfo::exists(stripPath);
}

} // namespace frames
