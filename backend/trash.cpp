#include "trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString moveToTrash(const QString &path)
{
    // Without a data home, Qt does not fail but makes a "Trash" in the
    // current folder and reports a relative path into it.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QFile file(path);
    if (!file.moveToTrash())
        return QString();
    const QString trashedPath = file.fileName();
    if (QFileInfo(trashedPath).isAbsolute())
        return trashedPath;
    // Landed in a stray folder, not the Trash: put it back and say so.
    QFile::rename(trashedPath, path);
    return QString();
}

bool restoreFromTrash(const TrashEntry &entry)
{
    if (QFileInfo::exists(entry.path) || !QFile::rename(entry.trashedPath, entry.path))
        return false;
    const QFileInfo trashed(entry.trashedPath);
    QFile::remove(trashed.absolutePath() + QStringLiteral("/../info/") + trashed.fileName()
                  + QStringLiteral(".trashinfo"));
    return true;
}
