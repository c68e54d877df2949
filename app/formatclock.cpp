/*
 * Rounds to whole milliseconds once and cuts each field from that count.
 */
#include "formatclock.h"

#include <algorithm>
#include <cmath>

QString formatClock(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    // Keeps the millisecond count well inside 64 bits.
    seconds = std::min(seconds, 1e12);
    // Rounding before the split lets carries through: 59.9996 becomes 60000 ms and prints as
    // 0:01:00.000.
    const qint64 ms = std::llround(seconds * 1000);
    const QChar zero(QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000)
        .arg(ms / 60000 % 60, 2, 10, zero)
        .arg(ms / 1000 % 60, 2, 10, zero)
        .arg(ms % 1000, 3, 10, zero);
}
