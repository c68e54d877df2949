/*
 * Checks the text of the resize request and the decision to send it, with a local socket server in
 * the compositor's place. hyprland() and socketPath() draw on the same temporary folder and
 * signature, so the environment handed to requestReshape() leads it to the socket the test
 * controls. The tests use that one path in turn, with a server that answers, one that stays
 * silent, or none at all.
 */
#include "localsocketserver.h"
#include "reshape.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Part of both the environment and the socket path; the two must agree or the request finds no
// socket.
const QString signature = QStringLiteral("a1b2c3_1700000000_42");

} // namespace

class TestReshape : public QObject
{
    Q_OBJECT

private:
    // Starts from an empty environment, not the system's, so that a real Hyprland session on the
    // machine is never reached.
    QProcessEnvironment hyprland() const
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.insert(QStringLiteral("HYPRLAND_INSTANCE_SIGNATURE"), signature);
        return environment;
    }
    QString socketPath() const
    {
        return m_runtime.path() + QStringLiteral("/hypr/") + signature + QStringLiteral("/.socket.sock");
    }

    QTemporaryDir m_runtime;

private slots:
    void requestText()
    {
        // Both commands travel in one batch and pick the window by process id. The resize stands
        // before the centring, which depends on the size the window has by then.
        const QByteArray expected = "[[BATCH]]dispatch hl.dsp.window.resize({ window = \"pid:4242\", x = 1120, y = 840 });"
                                    "dispatch hl.dsp.window.center({ window = \"pid:4242\" })";
        QCOMPARE(reshapeRequest(4242, QSize(1120, 840)), expected);
    }

    void refusedWithoutTouchingTheSocket_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("unset");
        QTest::addColumn<QSize>("size");
        QTest::newRow("under X11") << "xcb" << QString() << QSize(800, 600);
        QTest::newRow("offscreen") << "offscreen" << QString() << QSize(800, 600);
        QTest::newRow("platform name only starts with wayland") << "wayland-egl" << QString() << QSize(800, 600);
        QTest::newRow("not under Hyprland") << "wayland" << "HYPRLAND_INSTANCE_SIGNATURE" << QSize(800, 600);
        QTest::newRow("no runtime folder") << "wayland" << "XDG_RUNTIME_DIR" << QSize(800, 600);
        QTest::newRow("zero width") << "wayland" << QString() << QSize(0, 500);
        QTest::newRow("zero height") << "wayland" << QString() << QSize(500, 0);
        // QSize() is -1 by -1, so this row covers negative sides where the two above cover zero.
        QTest::newRow("invalid size") << "wayland" << QString() << QSize();
    }
    void refusedWithoutTouchingTheSocket()
    {
        QFETCH(QString, platform);
        QFETCH(QString, unset);
        QFETCH(QSize, size);
        // The server would answer ok, so a refusal can only come from the checks made before
        // connecting.
        LocalSocketServer server(socketPath(), QByteArray("ok"));
        QVERIFY(server.listening());
        QProcessEnvironment environment = hyprland();
        if (!unset.isEmpty())
            environment.insert(unset, QString()); // set but empty counts as missing

        QVERIFY(!requestReshape(platform, environment, size));
        // Tries the same variable again, now absent altogether. In rows that unset nothing this
        // removes nothing, and the call is simply repeated.
        environment.remove(unset);
        QVERIFY(!requestReshape(platform, environment, size));
        // Counts over both calls: a false result alone would not show that the socket was left
        // alone.
        QCOMPARE(server.connections(), 0);
    }

    void compositorAnswers_data()
    {
        // An optional without a value makes a server that takes the connection but never replies,
        // which differs from any reply text.
        QTest::addColumn<std::optional<QByteArray>>("reply");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("ok") << std::optional<QByteArray>("ok") << true;
        QTest::newRow("ok for each command of the batch") << std::optional<QByteArray>("ok\n\nok") << true;
        QTest::newRow("an error") << std::optional<QByteArray>("err: invalid dispatcher") << false;
        // The reply has to begin with ok: "ok\n\nok" is accepted, while the leading space here is
        // enough for a refusal.
        QTest::newRow("ok only later in the reply") << std::optional<QByteArray>(" ok") << false;
        QTest::newRow("silence") << std::optional<QByteArray>() << false;
    }
    void compositorAnswers()
    {
        QFETCH(std::optional<QByteArray>, reply);
        QFETCH(bool, accepted);
        LocalSocketServer server(socketPath(), reply);
        QVERIFY(server.listening());
        const QSize size(1120, 840);

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(requestReshape(QStringLiteral("wayland"), hyprland(), size), accepted);
        if (!reply) // it waited for the reply before giving up
            QCOMPARE_GE(clock.elapsed(), 190);

        // The whole batch goes over a single connection, and silence or an error brings no second
        // try.
        QCOMPARE(server.connections(), 1);
        QVERIFY2(server.waitAllClosed(5000), "the socket stays open after the answer");
        QCOMPARE(server.received(0), reshapeRequest(QCoreApplication::applicationPid(), size));
    }

    void noCompositorListening()
    {
        QVERIFY(!requestReshape(QStringLiteral("wayland"), hyprland(), QSize(640, 480)));

        // A socket file left behind by a compositor that is gone refuses the connection.
        QVERIFY(QDir().mkpath(QFileInfo(socketPath()).absolutePath()));
        const QByteArray name = QFile::encodeName(socketPath());
        // Zeroed first because the memcpy below copies the name without its terminator; the zero
        // after it comes from here.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.constData(), name.size());
        // bind() creates the socket file, and closing the descriptor does not remove it. As
        // nothing listens on it, a later connect is refused.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        QCOMPARE(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        close(fd);
        // Without this the next check might only repeat the case of a missing file.
        QVERIFY(QFileInfo::exists(socketPath()));
        QVERIFY(!requestReshape(QStringLiteral("wayland"), hyprland(), QSize(640, 480)));
        QFile::remove(socketPath());
    }
};

QTEST_GUILESS_MAIN(TestReshape)
#include "tst_reshape.moc"
