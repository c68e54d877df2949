#include "fakepath.h"
#include "fakeprogram.h"
#include "files.h"
#include "guitestmain.h"
#include "processes.h"
#include "theme.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {

const QByteArray twelve = R"({"option": "decoration:rounding", "int": 12, "set": true})";
constexpr int hangMs = 60000;

// hyprctl first on the PATH, answering a radius of 12 at once until told otherwise.
struct FakeHyprctl
{
    FakeHyprctl() { program.output(twelve); }

    FakePath path;
    FakeProgram program{path, QStringLiteral("hyprctl")};
};

// Hyprland's event socket, played by the test: it accepts every connection
// and writes what the test says to the newest.
class EventServer : public QObject
{
public:
    explicit EventServer(const QString &path)
        : m_path(path)
    {
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *client = m_server.nextPendingConnection()) {
                m_client = client;
                ++m_connections;
            }
        });
    }
    bool listen() { return m_server.listen(m_path); }
    int connections() const { return m_connections; }
    void send(const QByteArray &bytes)
    {
        QVERIFY(m_client);
        m_client->write(bytes);
        m_client->flush();
    }
    void drop()
    {
        QVERIFY(m_client);
        m_client->disconnectFromServer();
    }

private:
    QString m_path;
    QLocalServer m_server;
    QPointer<QLocalSocket> m_client;
    int m_connections = 0;
};

QProcess *radiusProcess(Theme &theme) { return theme.findChild<QProcess *>(); }

} // namespace

class TestTheme : public QObject
{
    Q_OBJECT

private:
    std::optional<TestHome> m_home;
    QString stateDir() const { return m_home->path() + "/state/current"; }
    QString themeFile() const { return stateDir() + "/theme/colors.toml"; }
    QString socketPath() const { return m_home->path() + "/events.sock"; }

    // A theme with a fake hyprctl and an event server, once both have
    // answered the runs of the start (one at construction, one on connection).
    void startHyprland(std::unique_ptr<Theme> &theme, FakeProgram &hyprctl, EventServer &server)
    {
        QVERIFY(server.listen());
        theme = std::make_unique<Theme>(stateDir(), nullptr, hyprctl.path(), socketPath());
        QTRY_COMPARE(server.connections(), 1);
        QTRY_COMPARE(hyprctl.runs().size(), 2);
        QTRY_COMPARE(radiusProcess(*theme)->state(), QProcess::NotRunning);
        QCOMPARE(theme->radius(), 12);
    }

private slots:
    void init() { m_home.emplace(); }
    void cleanup() { m_home.reset(); }

    void defaultsWithoutFile()
    {
        Theme theme(stateDir());
        QCOMPARE(theme.accent(), QColor("#FFD60A"));
        QCOMPARE(theme.background(), QColor("#0e0e10"));
        QCOMPARE(theme.foreground(), QColor("#e6e6e9"));
        QCOMPARE(theme.accentForeground(), QColor("black"));
        QCOMPARE(theme.light(), false);
        QCOMPARE(theme.radius(), 0);
        QCOMPARE(theme.colors().size(), 12);
        QCOMPARE(theme.colors().value("muted").value<QColor>(), QColor("#5c5c66"));
        QCOMPARE(theme.color("no such key"), QColor("#e6e6e9"));
        // Nothing to ask and nowhere to listen without Hyprland.
        QVERIFY(!radiusProcess(theme) || radiusProcess(theme)->state() == QProcess::NotRunning);
        QCOMPARE(theme.findChild<QLocalSocket *>()->state(), QLocalSocket::UnconnectedState);
    }

