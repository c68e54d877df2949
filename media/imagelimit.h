#pragma once

#include <QSize>

// Qt refuses to decode any image above 256 MiB, which turns an ordinary
// photo of about 64 megapixels or more into an error. Pictures are decoded
// at full size, so the limit is raised once per process to what a photo of
// 100 megapixels needs at 4 bytes a pixel, and stays a bound above that.
// QT_IMAGEIO_MAXALLOC, when set, still wins (Qt reads it first).
namespace imagelimit {

constexpr int largestPhotoMegapixels = 100;

// The limit in MiB, as QImageReader::setAllocationLimit takes it.
int pictureAllocationLimitMiB();

// Sets the limit for every image reader of the process, Qt Quick's included.
void raiseForLargePhotos();

// Whether an animation may be played whole: a player keeps every decoded
// frame, so frames of frameSize at 4 bytes a pixel must together stay within
// limitMiB, the bound one picture has (QImageReader::allocationLimit; 0 is
// no bound). A few frames of a huge size, or thousands of a large one, do
// not fit and are shown as their first frame only.
bool animationFits(QSize frameSize, int frames, int limitMiB);

// Whether the first frame of an animation that does not fit may stand in for
// it. Shown as a still, a frame costs its pixels about three times over (the
// decoded picture, its texture and the texture's mipmaps); a frame too large
// for that within limitMiB is refused, so that a few bytes of file never
// take more than about the limit (0 is no bound).
bool stillFrameFits(QSize frameSize, int limitMiB);

} // namespace imagelimit
