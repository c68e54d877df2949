#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

// How many pixels of the image (within area, the whole image when empty) are
// within tolerance of the colour in each channel. Screens are compared by
// regions and colours rather than exactly: scaling and blending move edges.
int pixelsNear(const QImage &image, QColor colour, QRect area = QRect(), int tolerance = 30);