    void defaultStateFolder()
    {
        QVERIFY(writeFile(m_home->path() + "/.local/state/tellurn/current/theme/colors.toml",
                          "accent = #3a3a40\nforeground = #010203\npink = #ff00ff\n"));
        const Theme theme;
        QCOMPARE(theme.accent(), QColor("#3a3a40"));
        QCOMPARE(theme.accentForeground(), QColor("white"));
        // Unknown keys take the built-in foreground, not the theme's.
        QCOMPARE(theme.color("no such key"), QColor("#e6e6e9"));
        QCOMPARE(theme.colors().size(), 13);
        QCOMPARE(theme.colors().value("pink").value<QColor>(), QColor("#ff00ff"));
        QCOMPARE(theme.property("colors").toMap().value("foreground").value<QColor>(),
                 QColor("#010203"));
    }

    void followsTheThemeFile()
    {
        Theme theme(stateDir());
        QSignalSpy changed(&theme, &Theme::changed);

        // Neither the file nor its folders exist yet.
        QVERIFY(writeFile(themeFile(), "accent = #e6e6e9\nbackground = #ffffff\n"));
        QVERIFY(changed.wait());
        QCOMPARE(theme.accent(), QColor("#e6e6e9"));
        QCOMPARE(theme.accentForeground(), QColor("black"));
        QCOMPARE(theme.light(), true);

        // The same content again: read, but nothing to announce.
        QVERIFY(writeFile(themeFile(), "accent = #e6e6e9\nbackground = #ffffff\n"));
        QVERIFY(!changed.wait(400));

        // A burst of edits: one reload.
        QVERIFY(writeFile(themeFile(), "accent = #111111\n"));
        QVERIFY(writeFile(themeFile(), "accent = #222222\n"));
        QVERIFY(writeFile(themeFile(), "accent = #333333\n"));
        QVERIFY(changed.wait());
        QVERIFY(!changed.wait(400));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(theme.accent(), QColor("#333333"));
        QCOMPARE(theme.light(), false);

        // Only the marker file appears: the mode changes.
        QVERIFY(writeFile(stateDir() + "/theme/light.mode"));
        QVERIFY(changed.wait());
        QCOMPARE(theme.light(), true);

        // The whole state folder replaced by a new one beside it.
        const QString next = m_home->path() + "/state/next";
        QVERIFY(writeFile(next + "/theme/colors.toml", "accent = #444444\n"));
        QVERIFY(QDir(stateDir()).removeRecursively());
        QVERIFY(QDir().rename(next, stateDir()));
        QTRY_COMPARE(theme.accent(), QColor("#444444"));
        QCOMPARE(theme.light(), false);
        QVERIFY(writeFile(themeFile(), "accent = #555555\n"));
        QTRY_COMPARE(theme.accent(), QColor("#555555"));

        // Gone again: the defaults.
        QVERIFY(QDir(m_home->path() + "/state").removeRecursively());
        QTRY_COMPARE(theme.accent(), QColor("#FFD60A"));
    }

