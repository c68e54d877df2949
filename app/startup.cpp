#include "startup.h"

#include "mediainfo.h"
#include "mediakind.h"
#include "pathkind.h"

#include <QFileInfo>

StartPlan planStart(const QStringList &arguments, const QString &currentFolder)
{
    StartPlan plan;
    plan.files = arguments;
    // Only a leading "open" is the word; a later one is a file of that name.
    if (!plan.files.isEmpty() && plan.files.first() == QLatin1String("open"))
        plan.files.removeFirst();
    if (plan.files.isEmpty())
        return plan;
    const QString first = plan.files.first();
    plan.firstUrl = QUrl::fromUserInput(first, currentFolder, QUrl::AssumeLocalFile);
    const bool local = plan.firstUrl.isLocalFile();
    const bool folder = local && QFileInfo(plan.firstUrl.toLocalFile()).isDir();
    plan.hold = isPictureFile(first) || folder;
    // ffprobe would open a named pipe and wait there for a writer, or read a
    // device without end: what is not a file is never handed to it.
    const PathKind kind = local ? pathKind(plan.firstUrl.toLocalFile()) : PathKind::Missing;
    const bool special = kind == PathKind::Pipe || kind == PathKind::Socket || kind == PathKind::Device;
    plan.probe = !plan.hold && local && !special;
    return plan;
}

OpenAtArguments openAtArguments(const MediaInfo &info)
{
    const MediaStream *stream = firstVideoStream(info);
    if (!stream)
        return {-1, -1, info.error.isEmpty()};
    const QSize size = shownSize(*stream);
    return {size.width(), size.height(), false};
}
