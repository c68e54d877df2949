#include "metadatamerge.h"

#include <QBuffer>
#include <QMediaMetaData>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

namespace metadatamerge {

namespace {

constexpr int coverSidePx = 1024;
constexpr int coverQuality = 90;

} // namespace

int orientationDegrees(const QVariant &value)
{
    bool ok = false;
    const int degrees = value.toInt(&ok);
    if (ok)
        return degrees;
    // "rotate-270" names the angle, not a sign.
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    const QRegularExpressionMatch match = digits.match(value.toString());
    return match.hasMatch() ? match.captured().toInt() : 0;
}

Shown merge(const Shown &before, const QMediaMetaData &metaData, bool hasVideo)
{
    Shown after = before;
    const QString title = metaData.stringValue(QMediaMetaData::Title);
    if (!title.isEmpty())
        after.title = title;
    const QString contributing = metaData.stringValue(QMediaMetaData::ContributingArtist);
    const QString albumArtist = metaData.stringValue(QMediaMetaData::AlbumArtist);
    if (!contributing.isEmpty())
        after.artist = contributing;
    else if (!albumArtist.isEmpty())
        after.artist = albumArtist;

    const QVariant resolutionValue = metaData.value(QMediaMetaData::Resolution);
    QSize resolution = resolutionValue.isValid() ? resolutionValue.toSize() : QSize(-1, -1);
    const int degrees = orientationDegrees(metaData.value(QMediaMetaData::Orientation));
    after.videoRotated = std::abs(degrees) % 180 == 90;
    if (after.videoRotated) {
        // Frames without a turn of their own set the stream's size before
        // this report came; it is turned here, and only while it is still
        // exactly the stream's size, so that no later report turns it back.
        if (after.videoSize.width() > 0 && after.videoSize.height() > 0
            && after.videoSize == resolution)
            after.videoSize = after.videoSize.transposed();
        resolution = resolution.transposed();
    }
    if (resolution.width() >= 0 && resolution.height() >= 0
        && (after.videoSize.width() < 1 || after.videoSize.height() < 1) && hasVideo)
        after.videoSize = resolution;
    return after;
}

QString coverDataUrl(const QImage &cover)
{
    QImage image = cover;
    if (image.width() > coverSidePx || image.height() > coverSidePx) {
        // Rounded rather than cut off, so that 3000 x 2000 gives 1024 x 683.
        const double factor = double(coverSidePx) / std::max(image.width(), image.height());
        const QSize target(std::max(1, qRound(image.width() * factor)),
                           std::max(1, qRound(image.height() * factor)));
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "JPEG", coverQuality))
        return QString();
    return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(bytes.toBase64());
}

} // namespace metadatamerge
