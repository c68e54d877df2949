/*
 * Searches the PATH afresh on each call and remembers nothing.
 */
#include "findtool.h"

#include <QStandardPaths>

QString findTool(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}
