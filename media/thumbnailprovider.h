#pragma once

#include <QImage>
#include <QMutex>
#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include "cancelflag.h"

// What an image id of the "thumbnail" provider asks for. The id is a stamp,
// "/" and the percent-encoded path, optionally preceded by "frame/", the
// frame number and "/"; the stamp is never read, it only changes the id
// (and so misses Qt Quick's image cache) when the file changes.
struct ThumbnailRequest
{
    QString path;
    // -1 for a picture or a video's poster, else one frame of its strip.
    int frameIndex = -1;
};

ThumbnailRequest parseThumbnailId(const QString &id);

// Decodes a picture just large enough to cover the requested box, through
// the reader's scaled size so that a large JPEG is never decoded whole.
// Never enlarges; an empty request decodes at full size.
QImage readScaledPicture(const QString &path, QSize requestedSize);

// The whole answer to one request, on the calling thread: a picture, a
// video's poster (starting its strip in the background) or one strip frame.
QImage thumbnailImage(const ThumbnailRequest &request, QSize requestedSize,
                      const CancelFlag &stopFlag);

// Thumbnails for the folder grid, all made on the provider's own threads.
class ThumbnailProvider : public QQuickAsyncImageProvider
{
public:
    ThumbnailProvider();
    // Stops as stop() does.
    ~ThumbnailProvider() override;

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    // Answers waiting requests with no image, stops running ffmpeg work and
    // waits for it; later requests are answered at once with no image.
    // Final. Qt Quick keeps the provider alive for as long as any answer it
    // handed out, and answers still pending when the engine goes are never
    // freed: whoever ends the engine calls this first rather than count on
    // the destructor.
    void stop();

private:
    QThreadPool pool;
    CancelFlag stopFlag;
    // Orders each request's start against stop(), so that nothing starts
    // on the pool once stop() has begun to wait for it.
    QMutex startLock;
    bool stopped = false;
};
