#pragma once

#include <QByteArray>
#include <QList>

#include <initializer_list>

// Builds EXIF blocks and the containers that carry them byte by byte, so
// that tests and fuzz seeds can say exactly which tags, types, byte order
// and damage a file has. Depends on Qt Core only.

namespace tag {
enum : quint16 {
    Make = 271,
    Model = 272,
    Orientation = 274,
    DateTime = 306,
    ExposureTime = 33434,
    FNumber = 33437,
    ExifPointer = 34665,
    Iso = 34855,
    DateTimeOriginal = 36867,
    FocalLength = 37386,
    FocalLength35 = 41989,
    LensModel = 42036,
};
}

namespace tifftype {
enum : quint16 {
    Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5, SByte = 6, Undefined = 7,
    SShort = 8, SLong = 9, SRational = 10, Float = 11, Double = 12, Ifd = 13,
};
}

// A TIFF block with IFD0 and, when it has entries, an Exif IFD that IFD0
// points at. Layout: header, IFD0, Exif IFD, then the values longer than four
// bytes. Entries are sorted by tag as TIFF asks; a repeated tag keeps the
// order in which it was added.
class TiffWriter
{
public:
    enum Dir { Ifd0, Exif };

    explicit TiffWriter(bool littleEndian = true) : m_little(littleEndian) {}

    // value holds the raw value bytes in the block's byte order (see u16 and
    // u32); count is written as given, whatever the size of value.
    TiffWriter &entry(Dir dir, quint16 tag, quint16 type, quint32 count, const QByteArray &value);
    // An entry whose value offset is written as given, wherever it points.
    TiffWriter &pointing(Dir dir, quint16 tag, quint16 type, quint32 count, quint32 offset);
    TiffWriter &text(Dir dir, quint16 tag, const QByteArray &text); // adds the closing zero
    TiffWriter &shorts(Dir dir, quint16 tag, std::initializer_list<quint16> values);
    TiffWriter &longs(Dir dir, quint16 tag, std::initializer_list<quint32> values);
    TiffWriter &rational(Dir dir, quint16 tag, quint32 numerator, quint32 denominator);
    TiffWriter &srational(Dir dir, quint16 tag, qint32 numerator, qint32 denominator);

    // Damage and variants.
    TiffWriter &magic(quint16 value) { m_magic = value; return *this; }
    TiffWriter &entryCount(Dir dir, quint16 count); // written instead of the real count
    TiffWriter &exifPointerType(quint16 type) { m_pointerType = type; return *this; }
    TiffWriter &exifPointer(quint32 offset) { m_pointer = offset; m_pointerSet = true; return *this; }
    TiffWriter &trailing(int bytes) { m_trailing = bytes; return *this; } // filler after the data

    QByteArray block() const;

    QByteArray u16(quint16 value) const;
    QByteArray u32(quint32 value) const;

private:
    struct Entry
    {
        quint16 tag;
        quint16 type;
        quint32 count;
        QByteArray value;
        qint64 offset = -1; // the value's offset as written, when set
    };

    bool m_little;
    quint16 m_magic = 42;
    quint16 m_pointerType = tifftype::Long;
    quint32 m_pointer = 0;
    bool m_pointerSet = false;
    int m_trailing = 0;
    QList<Entry> m_entries[2];
    int m_countOverride[2] = {-1, -1};
};

// A block with all nine camera facts: make "ACME CORPORATION", model "X1",
// lens "ACME 50mm F1.8", DateTimeOriginal 2024:05:01 10:20:30 (IFD0's
// DateTime says 2025:01:02 03:04:05), exposure 1/250, f/2.8, ISO 100, focal
// length 50 mm, 75 mm in 35 mm terms. No orientation.
TiffWriter cameraTiff(bool littleEndian = true);

// JPEG: start marker, the given segments as they are, end marker.
QByteArray jpegSegment(quint8 marker, const QByteArray &payload);
QByteArray exifSegment(const QByteArray &tiff);
QByteArray xmpSegment();
QByteArray jpegFile(const QList<QByteArray> &segments);
// Puts a segment right after the start marker of an existing JPEG.
QByteArray insertAfterStart(const QByteArray &jpeg, const QByteArray &segment);
// An APP1 segment with IFD0's Orientation tag alone.
QByteArray orientationSegment(quint16 orientation);

// PNG: signature followed by the chunks; chunks carry a correct CRC.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data);
QByteArray pngFile(const QList<QByteArray> &chunks);

// WebP: RIFF header followed by the chunks; odd chunks get their pad byte.
QByteArray riffChunk(const QByteArray &fourcc, const QByteArray &data);
QByteArray webpFile(const QList<QByteArray> &chunks);
