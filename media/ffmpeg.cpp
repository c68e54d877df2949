/*
 * Runs one ffmpeg process to its end and sorts the outcome into its standard output or an empty
 * array with an error text. Empty output can also come from a run that succeeded without writing
 * anything; *error is then left untouched, which lets a caller tell the two apart.
 */
#include "ffmpeg.h"

#include "cancelflag.h"
#include "findtool.h"
#include "toolprocess.h"
#include "translate.h"

#include <QProcess>

namespace frames {

QByteArray ffmpeg(const QStringList &args, int timeoutMs, QString *error, ChildPriority priority,
                  const std::atomic<bool> *cancel)
{
    if (isCancelled(cancel))
        return QByteArray();

    const QString program = findTool(QStringLiteral("ffmpeg"));
    if (program.isEmpty()) {
        if (error)
            *error = pelmoraTr("ffmpeg was not found. Install ffmpeg.");
        return QByteArray();
    }

    QProcess process;
    if (priority == ChildPriority::Low)
        lowerPriority(process);
    process.start(program,
                  QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error")}
                      + args,
                  QIODevice::ReadWrite);
    if (!finishOrKill(process, timeoutMs, cancel)) {
        if (error)
            *error = pelmoraTr("ffmpeg took too long.");
        return QByteArray();
    }

    // The start failure needs its own test: a process that never ran still has its initial exit
    // status and code, which look like success.
    if (process.error() != QProcess::FailedToStart && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0)
        return process.readAllStandardOutput();

    if (error) {
        const QString line = lastErrorLine(process);
        *error = line.isEmpty() ? pelmoraTr("ffmpeg could not read this file.") : line;
    }
    return QByteArray();
}

} // namespace frames
