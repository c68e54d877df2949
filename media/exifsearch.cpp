#include "exifsearch.h"

#include "tiffblock.h"

#include <QIODevice>
#include <QtEndian>

namespace exif {

namespace {

// The most we ever hold of a chunk or a bare TIFF file: real EXIF blocks are
// far smaller, and a forged length must not make us read a whole file.
constexpr qint64 maxBlockBytes = 1048576;

const QByteArray &exifSignature()
{
    static const QByteArray signature("Exif\0\0", 6);
    return signature;
}

// Reads at most count bytes, and never more than the device still holds:
// QIODevice::read sets aside the whole count before it reads, so a forged
// length would cost a block of that size for every small input.
QByteArray readHeld(QIODevice &device, qint64 count)
{
    const qint64 held = device.size() - device.pos();
    return device.read(qBound<qint64>(0, count, held));
}

bool isLengthlessMarker(uchar marker)
{
    return marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

ExifInfo walkJpeg(QIODevice &device)
{
    const qint64 size = device.size();
    qint64 p = 2;
    while (p + 1 < size) {
        if (!device.seek(p))
            break;
        char c = 0;
        if (!device.getChar(&c) || uchar(c) != 0xFF)
            break;
        do {
            if (!device.getChar(&c))
                return ExifInfo();
        } while (uchar(c) == 0xFF);
        const uchar marker = uchar(c);
        // Metadata is written before the image data; nothing after it counts.
        if (marker == 0xD9 || marker == 0xDA)
            break;
        if (isLengthlessMarker(marker)) {
            p = device.pos();
            continue;
        }
        uchar lengthBytes[2];
        if (device.read(reinterpret_cast<char *>(lengthBytes), 2) != 2)
            break;
        const quint16 length = qFromBigEndian<quint16>(lengthBytes);
        if (length < 2)
            break;
        p = device.pos();
        if (marker == 0xE1 && length >= 8 && device.read(6) == exifSignature())
            return parseTiff(readHeld(device, length - 8));
        p += length - 2;
    }
    return ExifInfo();
}

} // namespace

QByteArray exifChunk(QIODevice &device, bool webp)
{
    const qint64 size = device.size();
    qint64 offset = webp ? 12 : 8;
    for (;;) {
        if (offset + 7 >= size || !device.seek(offset))
            return QByteArray();
        uchar header[8];
        if (device.read(reinterpret_cast<char *>(header), 8) != 8)
            return QByteArray();
        const QByteArrayView type = webp ? QByteArrayView(header, 4) : QByteArrayView(header + 4, 4);
        const quint32 length = webp ? qFromLittleEndian<quint32>(header + 4) : qFromBigEndian<quint32>(header);
        if (type == (webp ? "EXIF" : "eXIf")) {
            QByteArray block = readHeld(device, qMin<qint64>(length, maxBlockBytes));
            if (block.startsWith(exifSignature()))
                block.remove(0, exifSignature().size());
            return block;
        }
        if (!webp && type == "IEND")
            return QByteArray();
        // RIFF pads every chunk to an even size; PNG adds the length field,
        // the type and a CRC around the data.
        offset += webp ? qint64(length) + (length & 1) + 8 : qint64(length) + 12;
    }
}

ExifInfo readExifFrom(QIODevice &device)
{
    const QByteArray head = device.peek(16);
    if (head.startsWith("\xFF\xD8"))
        return walkJpeg(device);
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return parseTiff(exifChunk(device, false));
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return parseTiff(exifChunk(device, true));
    if (head.startsWith("II*") || head.startsWith(QByteArrayView("MM\0*", 4)))
        return parseTiff(readHeld(device, maxBlockBytes));
    return ExifInfo();
}

} // namespace exif
