#include "pointershape.h"

#include <QProcess>

QString pointerShape(const QString &display)
{
    QProcess reader;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    reader.setProcessEnvironment(env);
    reader.start(QStringLiteral("python3"), {QStringLiteral(PELMORA_SUPPORT_DIR "/pointershape.py")});
    if (!reader.waitForFinished(30000) || reader.exitCode() != 0) {
        reader.kill();
        reader.waitForFinished(1000);
        return QString();
    }
    return QString::fromUtf8(reader.readAllStandardOutput()).trimmed();
}
