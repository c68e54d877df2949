/*
 * Climbs from a path, parent by parent, until it meets an existing folder.
 */
#include "nearestfolder.h"

#include <QDir>
#include <QFileInfo>

QString nearestExistingFolder(const QString &folder)
{
    // Made absolute first, so that the climb is bound to reach "/".
    QString path = QFileInfo(folder).absoluteFilePath();
    while (!QFileInfo(path).isDir() && path != QLatin1String("/"))
        path = QFileInfo(path).absolutePath();
    return path;
}
