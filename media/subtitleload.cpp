#include "subtitles.h"

#include "findtool.h"
#include "translate.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

namespace subtitles {

namespace {

constexpr int stepMs = 100;
constexpr qint64 limitMs = 120000;
constexpr int killWaitMs = 1000;

bool cancelled(const std::atomic<bool> *cancel)
{
    return cancel && cancel->load();
}

} // namespace

void niceChild()
{
    // Runs in the forked child: nothing here may allocate or lock. Failing to
    // lower the priority is no reason not to convert.
    [[maybe_unused]] const int ignored = ::nice(10);
}

QList<Cue> load(const QString &path, int stream, QString *error, const std::atomic<bool> *cancel)
{
    if (cancelled(cancel))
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

    // ffmpeg reads "name:rest" as a protocol; an absolute path never has one
    // in front, so a relative one is made absolute first.
    const QString input = QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);

    QProcess process;
    process.setChildProcessModifier(niceChild);
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(ffmpeg,
                  {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                   input, QStringLiteral("-map"), QStringLiteral("0:s:%1").arg(stream), QStringLiteral("-f"),
                   QStringLiteral("webvtt"), QStringLiteral("-")},
                  QIODevice::ReadWrite);
    while (!process.waitForFinished(stepMs) && process.state() != QProcess::NotRunning) {
        if (cancelled(cancel) || timer.elapsed() > limitMs) {
            process.kill();
            process.waitForFinished(killWaitMs);
            return fail();
        }
    }
    if (process.error() == QProcess::FailedToStart || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return fail();
    return parse(QString::fromUtf8(process.readAllStandardOutput()));
}

} // namespace subtitles
