/*
 * Prints a picture through lp and reports the outcome with a reason for the user. printPicture()
 * chooses the file to hand over, the original or a temporary PNG of the turned picture, and
 * runLp() runs lp on it within the time limit. An empty target means that the preparation failed,
 * and lp is then not started.
 */
#include "printing.h"

#include "picture.h"
#include "toolprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryFile>

namespace printing {

namespace {

QString backendTr(const char *text)
{
    return QCoreApplication::translate("Backend", text);
}

// lp's own words when it gave any; otherwise the failure still needs a
// reason the user can act on.
QString runLp(const QString &lp, const QString &target, int timeoutMs, bool *ok)
{
    QProcess process;
    process.start(lp, {target});
    const bool finished = finishOrKill(process, timeoutMs, nullptr);
    const QString errorText = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    *ok = finished && process.error() != QProcess::FailedToStart
          && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // A success also returns what lp wrote to its error output, so a reason does not by itself
    // mean failure.
    if (*ok || !errorText.isEmpty())
        return errorText;
    // Asked first, because a process that never started has no meaningful exit status or code.
    if (process.error() == QProcess::FailedToStart)
        return backendTr("lp could not be started.");
    if (!finished)
        return backendTr("lp did not finish in time.");
    if (process.exitStatus() != QProcess::NormalExit)
        return backendTr("lp stopped unexpectedly.");
    return backendTr("lp ended with exit code %1.").arg(process.exitCode());
}

} // namespace

Outcome printPicture(const QString &lp, const QString &path, int rotation, int timeoutMs)
{
    QString target = path;
    QString reason;
    // Lives until lp has read it; removed on return.
    QTemporaryFile turned(QDir::tempPath() + QStringLiteral("/pelmora-print-XXXXXX.png"));
    if (rotation != 0) {
        // Printed as shown: the turn is the user's, not the file's.
        const QImage image = loadPicture(path, rotation, &reason);
        // Cleared so that a failure below cannot fall back to printing the picture unturned.
        target.clear();
        if (!image.isNull()) {
            // lp opens the file by name as another process, so the buffered bytes must be flushed
            // before the name counts as a target.
            if (turned.open() && image.save(&turned, "PNG") && turned.flush())
                target = turned.fileName();
            else
                reason = backendTr("Could not write the turned picture for printing.");
            turned.close();
        }
        if (target.isEmpty() && reason.isEmpty())
            reason = backendTr("This picture could not be read.");
    }
    if (target.isEmpty())
        return {false, reason};
    Outcome outcome;
    outcome.reason = runLp(lp, target, timeoutMs, &outcome.ok);
    return outcome;
}

} // namespace printing
