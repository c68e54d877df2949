/*
 * Asks the Hyprland compositor, over its local command socket, to resize and centre this process's
 * window. requestReshape() returns false at once off Wayland, without the two environment
 * variables or for an empty size; otherwise it sends the batch from reshapeRequest() and checks
 * the answer.
 */
#include "reshape.h"

#include <QCoreApplication>
#include <QLocalSocket>

namespace {

constexpr int stepWaitMs = 200;

} // namespace

QByteArray reshapeRequest(qint64 pid, QSize size)
{
    const QString window = QStringLiteral("pid:%1").arg(pid);
    // Both commands pick the window by %1: pid 42 with 800 x 600 gives "pid:42" twice, x = 800 and
    // y = 600.
    return QStringLiteral("[[BATCH]]dispatch hl.dsp.window.resize({ window = \"%1\", x = %2, y = %3 });"
                          "dispatch hl.dsp.window.center({ window = \"%1\" })")
        .arg(window, QString::number(size.width()), QString::number(size.height()))
        .toUtf8();
}

bool requestReshape(const QString &platform, const QProcessEnvironment &environment, QSize size)
{
    const QString signature = environment.value(QStringLiteral("HYPRLAND_INSTANCE_SIGNATURE"));
    const QString runtimeDir = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (platform != QLatin1String("wayland") || signature.isEmpty() || runtimeDir.isEmpty()
        || size.width() <= 0 || size.height() <= 0)
        return false;

    // The destructor closes the socket on every return below.
    QLocalSocket socket;
    socket.connectToServer(runtimeDir + QStringLiteral("/hypr/") + signature + QStringLiteral("/.socket.sock"),
                           QIODevice::ReadWrite);
    // Each of the three waits blocks for up to 200 ms, so a silent compositor costs the caller
    // about 600 ms at most.
    if (!socket.waitForConnected(stepWaitMs))
        return false;
    socket.write(reshapeRequest(QCoreApplication::applicationPid(), size));
    if (!socket.waitForBytesWritten(stepWaitMs))
        return false;
    if (!socket.waitForReadyRead(stepWaitMs))
        return false;
    return socket.readAll().startsWith("ok");
}
