/*
 * Keeps a palette and a corner radius current and emits changed() when either differs. File events
 * pass through a delay timer to reload(), which rereads the colours. The radius comes from a
 * hyprctl process that refreshRadius() starts and radiusReplied() reads; it is asked for at
 * construction, on each connection to the event socket and on a config reload event. A lost socket
 * is retried with growing waits.
 */
#include "theme.h"

#include "nearestfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace {

constexpr int reloadDelayMs = 80;
constexpr int hyprctlLimitMs = 500;
constexpr int killWaitMs = 1000;
constexpr int firstReconnectMs = 1000;
constexpr int longestReconnectMs = 60000;
const QByteArray configReloaded = QByteArrayLiteral("configreloaded>>");

} // namespace

Theme::Theme(const QString &stateDir, QObject *parent, const QString &hyprctlPath,
             const QString &socketPath)
    : QObject(parent)
    , stateDir(stateDir.isEmpty()
                   ? QDir::homePath() + QStringLiteral("/.local/state/tellurn/current")
                   : stateDir)
{
    reloadTimer.setSingleShot(true);
    reloadTimer.setInterval(reloadDelayMs);
    // Each event restarts the single-shot timer, so a burst of writes leads to one reload, 80 ms
    // after the last.
    const auto restart = [this] { reloadTimer.start(); };
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this, restart);
    connect(&watcher, &QFileSystemWatcher::fileChanged, this, restart);
    connect(&reloadTimer, &QTimer::timeout, this, &Theme::reload);

    const QString signature = qEnvironmentVariable("HYPRLAND_INSTANCE_SIGNATURE");
    // This is the parameter, not the member of the same name, which is never empty.
    const bool discover = stateDir.isEmpty() && !signature.isEmpty();

    if (!hyprctlPath.isEmpty())
        this->hyprctlPath = hyprctlPath;
    else if (discover)
        this->hyprctlPath = QStandardPaths::findExecutable(QStringLiteral("hyprctl"));

    radiusTimeout.setSingleShot(true);
    radiusTimeout.setInterval(hyprctlLimitMs);
    // A killed process still emits finished, so radiusReplied() runs and can serve a waiting
    // request.
    connect(&radiusTimeout, &QTimer::timeout, &radiusProcess, &QProcess::kill);
    // A process that cannot start emits no finished, so the timer is stopped from here.
    connect(&radiusProcess, &QProcess::errorOccurred, &radiusTimeout, &QTimer::stop);
    connect(&radiusProcess, &QProcess::finished, this, &Theme::radiusReplied);

    QString socket = socketPath;
    if (socket.isEmpty() && discover)
        socket = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/hypr/") + signature
                 + QStringLiteral("/.socket2.sock");

    connect(&events, &QLocalSocket::readyRead, this, &Theme::readEvents);
    connect(&events, &QLocalSocket::connected, this, [this] {
        // A success resets the wait, and asking again catches changes missed while disconnected.
        reconnectTimer.setInterval(firstReconnectMs);
        refreshRadius();
    });
    reconnectTimer.setSingleShot(true);
    reconnectTimer.setInterval(firstReconnectMs);
    // One failure may raise both signals; restarting the same single-shot timer still leaves a
    // single attempt.
    connect(&events, &QLocalSocket::disconnected, &reconnectTimer, qOverload<>(&QTimer::start));
    connect(&events, &QLocalSocket::errorOccurred, &reconnectTimer, qOverload<>(&QTimer::start));
    connect(&reconnectTimer, &QTimer::timeout, this, [this, socket] { reconnect(socket); });
    if (!socket.isEmpty())
        events.connectToServer(socket, QIODevice::ReadOnly);

    // Asked without waiting for the socket, which may be absent or never connect.
    refreshRadius();
    reload();
}

Theme::~Theme()
{
    // No handler may run on a half-destroyed theme while hyprctl is stopped.
    events.disconnect();
    radiusProcess.disconnect();
    if (radiusProcess.state() != QProcess::NotRunning) {
        radiusProcess.kill();
        radiusProcess.waitForFinished(killWaitMs);
    }
}

QColor Theme::color(const QString &key) const
{
    if (const auto found = palette.colors.constFind(key); found != palette.colors.cend())
        return *found;
    const QHash<QString, QColor> &defaults = defaultColors();
    return defaults.value(key, defaults.value(QStringLiteral("foreground")));
}

QVariantMap Theme::colors() const
{
    QVariantMap map;
    // Built-in colours go in first, so that the theme's own replace them under the same key.
    for (const QHash<QString, QColor> *set : {&defaultColors(), &palette.colors}) {
        for (auto it = set->cbegin(); it != set->cend(); ++it)
            map.insert(it.key(), it.value());
    }
    return map;
}

void Theme::reload()
{
    // Watches are set anew each time, because folders may have appeared or gone and a replaced
    // file can lose its watch.
    const QStringList watched = watcher.files() + watcher.directories();
    if (!watched.isEmpty())
        watcher.removePaths(watched);
    const QString theme = stateDir + QStringLiteral("/theme");
    const QString file = theme + QStringLiteral("/colors.toml");
    const QString nearest = nearestExistingFolder(stateDir);
    QStringList candidates;
    // The nearest folder shows when missing ones are created, and its parent shows when that
    // folder is itself replaced. If stateDir exists, both name the same path and it is added once.
    for (const QString &path :
         {nearest, QFileInfo(nearest).absolutePath(), stateDir, theme, file}) {
        if (!candidates.contains(path) && QFileInfo::exists(path))
            candidates << path;
    }
    // Watching starts before the file is read, so a write in between causes another reload instead
    // of going unnoticed.
    watcher.addPaths(candidates);

    const Palette next = readPalette(file);
    if (next == palette)
        return;
    palette = next;
    emit changed();
}

void Theme::refreshRadius()
{
    if (hyprctlPath.isEmpty())
        return;
    // A QProcess runs one command at a time. Requests made meanwhile merge into one further run,
    // which radiusReplied() starts.
    if (radiusProcess.state() != QProcess::NotRunning) {
        radiusPending = true;
        return;
    }
    radiusProcess.start(hyprctlPath, {QStringLiteral("-j"), QStringLiteral("getoption"),
                                      QStringLiteral("decoration:rounding")});
    radiusTimeout.start();
}

void Theme::radiusReplied(int exitCode, QProcess::ExitStatus status)
{
    radiusTimeout.stop();
    // Output that is not a JSON object yields an undefined value, and the old radius stays.
    const QJsonValue value =
        QJsonDocument::fromJson(radiusProcess.readAllStandardOutput()).object().value(
            QStringLiteral("int"));
    if (exitCode == 0 && status == QProcess::NormalExit && value.isDouble()) {
        // A number that is not whole, such as 2.5, also becomes -1 and is ignored.
        const int radius = value.toInt(-1);
        if (radius >= 0 && radius != cornerRadius) {
            cornerRadius = radius;
            emit changed();
        }
    }
    if (radiusPending) {
        radiusPending = false;
        refreshRadius();
    }
}

void Theme::readEvents()
{
    // An incomplete line stays buffered until its newline arrives.
    while (events.canReadLine()) {
        if (events.readLine().startsWith(configReloaded))
            refreshRadius();
    }
}

void Theme::reconnect(const QString &socketPath)
{
    // Doubled before the attempt, so repeated failures wait 1, 2, 4 and so on to 32 s, then 60 s.
    reconnectTimer.setInterval(qMin(2 * reconnectTimer.interval(), longestReconnectMs));
    // connectToServer() needs an unconnected socket.
    events.abort();
    events.connectToServer(socketPath, QIODevice::ReadOnly);
}
