/*
 * Reads the parts from left to right and rejects the whole text for one bad part, an empty one
 * included.
 */
#include "parseclock.h"

#include <QStringList>

#include <cmath>

double parseClock(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (parts.isEmpty() || parts.size() > 3)
        return -1.0;
    double total = 0.0;
    for (const QString &part : parts) {
        bool ok = false;
        const double value = part.toDouble(&ok);
        if (!ok || !std::isfinite(value) || value < 0)
            return -1.0;
        // "1:02:03.5" runs through 1, 62 and 3723.5.
        total = total * 60 + value;
    }
    return std::isfinite(total) ? total : -1.0;
}
