#pragma once

#include "exif.h"

#include <QByteArray>
#include <QHash>

// The bounded TIFF parser behind readExif. Every offset in an EXIF block is
// untrusted, so every read is checked against the block and gives 0 beyond it.
namespace exif {

struct TiffBlock
{
    QByteArray data;
    bool littleEndian = true;

    quint16 u16(quint64 pos) const;
    quint32 u32(quint64 pos) const;
};

struct IfdEntry
{
    quint16 type = 0;
    quint32 count = 0;
    quint32 valuePos = 0; // where the first value starts inside the block
};

using Ifd = QHash<quint16, IfdEntry>;

// Size in bytes of one value of a TIFF field type, 0 for an unknown type.
int typeSize(quint16 type);

Ifd readIfd(const TiffBlock &block, quint32 offset);
double tagNumber(const TiffBlock &block, const Ifd &ifd, quint16 tag);
QString tagText(const TiffBlock &block, const Ifd &ifd, quint16 tag);

ExifInfo parseTiff(const QByteArray &data);

} // namespace exif
