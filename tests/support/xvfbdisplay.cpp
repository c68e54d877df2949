#include "xvfbdisplay.h"

#include "processes.h"

#include <QDeadlineTimer>
#include <QHash>

XvfbDisplay::XvfbDisplay()
{
    // The server picks a free display itself and writes its number to the
    // given descriptor once it accepts clients: no race with other servers
    // starting beside it, and no stale socket file taken for a ready one.
    // Without -noreset the server resets each time its last client leaves,
    // as a screenshot tool does between two programs, and a client that
    // connects during that reset is turned away.
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                                            QStringLiteral("-screen"), QStringLiteral("0"),
                                            QStringLiteral("1920x1050x24"), QStringLiteral("-nolisten"),
                                            QStringLiteral("tcp")});
    const QDeadlineTimer deadline(20000);
    QByteArray answer;
    while (!answer.contains('\n') && !deadline.hasExpired() && m_server.state() != QProcess::NotRunning) {
        m_server.waitForReadyRead(100);
        answer += m_server.readAllStandardOutput();
    }
    bool ok = false;
    const int number = answer.trimmed().toInt(&ok);
    if (ok)
        m_name = QStringLiteral(":%1").arg(number);
}

XvfbDisplay::~XvfbDisplay()
{
    stopServer(m_server, 3000);
}

QImage XvfbDisplay::grab() const
{
    QProcess shot;
    shot.start(QStringLiteral("sh"),
               {QStringLiteral("-c"), QStringLiteral("xwd -root -silent -display \"$1\" | convert xwd:- png:-"),
                QStringLiteral("sh"), m_name});
    if (!shot.waitForFinished(20000))
        return QImage();
    return QImage::fromData(shot.readAllStandardOutput(), "PNG");
}

QString XvfbDisplay::xdotool(const QStringList &arguments) const
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_name);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(10000))
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QString XvfbDisplay::windowOf(qint64 pid) const
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                    QString::number(pid)})
        .section(QLatin1Char('\n'), 0, 0);
}

QRect XvfbDisplay::geometryOf(const QString &window) const
{
    const QString shell = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    QHash<QString, int> values;
    for (const QString &line : shell.split(QLatin1Char('\n')))
        values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                 values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}
