#include "toolprocess.h"

#include "cancelflag.h"

#include <QElapsedTimer>
#include <QDir>
#include <QProcess>

#include <unistd.h>

namespace {

// The slice of every wait: bounds both how late a cancel is noticed and how
// far a time-out can be overrun.
constexpr int pollMs = 100;
// A killed child still has to be scheduled to end: one at niceness 10 on a
// busy machine can take seconds. Left running, QProcess's destructor would
// kill it once more, wait up to 30 s and warn.
constexpr int killWaitMs = 10000;

} // namespace

bool finishOrKill(QProcess &process, qint64 timeoutMs, const std::atomic<bool> *cancel)
{
    QElapsedTimer clock;
    clock.start();
    while (!process.waitForFinished(pollMs) && process.state() != QProcess::NotRunning) {
        if (isCancelled(cancel) || clock.elapsed() > timeoutMs) {
            process.kill();
            process.waitForFinished(killWaitMs);
            return false;
        }
    }
    return true;
}

QString lastErrorLine(QProcess &process)
{
    const QString text = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return text.mid(text.lastIndexOf(QLatin1Char('\n')) + 1);
}

void lowerPriority(QProcess &process)
{
    // Runs in the forked child before exec: nothing here may allocate or
    // lock, and a failure to lower the priority is no reason not to run.
    process.setChildProcessModifier([] { [[maybe_unused]] const int niceness = ::nice(10); });
}

QString localFileArgument(const QString &path)
{
    // Spelt out rather than left to QDir or QFileInfo, which take a leading
    // colon for a resource path.
    return path.startsWith(QLatin1Char('/')) ? path : QDir::currentPath() + QLatin1Char('/') + path;
}
