/*
 * Sorts a path by what stat() finds behind it and words the refusal for anything but a regular
 * file. notAFileMessage builds on the other two functions.
 */
#include "pathkind.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

PathKind pathKind(const QString &path)
{
    struct stat st = {};
    if (path.isEmpty())
        return PathKind::Missing;
    // stat() follows links, so a link whose target is gone counts as Missing. errno is read at
    // once, before another call can change it.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == EACCES ? PathKind::Unreachable : PathKind::Missing;
    if (S_ISREG(st.st_mode))
        return PathKind::File;
    if (S_ISDIR(st.st_mode))
        return PathKind::Folder;
    if (S_ISFIFO(st.st_mode))
        return PathKind::Pipe;
    if (S_ISSOCK(st.st_mode))
        return PathKind::Socket;
    // Only character and block devices are left here.
    return PathKind::Device;
}

QString pathKindText(PathKind kind)
{
    switch (kind) {
    case PathKind::Folder:
        return QStringLiteral("a folder");
    case PathKind::Pipe:
        return QStringLiteral("a named pipe");
    case PathKind::Socket:
        return QStringLiteral("a socket");
    case PathKind::Device:
        return QStringLiteral("a device");
    // Listed by name without a default, so a compiler can warn when a new kind is not handled.
    case PathKind::Missing:
    case PathKind::Unreachable:
    case PathKind::File:
        break;
    }
    return QString();
}

QString notAFileMessage(const QString &onDisk, const QString &typed)
{
    // Only onDisk is looked up; typed is just shown.
    const PathKind kind = pathKind(onDisk);
    if (kind == PathKind::File)
        return QString();
    if (kind == PathKind::Missing || kind == PathKind::Unreachable)
        return QStringLiteral("No such file: ") + typed;
    return typed + QStringLiteral(" is ") + pathKindText(kind) + QStringLiteral(", not a file.");
}
