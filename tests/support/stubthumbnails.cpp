/*
 * Answers image requests at once with a filled picture and logs them under a mutex shared with the
 * readers.
 */
#include "stubthumbnails.h"

#include <QImage>
#include <QMutexLocker>

StubThumbnails::StubThumbnails()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
    m_clock.start();
}

QImage StubThumbnails::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    {
        QMutexLocker lock(&m_mutex);
        m_requests.append({id, requestedSize, m_clock.elapsed()});
    }
    // Both sides must be positive: a request for 100 x 0 gets 64 x 48.
    const QSize answer = requestedSize.width() > 0 && requestedSize.height() > 0 ? requestedSize : QSize(64, 48);
    QImage image(answer, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    if (size)
        *size = answer;
    return image;
}

QList<StubThumbnails::Request> StubThumbnails::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QStringList StubThumbnails::ids() const
{
    QStringList ids;
    // Loops over the copy requests() took under the lock; locking here as well would deadlock on
    // the non-recursive mutex.
    for (const Request &request : requests())
        ids << request.id;
    return ids;
}

void StubThumbnails::clear()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
}
