#pragma once

#include "exif.h"

#include <QByteArray>

class QIODevice;

// Where the EXIF block hides in each container. Works on any open,
// random-access device so that it can be measured and fuzzed without files.
namespace exif {

ExifInfo readExifFrom(QIODevice &device);

// The TIFF block of a PNG "eXIf" or WebP "EXIF" chunk, or empty.
QByteArray exifChunk(QIODevice &device, bool webp);

} // namespace exif
