/*
 * Makes an atlas of evenly spaced video frames in the background and announces its file through
 * ready. start() answers at once when the atlas is cached; otherwise a job on the global pool has
 * the frames taken on tilePool, composes and saves them, and reports back by a queued call. The
 * pools are separate because the job blocks while its tiles are made. A job is stopped by its
 * shared flag, and a late result is dropped by the generation number.
 */
#include "previews.h"

#include "ffmpeg.h"
#include "poolimages.h"
#include "previewcache.h"
#include "toolprocess.h"

#include <QCoreApplication>
#include <QEventLoopLocker>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

#include <utime.h>

namespace frames {

namespace {

constexpr int maxTiles = 100;
constexpr int tileWidth = 192;
constexpr int minTileHeight = 54;
constexpr int maxTileHeight = 384;
// The first tiles tell cheaply whether the video yields frames at all.
constexpr int firstBatch = 3;
constexpr int tileTimeoutMs = 20000;
constexpr int atlasQuality = 80;

// Registers the type under this name so that queued connections can carry a layout.
const int layoutTypeId = qRegisterMetaType<PreviewLayout>("frames::PreviewLayout");

QImage takeTile(const QString &videoPath, const PreviewLayout &layout, const QString &scale, int i,
                const std::atomic<bool> *cancel)
{
    // Tiles still waiting in the pool when the job is cancelled end here without starting ffmpeg.
    if (cancel->load())
        return QImage();
    // The middle of slice i: with an interval of 2 seconds, tile 0 is taken at 1 s and tile 3 at 7
    // s.
    const double seconds = std::max((i + 0.5) * layout.interval, 0.0);
    // Key frames only, passed as BMP: nothing to encode or decode, and the
    // seek lands on the key frame at or after the slice's middle.
    const QStringList args{QStringLiteral("-skip_frame"), QStringLiteral("nokey"),
                           QStringLiteral("-ss"), QString::number(seconds, 'f', 3),
                           QStringLiteral("-i"), localFileArgument(videoPath),
                           QStringLiteral("-map"), QStringLiteral("0:V:0"),
                           QStringLiteral("-frames:v"), QStringLiteral("1"),
                           QStringLiteral("-vf"), scale,
                           QStringLiteral("-f"), QStringLiteral("image2pipe"),
                           QStringLiteral("-c:v"), QStringLiteral("bmp"),
                           QStringLiteral("-")};
    const QByteArray bmp = ffmpeg(args, tileTimeoutMs, nullptr, ChildPriority::Low, cancel);
    if (bmp.isEmpty())
        return QImage();
    return QImage::fromData(bmp, "BMP");
}

QList<QImage> takeTiles(const QString &videoPath, const PreviewLayout &layout, int from, int to,
                        const std::atomic<bool> *cancel)
{
    // The frame keeps its proportions and may come out smaller than the tile; composeAtlas centres
    // it.
    const QString scale = QStringLiteral("scale=%1:%2:force_original_aspect_ratio=decrease")
                              .arg(layout.tileSize.width())
                              .arg(layout.tileSize.height());
    // Covers from up to but not including to. The pool counts from 0, so from is added to get the
    // tile's number. Capturing by reference works because the call returns only after every tile
    // is done.
    return imagesOnPool(tilePool(), to - from,
                        [&](int i) { return takeTile(videoPath, layout, scale, from + i, cancel); });
}

QImage composeAtlas(const QList<QImage> &tiles, const PreviewLayout &layout)
{
    const int tileW = layout.tileSize.width();
    const int tileH = layout.tileSize.height();
    // Rounded up: 25 tiles in 10 columns need 3 rows. columns must not be 0, which start() ensures
    // by leaving early on an empty layout.
    const int rows = (layout.count + layout.columns - 1) / layout.columns;
    QImage atlas(layout.columns * tileW, rows * tileH, QImage::Format_RGB32);
    atlas.fill(Qt::black);
    QPainter painter(&atlas);
    for (int i = 0; i < tiles.size(); ++i) {
        const QImage &tile = tiles.at(i);
        // A missing frame stays black but keeps its place, so the tiles after it still match their
        // times.
        if (tile.isNull())
            continue;
        // Tile 13 of a ten-column atlas goes to column 3, row 1. A frame 108 wide in a 192 wide
        // tile is moved 42 to the right.
        const int x = (i % layout.columns) * tileW + (tileW - tile.width()) / 2;
        const int y = (i / layout.columns) * tileH + (tileH - tile.height()) / 2;
        painter.drawImage(QPoint(x, y), tile);
    }
    return atlas;
}

} // namespace

PreviewLayout previewLayoutFor(double duration, QSize videoSize)
{
    PreviewLayout layout;
    // Written as a negation so that a NaN duration is refused too.
    if (!(duration > 0) || videoSize.width() <= 0 || videoSize.height() <= 0)
        return layout;
    // One tile for every two seconds.
    const double tiles = 0.5 * duration;
    // Compared as a double first, so a huge duration is never converted to int. 25 seconds give 12
    // tiles, half a second still gives one, and 200 seconds or more give 100.
    layout.count = tiles >= maxTiles ? maxTiles : std::max(1, int(tiles));
    layout.columns = std::min(layout.count, 10);
    layout.interval = duration / layout.count;
    long height = std::lround(videoSize.height() * double(tileWidth) / videoSize.width());
    // Makes the height even: 640 x 350 scales to 105 and becomes 104. Both limits of the clamp are
    // even, so the result stays even.
    height &= ~1L;
    height = std::clamp<long>(height, minTileHeight, maxTileHeight);
    layout.tileSize = QSize(tileWidth, int(height));
    return layout;
}

QThreadPool *tilePool()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        // Half the cores, but two or three threads: 4 cores give 2 and 16 give 3.
        made->setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 2, 3));
        return made;
    }();
    return pool;
}

