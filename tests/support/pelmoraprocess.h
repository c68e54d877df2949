#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

struct ProcessResult
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the built pelmora executable with args in the current environment
// (or env when given) and waits for it to end.
ProcessResult runPelmora(const QStringList &args,
                         const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
                         const QString &workingDir = QString());
