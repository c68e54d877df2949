#include "imagelimit.h"

#include <QImageReader>

namespace {

constexpr qint64 bytesPerPixel = 4; // 8-bit colour with alpha or padding, as Qt decodes photos
constexpr qint64 bytesPerMiB = 1024 * 1024;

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

} // namespace imagelimit
