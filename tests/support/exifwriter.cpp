/*
 * Assembles image metadata as raw bytes and wraps it for JPEG, PNG and WebP. TiffWriter's setters
 * only record entries for each directory; block then works out the offsets and lays everything out
 * in one go. Its result goes into exifSegment and from there into jpegFile or insertAfterStart,
 * while pngChunk and riffChunk take plain payloads. JPEG and PNG lengths are big-endian whatever
 * byte order the TIFF block uses, and RIFF lengths are little-endian.
 */
#include "exifwriter.h"

#include <QtEndian>

#include <algorithm>

namespace {

// Bytes per element, indexed by the tifftype numbers; a type past the table counts as one byte, so
// made-up types can still be written.
int typeSize(quint16 type)
{
    static constexpr int sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < std::size(sizes) ? sizes[type] : 1;
}

QByteArray be16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFF;
    for (char c : data) {
        crc ^= uchar(c);
        // The bitwise form of the CRC-32 that PNG uses, lowest bit first. 0 - (crc & 1) is all
        // ones when the low bit is set and zero otherwise, so it switches the polynomial on
        // without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

} // namespace

QByteArray TiffWriter::u16(quint16 value) const
{
    QByteArray bytes(2, '\0');
    m_little ? qToLittleEndian(value, bytes.data()) : qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray TiffWriter::u32(quint32 value) const
{
    QByteArray bytes(4, '\0');
    m_little ? qToLittleEndian(value, bytes.data()) : qToBigEndian(value, bytes.data());
    return bytes;
}

TiffWriter &TiffWriter::entry(Dir dir, quint16 tag, quint16 type, quint32 count, const QByteArray &value)
{
    m_entries[dir].append(Entry{tag, type, count, value});
    return *this;
}

TiffWriter &TiffWriter::pointing(Dir dir, quint16 tag, quint16 type, quint32 count, quint32 offset)
{
    // The offset is stored in a signed 64-bit field, so every 32-bit value, zero included, stays
    // distinct from the -1 that means none was given.
    m_entries[dir].append(Entry{tag, type, count, QByteArray(), offset});
    return *this;
}

TiffWriter &TiffWriter::text(Dir dir, quint16 tag, const QByteArray &text)
{
    const QByteArray value = text + '\0';
    // The count includes the closing zero: "X1" is written with count 3 and still fits inside its
    // entry.
    return entry(dir, tag, tifftype::Ascii, quint32(value.size()), value);
}

TiffWriter &TiffWriter::shorts(Dir dir, quint16 tag, std::initializer_list<quint16> values)
{
    QByteArray value;
    for (quint16 v : values)
        value += u16(v);
    return entry(dir, tag, tifftype::Short, quint32(values.size()), value);
}

TiffWriter &TiffWriter::longs(Dir dir, quint16 tag, std::initializer_list<quint32> values)
{
    QByteArray value;
    for (quint32 v : values)
        value += u32(v);
    return entry(dir, tag, tifftype::Long, quint32(values.size()), value);
}

TiffWriter &TiffWriter::rational(Dir dir, quint16 tag, quint32 numerator, quint32 denominator)
{
    return entry(dir, tag, tifftype::Rational, 1, u32(numerator) + u32(denominator));
}

TiffWriter &TiffWriter::srational(Dir dir, quint16 tag, qint32 numerator, qint32 denominator)
{
    // The casts keep the two's complement bits, so -1 is written as 0xFFFFFFFF.
    return entry(dir, tag, tifftype::SRational, 1, u32(quint32(numerator)) + u32(quint32(denominator)));
}

TiffWriter &TiffWriter::entryCount(Dir dir, quint16 count)
{
    m_countOverride[dir] = count;
    return *this;
}

QByteArray TiffWriter::block() const
{
    // Works on copies, so the pointer entry added below never enters m_entries and block can be
    // called again. That entry's empty value marks it for the offset to be filled in later.
    QList<Entry> dirs[2] = {m_entries[Ifd0], m_entries[Exif]};
    const bool hasExif = !dirs[Exif].isEmpty();
    if (hasExif)
        dirs[Ifd0].append(Entry{tag::ExifPointer, m_pointerType, 1, QByteArray()});
    for (QList<Entry> &dir : dirs)
        std::stable_sort(dir.begin(), dir.end(), [](const Entry &a, const Entry &b) { return a.tag < b.tag; });

    const quint32 ifd0At = 8;
    // A directory takes a two-byte count, twelve bytes per entry and a four-byte link. For
    // cameraTiff, IFD0 has three entries and the pointer, so the Exif IFD starts at 8 + 2 + 48 + 4
    // = 62; its seven entries put the data at 62 + 2 + 84 + 4 = 152.
    const quint32 exifAt = ifd0At + 2 + 12 * quint32(dirs[Ifd0].size()) + 4;
    quint32 dataAt = exifAt + (hasExif ? 2 + 12 * quint32(dirs[Exif].size()) + 4 : 0);

    QByteArray data;
    QByteArray out = QByteArray(m_little ? "II" : "MM") + u16(m_magic) + u32(ifd0At);
    for (int d = 0; d < 2; ++d) {
        if (d == Exif && !hasExif)
            break;
        // The override changes just the number written; offsets still follow from the real
        // entries.
        const int count = m_countOverride[d] >= 0 ? m_countOverride[d] : int(dirs[d].size());
        out += u16(quint16(count));
        for (const Entry &e : dirs[d]) {
            QByteArray value = e.value;
            if (e.tag == tag::ExifPointer && d == Ifd0 && value.isEmpty())
                value = u32(m_pointerSet ? m_pointer : exifAt);
            out += u16(e.tag) + u16(e.type) + u32(e.count);
            if (e.offset >= 0) {
                out += u32(quint32(e.offset));
            } else if (quint64(typeSize(e.type)) * e.count <= 4 && value.size() <= 4) {
                out += value + QByteArray(4 - value.size(), '\0');
            } else {
                out += u32(dataAt + quint32(data.size()));
                data += value;
                // dataAt is even, so padding odd values keeps each later one on an even offset:
                // the 17-byte make at 152 puts the date at 170.
                if (data.size() % 2)
                    data += '\0';
            }
        }
        out += u32(0); // no next IFD
    }
    return out + data + QByteArray(m_trailing, '\x55');
}

TiffWriter cameraTiff(bool littleEndian)
{
    TiffWriter tiff(littleEndian);
    tiff.text(TiffWriter::Ifd0, tag::Make, "ACME CORPORATION")
        .text(TiffWriter::Ifd0, tag::Model, "X1")
        .text(TiffWriter::Ifd0, tag::DateTime, "2025:01:02 03:04:05")
        .rational(TiffWriter::Exif, tag::ExposureTime, 1, 250)
        .rational(TiffWriter::Exif, tag::FNumber, 28, 10)
        .shorts(TiffWriter::Exif, tag::Iso, {100})
        .text(TiffWriter::Exif, tag::DateTimeOriginal, "2024:05:01 10:20:30")
        .rational(TiffWriter::Exif, tag::FocalLength, 50, 1)
        .shorts(TiffWriter::Exif, tag::FocalLength35, {75})
        .text(TiffWriter::Exif, tag::LensModel, "ACME 50mm F1.8");
    return tiff;
}

QByteArray jpegSegment(quint8 marker, const QByteArray &payload)
{
    // The length counts its own two bytes but not the marker, so a payload may have at most 65533
    // bytes.
    return QByteArray("\xFF") + char(marker) + be16(quint16(payload.size() + 2)) + payload;
}

QByteArray exifSegment(const QByteArray &tiff)
{
    // The explicit size is needed because a plain C string would end at the first zero.
    return jpegSegment(0xE1, QByteArray("Exif\0\0", 6) + tiff);
}

QByteArray xmpSegment()
{
    return jpegSegment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0", 29)
                                 + "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
}

QByteArray jpegFile(const QList<QByteArray> &segments)
{
    return QByteArray("\xFF\xD8") + segments.join() + QByteArray("\xFF\xD9");
}

QByteArray insertAfterStart(const QByteArray &jpeg, const QByteArray &segment)
{
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray orientationSegment(quint16 orientation)
{
    return exifSegment(TiffWriter(false).shorts(TiffWriter::Ifd0, tag::Orientation, {orientation}).block());
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    // The CRC covers type and data, not the length.
    return be32(quint32(data.size())) + type + data + be32(crc32(type + data));
}

QByteArray pngFile(const QList<QByteArray> &chunks)
{
    return QByteArray("\x89PNG\r\n\x1A\n") + chunks.join();
}

QByteArray riffChunk(const QByteArray &fourcc, const QByteArray &data)
{
    // The size field leaves out the pad byte: five bytes of data are written with size 5 but take
    // up six.
    QByteArray chunk = fourcc + le32(quint32(data.size())) + data;
    if (data.size() % 2)
        chunk += '\0';
    return chunk;
}

QByteArray webpFile(const QList<QByteArray> &chunks)
{
    const QByteArray body = QByteArray("WEBP") + chunks.join();
    // The RIFF size counts "WEBP" and the padded chunks but not the eight bytes before them.
    return QByteArray("RIFF") + le32(quint32(body.size())) + body;
}
