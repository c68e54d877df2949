#pragma once

#include <QString>

// A path typed on the command line, as Qt's file classes must be given it.
// Qt reads a leading colon as one of the program's own resources; the user
// always means a file on disk, so such a name is anchored to the current
// folder. Messages keep showing the name as typed.
inline QString diskPath(const QString &typed)
{
    return typed.startsWith(QLatin1Char(':')) ? QStringLiteral("./") + typed : typed;
}
