#include "xvfbdisplay.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

XvfbDisplay::XvfbDisplay()
{
    // A free number: the lock file of a running server tells one in use.
    for (int number = 90 + int(QCoreApplication::applicationPid() % 60); number < 300; ++number) {
        if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            continue;
        const QString name = QStringLiteral(":%1").arg(number);
        m_server.start(QStringLiteral("Xvfb"), {name, QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1920x1050x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp")});
        if (!m_server.waitForStarted(5000))
            return;
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && m_server.state() == QProcess::Running && !QFile::exists(socket))
            m_server.waitForFinished(50);
        if (m_server.state() == QProcess::Running && QFile::exists(socket)) {
            m_name = name;
            return;
        }
        m_server.kill();
        m_server.waitForFinished(2000);
    }
}

XvfbDisplay::~XvfbDisplay()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    if (!m_server.waitForFinished(3000)) {
        m_server.kill();
        m_server.waitForFinished(2000);
    }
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
