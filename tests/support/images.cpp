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
