/*
 * Runs a private sway in a temporary folder and reads its window tree through swaymsg. start()
 * prepares a runtime folder and an empty config, launches sway and waits for its Wayland and IPC
 * sockets; display() and ipcSocket() look in that same folder. tree() asks sway over the IPC
 * socket and view() searches the answer, so both need a successful start() first.
 */
#include "headlesssway.h"

#include "processes.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

namespace {

// Also written out as text in the setpriv arguments in start(); the two must agree, or sway would
// not own its runtime folder.
constexpr uid_t nobody = 65534;
constexpr int startLimitMs = 10000;
constexpr int stopLimitMs = 5000;
constexpr int swaymsgLimitMs = 5000;

// Searches depth first: the node itself, then its tiled children, then the floating ones. An empty
// object can stand for "not found" because a match holds at least its app_id.
QJsonObject findView(const QJsonObject &node, const QString &name)
{
    // Workspaces and outputs have names too, but sway gives app_id only to views, so a workspace
    // named like the window is passed over.
    if (node.value(QStringLiteral("name")).toString() == name
        && node.contains(QStringLiteral("app_id")))
        return node;
    for (const QString &key : {QStringLiteral("nodes"), QStringLiteral("floating_nodes")}) {
        for (const QJsonValue child : node.value(key).toArray()) {
            const QJsonObject found = findView(child.toObject(), name);
            if (!found.isEmpty())
                return found;
        }
    }
    return QJsonObject();
}

} // namespace

HeadlessSway::~HeadlessSway()
{
    stopServer(m_sway, stopLimitMs);
}

bool HeadlessSway::start(QString *error)
{
    const QString sway = QStandardPaths::findExecutable(QStringLiteral("sway"));
    if (sway.isEmpty() || !m_dir.isValid()) {
        *error = QStringLiteral("sway is not installed");
        return false;
    }
    const bool root = geteuid() == 0;
    const QString runtime = m_dir.filePath(QStringLiteral("rt"));
    const QString config = m_dir.filePath(QStringLiteral("sway.conf"));
    QDir().mkpath(runtime);
    // The XDG specification wants the runtime folder open to its owner alone, mode 0700.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Opening creates the file. Given with -c, it keeps sway from reading the user's or the
    // system's config.
    QFile(config).open(QIODevice::WriteOnly);
    // QTemporaryDir opens its folder to the owner only. The execute bits let nobody pass through
    // to known names without listing the folder.
    if (root) {
        // nobody must reach its config and own its runtime folder.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                | QFile::ExeGroup | QFile::ExeOther);
        QFile::setPermissions(config, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                          | QFile::ReadOther);
        if (chown(QFile::encodeName(runtime).constData(), nobody, nobody) != 0) {
            *error = QStringLiteral("cannot hand the runtime folder to nobody");
            return false;
        }
    }

    // Built from nothing, so that no WAYLAND_DISPLAY or DISPLAY of the test's own session reaches
    // sway.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    m_sway.setProcessEnvironment(env);
    m_sway.setStandardOutputFile(m_dir.filePath(QStringLiteral("sway.log")));
    m_sway.setStandardErrorFile(m_dir.filePath(QStringLiteral("sway.log")), QIODevice::Append);
    const QStringList swayArgs{QStringLiteral("-c"), config};
    // setpriv changes the user and then becomes sway through exec, so the pid held by m_sway is
    // sway's own.
    if (root)
        m_sway.start(QStringLiteral("setpriv"),
                     QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                 QStringLiteral("--clear-groups"), sway}
                         + swayArgs);
    else
        m_sway.start(sway, swayArgs);
    if (!m_sway.waitForStarted()) {
        *error = QStringLiteral("sway did not start: ") + m_sway.errorString();
        return false;
    }
    // An early exit of sway ends the wait as well, instead of using up the full 10 seconds; that
    // is why the state is checked again afterwards.
    const bool ready = QTest::qWaitFor(
        [&] {
            return m_sway.state() != QProcess::Running
                   || (QFile::exists(display()) && !ipcSocket().isEmpty());
        },
        startLimitMs);
    if (!ready || m_sway.state() != QProcess::Running) {
        QFile log(m_dir.filePath(QStringLiteral("sway.log")));
        log.open(QIODevice::ReadOnly);
        *error = QStringLiteral("sway did not get ready: ") + QString::fromLocal8Bit(log.readAll());
        return false;
    }
    return true;
}

QString HeadlessSway::display() const
{
    // sway takes the first free name from wayland-1 upwards, and in this new folder that is
    // wayland-1 itself.
    return m_dir.filePath(QStringLiteral("rt/wayland-1"));
}

QString HeadlessSway::ipcSocket() const
{
    // The name contains sway's pid, hence the pattern. entryList leaves sockets out unless
    // QDir::System is given.
    const QStringList sockets = QDir(m_dir.filePath(QStringLiteral("rt")))
                                    .entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
    return sockets.isEmpty() ? QString() : m_dir.filePath(QStringLiteral("rt/") + sockets.first());
}

QJsonObject HeadlessSway::tree() const
{
    QProcess swaymsg;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points swaymsg at this instance rather than at a sway the test may be running under.
    env.insert(QStringLiteral("SWAYSOCK"), ipcSocket());
    swaymsg.setProcessEnvironment(env);
    swaymsg.start(QStringLiteral("swaymsg"), {QStringLiteral("-r"), QStringLiteral("-t"),
                                              QStringLiteral("get_tree")});
    if (!swaymsg.waitForFinished(swaymsgLimitMs)) {
        swaymsg.kill();
        swaymsg.waitForFinished();
        return QJsonObject();
    }
    return QJsonDocument::fromJson(swaymsg.readAllStandardOutput()).object();
}

QJsonObject HeadlessSway::view(const QString &name) const
{
    return findView(tree(), name);
}
