#pragma once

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

} // namespace imagelimit
