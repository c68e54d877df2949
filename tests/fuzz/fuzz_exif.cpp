// Feeds arbitrary files to the EXIF reader: no input may read outside what it
// was given or hold more than the reader's bounds.

#include "exifsearch.h"
#include "tiffblock.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Raw views, so that a read past the input hits the sanitizer's guard
    // rather than spare capacity of a copy.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer file;
    file.setData(bytes);
    if (file.open(QIODevice::ReadOnly))
        exif::readExifFrom(file);
    exif::parseTiff(bytes);
    return 0;
}
