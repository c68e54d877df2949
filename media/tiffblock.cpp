/*
 * Turns a TIFF block into an ExifInfo. The header settles the byte order and leads to IFD0, whose
 * pointer entry leads to the Exif directory. readIfd indexes a directory by tag and keeps only
 * entries whose whole value lies inside the block; tagNumber and tagText then decode values on
 * demand. Damage is not reported: a field that cannot be read ends up as 0, empty or an invalid
 * date.
 */
#include "tiffblock.h"

#include <QtEndian>

namespace exif {

namespace {

// No single value we read is anywhere near this; the cap keeps a forged count
// from describing a value larger than any block we would ever hold.
constexpr quint64 maxValueBytes = 1048575;

constexpr quint16 tagMake = 271;
constexpr quint16 tagModel = 272;
constexpr quint16 tagDateTime = 306;
constexpr quint16 tagExifIfd = 34665;
constexpr quint16 tagExposureTime = 33434;
constexpr quint16 tagFNumber = 33437;
constexpr quint16 tagIso = 34855;
constexpr quint16 tagDateTimeOriginal = 36867;
constexpr quint16 tagFocalLength = 37386;
constexpr quint16 tagFocalLength35 = 41989;
constexpr quint16 tagLensModel = 42036;

constexpr quint16 typeAscii = 2;
constexpr quint16 typeShort = 3;
constexpr quint16 typeLong = 4;
constexpr quint16 typeRational = 5;
constexpr quint16 typeSRational = 10;
constexpr quint16 typeIfd = 13;

// Counts outside what an int can hold are no answer at all.
int positiveInt(double value)
{
    // The range is tested before the cast, since converting a double that int cannot hold is
    // undefined. Fractions are cut off.
    return value > 0 && value <= 2147483647.0 ? int(value) : 0;
}

} // namespace

quint16 TiffBlock::u16(quint64 pos) const
{
    // The sum is 64-bit, so a 32-bit offset near its maximum cannot wrap round and pass the test.
    if (pos + 2 > quint64(data.size()))
        return 0;
    const uchar *p = reinterpret_cast<const uchar *>(data.constData()) + pos;
    return littleEndian ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
}

quint32 TiffBlock::u32(quint64 pos) const
{
    if (pos + 4 > quint64(data.size()))
        return 0;
    const uchar *p = reinterpret_cast<const uchar *>(data.constData()) + pos;
    return littleEndian ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
}

int typeSize(quint16 type)
{
    // Indexed by the type number, so the order matters: typeRational, 5, gives 8 bytes.
    static constexpr int sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < std::size(sizes) ? sizes[type] : 0;
}

Ifd readIfd(const TiffBlock &block, quint32 offset)
{
    Ifd ifd;
    const quint64 size = quint32(block.data.size());
    if (quint64(offset) + 2 > size)
        return ifd;
    const quint64 count = block.u16(offset);
    // Entries take 12 bytes each after the two-byte count: two entries at offset 8 start at 10 and
    // need a block of at least 34 bytes.
    const quint64 first = quint64(offset) + 2;
    // A directory that does not fit is damaged as a whole: none of its
    // entries can be trusted.
    if (count == 0 || first + 12 * count > size)
        return ifd;
    for (quint64 i = 0; i < count; ++i) {
        const quint64 e = first + 12 * i;
        const quint16 tag = block.u16(e);
        const quint16 type = block.u16(e + 2);
        const quint32 values = block.u32(e + 4);
        const int unit = typeSize(type);
        if (unit == 0)
            continue;
        const quint64 total = quint64(unit) * values;
        // A value of up to 4 bytes sits in the entry itself; a larger one is replaced there by its
        // offset. One short (2 bytes) is read at e + 8, one rational (8 bytes) where e + 8 points.
        const quint64 pos = total <= 4 ? e + 8 : block.u32(e + 8);
        if (total == 0 || total > maxValueBytes || pos > size || pos + total > size)
            continue;
        // When a tag is repeated, the last usable entry wins.
        ifd.insert(tag, IfdEntry{type, values, quint32(pos)});
    }
    return ifd;
}

// Reads only the first value, whatever the count. A missing tag, a zero denominator and a type not
// handled here all give 0, so callers cannot tell these from a stored 0.
double tagNumber(const TiffBlock &block, const Ifd &ifd, quint16 tag)
{
    const auto it = ifd.constFind(tag);
    if (it == ifd.constEnd())
        return 0;
    const quint32 pos = it->valuePos;
    switch (it->type) {
    case typeShort:
        return block.u16(pos);
    case typeLong:
        return block.u32(pos);
    case typeRational: {
        const quint32 den = block.u32(quint64(pos) + 4);
        return den == 0 ? 0 : double(block.u32(pos)) / den;
    }
    case typeSRational: {
        const qint32 den = qint32(block.u32(quint64(pos) + 4));
        return den == 0 ? 0 : double(qint32(block.u32(pos))) / den;
    }
    default:
        return 0;
    }
}

QString tagText(const TiffBlock &block, const Ifd &ifd, quint16 tag)
{
    const auto it = ifd.constFind(tag);
    if (it == ifd.constEnd() || it->type != typeAscii)
        return QString();
    // The bytes are reached through a raw pointer below, without the checks of u16 and u32.
    if (quint64(it->valuePos) + it->count > quint64(block.data.size()))
        return QString();
    QByteArrayView bytes(block.data.constData() + it->valuePos, qsizetype(it->count));
    // Text ends at the first NUL, or at the entry's count if there is none.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes = bytes.first(zero);
    return QString::fromUtf8(bytes).trimmed();
}

ExifInfo parseTiff(const QByteArray &data)
{
    ExifInfo info;
    if (data.size() < 8)
        return info;
    TiffBlock block{data, true};
    if (data.startsWith("II"))
        block.littleEndian = true;
    else if (data.startsWith("MM"))
        block.littleEndian = false;
    else
        return info;
    // Read in the byte order just chosen, so a mark that contradicts the rest of the header is
    // rejected too.
    if (block.u16(2) != 42)
        return info;

    const Ifd ifd0 = readIfd(block, block.u32(4));
    info.make = tagText(block, ifd0, tagMake);
    info.model = tagText(block, ifd0, tagModel);

    Ifd exifIfd;
    const auto pointer = ifd0.constFind(tagExifIfd);
    // Without a usable pointer exifIfd stays empty, and the lookups below fall back to 0 or empty
    // text.
    if (pointer != ifd0.constEnd() && (pointer->type == typeLong || pointer->type == typeIfd))
        exifIfd = readIfd(block, block.u32(pointer->valuePos));

    info.exposure = tagNumber(block, exifIfd, tagExposureTime);
    info.aperture = tagNumber(block, exifIfd, tagFNumber);
    info.iso = positiveInt(tagNumber(block, exifIfd, tagIso));
    info.focalLength = tagNumber(block, exifIfd, tagFocalLength);
    info.focalLength35 = positiveInt(tagNumber(block, exifIfd, tagFocalLength35));
    info.lens = tagText(block, exifIfd, tagLensModel);

    // Only a missing capture date falls back to IFD0's DateTime, which tells
    // when the file was last changed; an unreadable one stays unreadable
    // rather than passing off that stamp as the moment of capture.
    QString date = tagText(block, exifIfd, tagDateTimeOriginal);
    if (date.isEmpty())
        date = tagText(block, ifd0, tagDateTime);
    // Text in any other form, or none, gives an invalid QDateTime.
    info.taken = QDateTime::fromString(date, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    return info;
}

} // namespace exif