    void radius_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("radius");
        QTest::newRow("12") << QByteArray(R"({"int": 12})") << 0 << 12;
        QTest::newRow("0") << QByteArray(R"({"int": 0})") << 0 << 0;
        QTest::newRow("-1") << QByteArray(R"({"int": -1})") << 0 << 0;
        QTest::newRow("fraction") << QByteArray(R"({"int": 4.5})") << 0 << 0;
        QTest::newRow("text") << QByteArray(R"({"int": "12"})") << 0 << 0;
        QTest::newRow("missing") << QByteArray(R"({"float": 12})") << 0 << 0;
        QTest::newRow("not json") << QByteArray("rounding: 12") << 0 << 0;
        QTest::newRow("exit 1") << QByteArray(R"({"int": 12})") << 1 << 0;
    }

    void radius()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, code);
        QFETCH(int, radius);
        FakeHyprctl fake;
        FakeProgram &hyprctl = fake.program;
        hyprctl.output(answer).exitCode(code);
        Theme theme(stateDir(), nullptr, hyprctl.path());
        QSignalSpy changed(&theme, &Theme::changed);
        QSignalSpy finished(radiusProcess(theme), &QProcess::finished);
        QVERIFY(finished.wait());
        QCOMPARE(hyprctl.commandLines().value(0), QStringLiteral("-j getoption decoration:rounding"));
        QCOMPARE(theme.radius(), radius);
        QCOMPARE(changed.count(), radius ? 1 : 0);
    }

    void hyprctlThatCannotStart()
    {
        Theme theme(stateDir(), nullptr, m_home->path() + "/no/hyprctl");
        QSignalSpy changed(&theme, &Theme::changed);
        QTRY_COMPARE(radiusProcess(theme)->error(), QProcess::FailedToStart);
        QCOMPARE(radiusProcess(theme)->state(), QProcess::NotRunning);
        QCOMPARE(theme.radius(), 0);
        QCOMPARE(changed.count(), 0);
    }

    void hangingHyprctlIsKilled()
    {
        FakeHyprctl fake;
        FakeProgram &hyprctl = fake.program;
        hyprctl.sleepMs(hangMs);
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<Theme> theme;
        EventServer server(socketPath());
        QVERIFY(server.listen());
        theme = std::make_unique<Theme>(stateDir(), nullptr, hyprctl.path(), socketPath());
        QSignalSpy finished(radiusProcess(*theme), &QProcess::finished);
        QTRY_COMPARE(hyprctl.runs().size(), 1);
        const qint64 hung = hyprctl.runs().first().pid;
        hyprctl.sleepMs(0);
        QVERIFY(finished.wait());
        QVERIFY(clock.elapsed() >= 450);
        QCOMPARE(finished.first().at(1).value<QProcess::ExitStatus>(), QProcess::CrashExit);
        QVERIFY(processGone(hung));
        QCOMPARE(theme->radius(), 0);
        // The request that came with the connection runs once the hung one is gone.
        QVERIFY(finished.wait());
        QCOMPARE(hyprctl.runs().size(), 2);
        QCOMPARE(theme->radius(), 12);
    }

    void destructionKillsHyprctl()
    {
        FakeHyprctl fake;
        FakeProgram &hyprctl = fake.program;
        hyprctl.sleepMs(hangMs);
        auto theme = std::make_unique<Theme>(stateDir(), nullptr, hyprctl.path());
        QTRY_COMPARE(hyprctl.runs().size(), 1);
        const qint64 pid = hyprctl.runs().first().pid;
        QVERIFY(!processGone(pid));
        theme.reset();
        QVERIFY(processGone(pid));
    }

    void eventLines()
    {
        FakeHyprctl fake;
        FakeProgram &hyprctl = fake.program;
        EventServer server(socketPath());
        std::unique_ptr<Theme> theme;
        startHyprland(theme, hyprctl, server);
        QProcess *process = radiusProcess(*theme);
        QSignalSpy read(theme->findChild<QLocalSocket *>(), &QLocalSocket::readyRead);
        QSignalSpy changed(theme.get(), &Theme::changed);
        QSignalSpy finished(process, &QProcess::finished);

        // The same radius again announces nothing.
        server.send("configreloaded>>\n");
        QVERIFY(finished.wait());
        QCOMPARE(hyprctl.runs().size(), 3);
        QCOMPARE(changed.count(), 0);

        // Other events, and a reload event still on its way, start nothing.
        server.send("workspace>>2\nconfigreloaded\nconfigrel");
        QVERIFY(read.wait());
        QCOMPARE(process->state(), QProcess::NotRunning);
        QCOMPARE(hyprctl.runs().size(), 3);

        hyprctl.output(R"({"int": 5})");
        server.send("oaded>>\n");
        QVERIFY(read.wait());
        QVERIFY(process->state() != QProcess::NotRunning);
        QTRY_COMPARE(theme->radius(), 5);
        QCOMPARE(hyprctl.runs().size(), 4);
        QCOMPARE(changed.count(), 1);

        // Two events in one read are two requests: one run and one queued.
        hyprctl.output(R"({"int": 7})");
        server.send("configreloaded>>x\nconfigreloaded>>y\n");
        QTRY_COMPARE(hyprctl.runs().size(), 6);
        QTRY_COMPARE(process->state(), QProcess::NotRunning);
        QCOMPARE(theme->radius(), 7);
    }

    void requestsDuringARunQueueOneMore()
    {
        FakeHyprctl fake;
        FakeProgram &hyprctl = fake.program;
        EventServer server(socketPath());
        std::unique_ptr<Theme> theme;
        startHyprland(theme, hyprctl, server);
        QProcess *process = radiusProcess(*theme);
        QSignalSpy finished(process, &QProcess::finished);

        // This run hangs until it is killed; the requests arrive meanwhile.
        hyprctl.sleepMs(hangMs);
        server.send("configreloaded>>\n");
        QTRY_COMPARE(hyprctl.runs().size(), 3);
        hyprctl.sleepMs(0);
        hyprctl.output(R"({"int": 6})");
        // Three more requests while it runs.
        server.send("configreloaded>>a\nconfigreloaded>>b\n");
        server.send("configreloaded>>c\n");
        QVERIFY(finished.wait());
        QTRY_COMPARE(finished.count(), 2);
        // The queued run was the last: nothing started after it.
        QCOMPARE(process->state(), QProcess::NotRunning);
        QCOMPARE(hyprctl.runs().size(), 4);
        QCOMPARE(theme->radius(), 6);
    }

    void reconnectsWithBackOff()
    {
        EventServer server(socketPath());
        QElapsedTimer clock;
        clock.start();
        Theme theme(stateDir(), nullptr, QString(), socketPath());
        // Attempts come 1, 3 and 7 s after the first failure; a server that
        // appears after the second is found by the third.
        QTimer::singleShot(3500, &server, [&server] { QVERIFY(server.listen()); });
        QTRY_COMPARE_WITH_TIMEOUT(server.connections(), 1, 20000);
        QVERIFY2(clock.elapsed() >= 6500, qPrintable(QString::number(clock.elapsed())));

        // A dropped connection is tried again after 1 s, not after 8.
        clock.restart();
        server.drop();
        QTRY_COMPARE_WITH_TIMEOUT(server.connections(), 2, 6000);
        QVERIFY(clock.elapsed() >= 900);
    }

    void hyprlandDiscovery()
    {
        const QByteArray signature = "testsignature";
        qputenv("HYPRLAND_INSTANCE_SIGNATURE", signature);
        const auto unset = qScopeGuard([] { qunsetenv("HYPRLAND_INSTANCE_SIGNATURE"); });
        FakeHyprctl fake;
        FakeProgram &hyprctl = fake.program; // first on the PATH
        const QString socket = m_home->runtimeDir() + "/hypr/" + signature + "/.socket2.sock";
        QVERIFY(QDir().mkpath(QFileInfo(socket).path()));
        EventServer server(socket);
        QVERIFY(server.listen());

        {
            // A given state folder discovers nothing.
            Theme theme(stateDir());
            QVERIFY(!radiusProcess(theme) || radiusProcess(theme)->state() == QProcess::NotRunning);
            QCOMPARE(theme.findChild<QLocalSocket *>()->state(), QLocalSocket::UnconnectedState);
        }
        QCOMPARE(hyprctl.runs().size(), 0);

        Theme theme;
        QTRY_COMPARE(server.connections(), 1);
        // Asked at construction and once connected.
        QTRY_VERIFY_WITH_TIMEOUT(hyprctl.runs().size() >= 2, 20000);
        // hyprctl has 500 ms to answer, and a busy machine can take longer
        // to start the fake, which is then killed without an answer: each
        // reload event asks again.
        for (int tries = 0; tries < 20 && theme.radius() != 12; ++tries) {
            if (!QTest::qWaitFor([&] { return theme.radius() == 12; }, 3000))
                server.send("configreloaded>>\n");
        }
        QCOMPARE(theme.radius(), 12);
    }
};

PELMORA_GUI_TEST_MAIN(TestTheme)
#include "tst_theme.moc"
