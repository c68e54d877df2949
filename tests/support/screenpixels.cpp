#include "screenpixels.h"

int pixelsNear(const QImage &image, QColor colour, QRect area, int tolerance)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    area = area.isEmpty() ? rgb.rect() : area.intersected(rgb.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = line[x];
            if (qAbs(qRed(p) - colour.red()) < tolerance && qAbs(qGreen(p) - colour.green()) < tolerance
                && qAbs(qBlue(p) - colour.blue()) < tolerance)
                ++count;
        }
    }
    return count;
}
