#include "images.h"

#include <QBuffer>

QImage solidImage(QSize size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

QByteArray imageBytes(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        return QByteArray();
    return bytes;
}

QImage markedImage(QSize size)
{
    QImage image = solidImage(size, Qt::blue);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    return image;
}

namespace {

void appendLittle16(QByteArray &bytes, int value)
{
    bytes.append(char(value & 0xff));
    bytes.append(char((value >> 8) & 0xff));
}

} // namespace

QByteArray gifOfTinyFrames(QSize screen, int frames)
{
    QByteArray gif("GIF89a");
    appendLittle16(gif, screen.width());
    appendLittle16(gif, screen.height());
    gif.append(char(0x80));                            // a global table of two colours
    gif.append(char(0));                               // the background is the first, red
    gif.append(char(0));                               // no aspect ratio
    gif.append(QByteArray::fromHex("d03020" "000000")); // red, black
    gif.append(QByteArray::fromHex("21ff0b") + QByteArray("NETSCAPE2.0") + QByteArray::fromHex("0301000000"));
    for (int i = 0; i < frames; ++i) {
        gif.append(QByteArray::fromHex("21f904" "04" "0a00" "00" "00")); // kept under the next, 100 ms
        gif.append(char(0x2c));                                          // a frame of 1 x 1 at 0, 0
        appendLittle16(gif, 0);
        appendLittle16(gif, 0);
        appendLittle16(gif, 1);
        appendLittle16(gif, 1);
        gif.append(char(0));
        // Minimum code size 2, then clear, colour 0 and end in 3-bit codes.
        gif.append(QByteArray::fromHex("02" "02" "4401" "00"));
    }
    gif.append(char(0x3b));
    return gif;
}
