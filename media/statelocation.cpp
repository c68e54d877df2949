#include "statelocation.h"

#include <QDir>
#include <QFile>

QString genericStateLocation()
{
    // A relative value is invalid by the XDG rules and must not make the
    // state follow the current folder around.
    const QString fromEnvironment = QFile::decodeName(qgetenv("XDG_STATE_HOME"));
    if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment))
        return QDir::cleanPath(fromEnvironment);
    return QDir::homePath() + QStringLiteral("/.local/state");
}
