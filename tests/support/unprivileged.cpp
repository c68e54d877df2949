/*
 * Checks the effective user id and reruns one test function of the running program through
 * setpriv, judging it by how the child ends.
 */
#include "unprivileged.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>
#include <unistd.h>

bool isRoot()
{
    return geteuid() == 0;
}

bool rerunUnprivileged(const QString &testFunction)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                 QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                 testFunction});
    const bool finished = child.waitForFinished(300000);
    // A child that cannot start, crashes or runs past 300000 ms (five minutes) counts as failed.
    const bool passed = finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    if (!passed)
        std::fprintf(stderr, "%s\n", child.readAll().constData());
    return passed;
}