Previews::Previews(QObject *parent)
    : QObject(parent)
{
    Q_UNUSED(layoutTypeId);
}

Previews::~Previews()
{
    cancel();
}

void Previews::cancel()
{
    // The job owns a share of the flag, so it can still read it after the reset below.
    if (cancelFlag)
        cancelFlag->store(true);
    cancelFlag.reset();
    // A result already queued is past its last look at the flag; the changed number is what makes
    // it stale.
    ++generation;
}

void Previews::start(const QString &path, double duration, QSize videoSize)
{
    // Comes first, so even a start that finds nothing to do ends the previous job.
    cancel();
    const PreviewLayout layout = previewLayoutFor(duration, videoSize);
    const QString atlasPath = atlasPathFor(path);
    if (layout.count == 0 || atlasPath.isEmpty())
        return;
    if (QFileInfo::exists(atlasPath)) {
        // Same key, same file, same layout; refreshing the time keeps the
        // cache's pruning off it.
        ::utime(QFile::encodeName(atlasPath).constData(), nullptr);
        // Emitted before start() returns, so receivers have to be connected beforehand.
        emit ready(atlasPath, layout);
        return;
    }

    cancelFlag = makeCancelFlag();
    QPointer<Previews> guard(this);
    // Read after cancel() has raised it, so it belongs to this job alone.
    const qint64 jobGeneration = generation;
    auto flag = cancelFlag;
    // Nobody waits for the job: it reports through the queued call alone.
    (void)QtConcurrent::run(QThreadPool::globalInstance(), [guard, jobGeneration, flag, path, layout,
                                                      atlasPath] {
        // Holds off the application's automatic quit until the job returns.
        const QEventLoopLocker keepAlive;
        const std::atomic<bool> *cancel = flag.get();
        QList<QImage> tiles = takeTiles(path, layout, 0, std::min(layout.count, firstBatch), cancel);
        // When none of the first three frames can be had, the job gives up before asking for up to
        // 97 more, and ready is not emitted.
        if (cancel->load()
            || std::all_of(tiles.cbegin(), tiles.cend(), [](const QImage &t) { return t.isNull(); }))
            return;
        if (layout.count > firstBatch) {
            // Appended in order, so a tile's position in the list remains its number.
            tiles << takeTiles(path, layout, firstBatch, layout.count, cancel);
            if (cancel->load())
                return;
        }
        if (!saveCacheJpeg(composeAtlas(tiles, layout), atlasPath, atlasQuality, true))
            return;
        // The guard is only ever tested on the GUI thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, jobGeneration, atlasPath, layout] {
                // The guard is null once the object is gone, and the number differs after a cancel
                // or a newer start; either way nothing is emitted.
                if (guard && guard->generation == jobGeneration)
                    emit guard->ready(atlasPath, layout);
            },
            Qt::QueuedConnection);
    });
}

} // namespace frames
