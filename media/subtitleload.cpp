/*
 * Extracts one subtitle track as cues: ffmpeg converts it to WebVTT on standard output, and parse
 * reads that text. load blocks its caller until the child ends or finishOrKill gives up. A cancel
 * seen at the very start returns an empty list and leaves error alone, while a later failure also
 * sets error if the caller passed one.
 */
#include "subtitles.h"

#include "cancelflag.h"
#include "findtool.h"
#include "toolprocess.h"
#include "translate.h"

#include <QFileInfo>
#include <QProcess>

namespace subtitles {

namespace {

// Long films with many cues take a while to convert.
constexpr qint64 limitMs = 120000;

} // namespace

QList<Cue> load(const QString &path, int stream, QString *error, const std::atomic<bool> *cancel)
{
    if (isCancelled(cancel))
        return {};
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        if (error)
            *error = pelmoraTr("ffmpeg was not found. Install ffmpeg.");
        return {};
    }
    const auto fail = [&] {
        if (error)
            *error = pelmoraTr("Could not read the subtitles in %1.").arg(QFileInfo(path).fileName());
        return QList<Cue>();
    };


    QProcess process;
    lowerPriority(process);
    process.setStandardErrorFile(QProcess::nullDevice());
    // "0:s:1" is the second subtitle track of the file: stream counts subtitle tracks only, from
    // 0.
    process.start(ffmpeg,
                  {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                   localFileArgument(path), QStringLiteral("-map"), QStringLiteral("0:s:%1").arg(stream), QStringLiteral("-f"),
                   QStringLiteral("webvtt"), QStringLiteral("-")},
                  QIODevice::ReadWrite);
    if (!finishOrKill(process, limitMs, cancel))
        return fail();
    // A process that never started still reports a normal exit with code 0, so its error is
    // checked too.
    if (process.error() == QProcess::FailedToStart || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return fail();
    return parse(QString::fromUtf8(process.readAllStandardOutput()));
}

} // namespace subtitles
