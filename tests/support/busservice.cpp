/*
 * Runs a helper program and tells when it has taken its bus name. The constructor only starts the
 * process, so a caller needs waitReady before it talks to the service.
 */
#include "busservice.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QSignalSpy>

#include <csignal>
#include <sys/types.h>

BusService::BusService(const QString &program, const QStringList &arguments, const QString &busName,
                       const QProcessEnvironment &environment)
    : m_busName(busName)
{
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, arguments);
}

BusService::~BusService()
{
    // SIGKILL cannot be caught or ignored, which is why the wait after it needs no time limit.
    if (m_process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_process.processId()), SIGKILL);
    m_process.waitForFinished(-1);
}

bool BusService::waitReady(int timeoutMs)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusServiceWatcher watcher(m_busName, bus, QDBusServiceWatcher::WatchForRegistration);
    QSignalSpy registered(&watcher, &QDBusServiceWatcher::serviceRegistered);
    const QDeadlineTimer deadline(timeoutMs);
    // The spy's wait runs the event loop, which also lets m_process notice that the program has
    // ended. A registration that slips in between the check and the wait costs at most one 100 ms
    // slice.
    while (!bus.interface()->isServiceRegistered(m_busName)) {
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired())
            return false;
        registered.wait(100);
    }
    return true;
}

QString supportScript(const QString &name)
{
    return QStringLiteral(PELMORA_SUPPORT_DIR "/") + name;
}
