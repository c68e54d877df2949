#include "pointershape.h"

#include "processes.h"

PointerShape::PointerShape(const QString &display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    m_reader.setProcessEnvironment(env);
    m_reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_reader.start(QStringLiteral("python3"),
                   {QStringLiteral(PELMORA_SUPPORT_DIR "/pointershape.py"), QStringLiteral("--lines")});
}

PointerShape::~PointerShape()
{
    m_reader.closeWriteChannel();
    stopServer(m_reader, 3000);
}

QString PointerShape::now()
{
    if (m_reader.state() == QProcess::NotRunning && !m_reader.waitForStarted(30000))
        return QString();
    m_reader.write("\n");
    while (!m_reader.canReadLine()) {
        if (!m_reader.waitForReadyRead(30000))
            return QString();
    }
    return QString::fromUtf8(m_reader.readLine()).trimmed();
}
