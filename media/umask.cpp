#include "umask.h"

#include <QFile>

int processUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files under /proc report no size, so read until the end rather than
    // trusting what is available at once.
    return umaskFromStatus(status.readAll());
}

int umaskFromStatus(const QByteArray &status)
{
    const QByteArray key("Umask:");
    for (const QByteArray &line : status.split('\n')) {
        if (!line.startsWith(key))
            continue;
        bool ok = false;
        const int mask = line.mid(key.size()).trimmed().toInt(&ok, 8);
        if (ok && mask >= 0)
            return mask;
    }
    return -1;
}
