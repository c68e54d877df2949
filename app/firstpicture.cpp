/*
 * Decodes the first picture ahead of the window's request and hands the result over when the
 * request comes. The constructor's job probes the file, works out the box with screenfulBox and
 * decodes for it through scaledForBox. requestImage waits for that job and uses its image only if
 * the boxes are equal, so screenfulBox must round just as the view does.
 */
#include "firstpicture.h"

#include "picture.h"

#include <QImageReader>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace {

QImage decode(const QString &path, QSize box)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The reader gives its size before the orientation is applied and scales before turning, so
    // the box is compared with the stored sides.
    const QSize scaled = scaledForBox(reader.size(), box);
    if (!scaled.isEmpty())
        reader.setScaledSize(scaled);
    return reader.read();
}

} // namespace

QSize screenfulBox(QSize upright, QSize screen, qreal devicePixelRatio)
{
    if (upright.isEmpty() || screen.isEmpty())
        return {};
    // In doubles throughout, as the view's JavaScript does, so that both
    // arrive at the same side.
    const double scale = std::min({1.0, double(screen.width()) / upright.width(),
                                   double(screen.height()) / upright.height()});
    if (scale >= 1)
        return {};
    // A 4000x8000 picture on a 2000x1000 screen has scale 0.125 and side 1000; at a pixel ratio of
    // 1.5 the box is 1500x1500.
    const double side = std::ceil(scale * std::max(upright.width(), upright.height()));
    const int device = qRound(side * devicePixelRatio);
    return {device, device};
}

QSize scaledForBox(QSize stored, QSize box)
{
    if (stored.isEmpty() || box.isEmpty())
        return {};
    double ratio = 0;
    if (box.width() < stored.width())
        ratio = double(box.width()) / stored.width();
    if (box.height() < stored.height()) {
        const double height = double(box.height()) / stored.height();
        // Zero means that no side has needed shrinking yet. For 4000x3000 in a 1000x1500 box, 0.25
        // wins over 0.5 and gives 1000x750.
        ratio = ratio == 0 ? height : std::min(ratio, height);
    }
    if (ratio == 0)
        return {};
    return {qRound(stored.width() * ratio), qRound(stored.height() * ratio)};
}

FirstPictureProvider::FirstPictureProvider(const QString &path, QSize screen, qreal devicePixelRatio)
    : QQuickImageProvider(QQuickImageProvider::Image, ForceAsynchronousImageLoading), m_path(path)
{
    m_decode = QtConcurrent::run(QThreadPool::globalInstance(), [path, screen, devicePixelRatio] {
        const PictureInfo info = probePicture(path);
        Decoded decoded;
        // The empty result returned here holds a null image, so requestImage decodes the file
        // itself.
        if (!info.error.isEmpty() || info.animated || info.vector)
            return decoded;
        decoded.box = screenfulBox(info.size, screen, devicePixelRatio);
        if (!decoded.box.isEmpty())
            decoded.image = decode(path, decoded.box);
        return decoded;
    });
}

FirstPictureProvider::~FirstPictureProvider()
{
    m_decode.waitForFinished();
}

QUrl FirstPictureProvider::url()
{
    return QUrl(QStringLiteral("image://first/picture"));
}

QImage FirstPictureProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    if (id != QLatin1String("picture"))
        return {};
    const Decoded &early = m_decode.result();
    const QImage image = early.box == requestedSize && !early.image.isNull() ? early.image
                                                                              : decode(m_path, requestedSize);
    if (size)
        *size = image.size();
    return image;
}
