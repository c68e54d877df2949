#include "ffmpeg.h"

#include "cancelflag.h"
#include "findtool.h"
#include "translate.h"

#include <QElapsedTimer>
#include <QProcess>

#include <unistd.h>

namespace frames {

namespace {

// The slice of every wait: bounds both how late a cancel is noticed and how
// far a time-out can be overrun.
constexpr int pollMs = 100;
constexpr int killWaitMs = 1000;

QString lastErrorLine(QProcess &process)
{
    const QString text = QString::fromUtf8(process.readAllStandardError()).trimmed();
    const QString line = text.mid(text.lastIndexOf(QLatin1Char('\n')) + 1);
    return line.isEmpty() ? pelmoraTr("ffmpeg could not read this file.") : line;
}

} // namespace

QByteArray ffmpeg(const QStringList &args, int timeoutMs, QString *error, bool lowPriority,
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
    if (lowPriority) {
        // Runs in the forked child only, so the calling thread keeps its own
        // priority while background frames give way to playback.
        process.setChildProcessModifier([] {
            [[maybe_unused]] const int niceness = ::nice(10);
        });
    }
    process.start(program,
                  QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error")}
                      + args,
                  QIODevice::ReadWrite);
    QElapsedTimer clock;
    clock.start();

    for (;;) {
        if (process.waitForFinished(pollMs) || process.state() == QProcess::NotRunning)
            break;
        if (isCancelled(cancel) || clock.elapsed() > timeoutMs) {
            process.kill();
            process.waitForFinished(killWaitMs);
            if (error)
                *error = pelmoraTr("ffmpeg took too long.");
            return QByteArray();
        }
    }

    if (process.error() != QProcess::FailedToStart && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0)
        return process.readAllStandardOutput();

    if (error)
        *error = lastErrorLine(process);
    return QByteArray();
}

} // namespace frames
