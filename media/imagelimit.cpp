#include "imagelimit.h"

#include <QImageReader>

namespace {

constexpr qint64 bytesPerPixel = 4; // 8-bit colour with alpha or padding, as Qt decodes photos
constexpr qint64 bytesPerMiB = 1024 * 1024;
constexpr qint64 stillFrameCopies = 3; // the picture, its texture, the mipmaps (a third more) and slack

} // namespace

namespace imagelimit {

int pictureAllocationLimitMiB()
{
    const qint64 bytes = qint64(largestPhotoMegapixels) * 1000 * 1000 * bytesPerPixel;
    return int((bytes + bytesPerMiB - 1) / bytesPerMiB);
}

void raiseForLargePhotos()
{
    QImageReader::setAllocationLimit(pictureAllocationLimitMiB());
}

bool animationFits(QSize frameSize, int frames, int limitMiB)
{
    if (limitMiB <= 0)
        return true;
    if (frameSize.isEmpty() || frames < 1)
        return false;
    const qint64 frameBytes = qint64(frameSize.width()) * frameSize.height() * bytesPerPixel;
    const qint64 limitBytes = qint64(limitMiB) * bytesPerMiB;
    // Divided rather than multiplied, so that no count of frames overflows.
    return frameBytes <= limitBytes && frames <= limitBytes / frameBytes;
}

bool stillFrameFits(QSize frameSize, int limitMiB)
{
    if (limitMiB <= 0)
        return true;
    if (frameSize.isEmpty())
        return false;
    const qint64 frameBytes = qint64(frameSize.width()) * frameSize.height() * bytesPerPixel;
    return frameBytes * stillFrameCopies <= qint64(limitMiB) * bytesPerMiB;
}

} // namespace imagelimit
