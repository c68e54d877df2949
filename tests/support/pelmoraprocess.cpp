/*
 * Runs the executable at the compile-time path PELMORA_BIN and gathers its exit code and both
 * output streams.
 */
#include "pelmoraprocess.h"

#include <QProcess>

ProcessResult runPelmora(const QStringList &args, const QProcessEnvironment &env,
                         const QString &workingDir)
{
    QProcess process;
    process.setProcessEnvironment(env);
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    process.start(QStringLiteral(PELMORA_BIN), args);
    process.waitForFinished(120000);
    ProcessResult result;
    // exitCode() has no meaning after a crash, so that case becomes -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}
