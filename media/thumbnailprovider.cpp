#include "thumbnailprovider.h"

#include "filmstrip.h"
#include "mediakind.h"
#include "pathkind.h"
#include "previewcache.h"

#include <QImageIOHandler>
#include <QImageReader>
#include <QQuickTextureFactory>
#include <QRunnable>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// Strips built in the background after a poster: two at a time, so that
// they do not crowd out the posters of other tiles. Never freed.
QThreadPool *stripPool()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(2);
        return made;
    }();
    return pool;
}

class Response : public QQuickImageResponse, public QRunnable
{
public:
    Response(const ThumbnailRequest &request, QSize requestedSize,
             CancelFlag stopFlag)
        : path(request.path)
        , requestedSize(requestedSize)
        , frameIndex(request.frameIndex)
        , stopFlag(std::move(stopFlag))
    {
        // Qt Quick owns the response once it is handed out.
        setAutoDelete(false);
    }

    QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(image);
    }

    // Only keeps a request that has not started from doing any work.
    void cancel() override { cancelled.exchange(true); }

    void run() override
    {
        // Once the provider stops, a request still waiting is answered
        // empty rather than dropped: Qt Quick frees an answer, and the
        // provider it holds, only when it hears of the answer's end.
        if (!cancelled.load() && !stopFlag->load())
            image = thumbnailImage({path, frameIndex}, requestedSize, stopFlag);
        // Qt Quick may delete this response as soon as it hears of the end.
        emit finished();
    }

private:
    QString path;
    QSize requestedSize;
    int frameIndex;
    CancelFlag stopFlag;
    std::atomic<bool> cancelled{false};
    QImage image;
};

} // namespace

ThumbnailRequest parseThumbnailId(const QString &id)
{
    ThumbnailRequest request;
    QString rest = id;
    if (id.startsWith(QLatin1String("frame/"))) {
        request.frameIndex = id.section(QLatin1Char('/'), 1, 1).toInt();
        rest = id.section(QLatin1Char('/'), 2);
    }
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    const QString encoded = slash < 0 ? QString() : rest.mid(slash + 1);
    request.path = QUrl::fromPercentEncoding(encoded.toUtf8());
    return request;
}

QImage readScaledPicture(const QString &path, QSize requestedSize)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.width() > 0 && stored.height() > 0 && requestedSize.width() > 0
        && requestedSize.height() > 0) {
        const bool quarterTurn = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize shown = quarterTurn ? stored.transposed() : stored;
        // Cover the requested box, as the grid crops to fill its tiles.
        const double scale = std::max(double(requestedSize.width()) / shown.width(),
                                      double(requestedSize.height()) / shown.height());
        if (scale < 1.0) {
            reader.setScaledSize(QSize(std::max(1L, std::lround(stored.width() * scale)),
                                       std::max(1L, std::lround(stored.height() * scale))));
        }
    }
    return reader.read();
}

QImage thumbnailImage(const ThumbnailRequest &request, QSize requestedSize,
                      const CancelFlag &stopFlag)
{
    // A pipe, socket or device in the playlist would hold a worker in
    // open() for good, and shut-down waits for the workers.
    if (pathKind(request.path) != PathKind::File)
        return QImage();
    if (request.frameIndex >= 0)
        return frames::filmstripFrame(request.path, request.frameIndex, stopFlag.get());
    switch (mediaKind(request.path)) {
    case MediaKind::Picture:
        return readScaledPicture(request.path, requestedSize);
    case MediaKind::Video: {
        const QImage poster = frames::poster(request.path, stopFlag.get());
        // Start the flip-book now, so that it is ready when the pointer
        // comes to rest on the tile.
        if (!frames::filmstripSettled(request.path)) {
            stripPool()->start([path = request.path, flag = stopFlag] {
                if (!frames::filmstripSettled(path))
                    frames::makeFilmstrip(path, flag.get());
            });
        }
        return poster;
    }
    case MediaKind::Audio:
    case MediaKind::None:
        break;
    }
    return QImage();
}

ThumbnailProvider::ThumbnailProvider()
    : stopFlag(makeCancelFlag())
{
    pool.setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
}

ThumbnailProvider::~ThumbnailProvider()
{
    stop();
    stopFlag.reset();
}

void ThumbnailProvider::stop()
{
    {
        const QMutexLocker locker(&startLock);
        if (stopped)
            return;
        stopped = true;
        // Running requests see the flag, have their ffmpeg killed and
        // finish with what they have; waiting ones finish at once, empty.
        stripPool()->clear();
        stopFlag->store(true);
    }
    pool.waitForDone();
    // After the requests, which may still queue a strip build.
    stripPool()->waitForDone();
}

QQuickImageResponse *ThumbnailProvider::requestImageResponse(const QString &id,
                                                             const QSize &requestedSize)
{
    auto *response = new Response(parseThumbnailId(id), requestedSize, stopFlag);
    {
        const QMutexLocker locker(&startLock);
        if (!stopped) {
            pool.start(response, 0);
            return response;
        }
    }
    // Qt Quick also takes an answer that has finished before it is handed over.
    response->cancel();
    response->run();
    return response;
}
