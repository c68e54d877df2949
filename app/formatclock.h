#pragma once

#include <QString>

// A duration in seconds as "H:MM:SS.mmm": hours unpadded and not wrapped at
// 24, milliseconds always shown. Nonsense (negative, infinite, NaN) reads as 0.
QString formatClock(double seconds);
