// The reaper that every test runs under: whether the test is killed by
// CTest's watchdog (SIGKILL to the process CTest started) or ends by itself,
// what it started is gone afterwards, wherever it went.

#include "processes.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class TestReaper : public QObject
{
    Q_OBJECT

    QList<qint64> m_started;

    static QList<qint64> pidsIn(const QString &path)
    {
        QList<qint64> pids;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return pids;
        for (const QByteArray &line : file.readAll().split('\n')) {
            bool ok = false;
            const qint64 pid = line.trimmed().toLongLong(&ok);
            if (ok && pid > 0)
                pids << pid;
        }
        return pids;
    }

    static bool allGone(const QList<qint64> &pids)
    {
        for (const qint64 pid : pids)
            if (!processGone(pid))
                return false;
        return true;
    }

private slots:
    void cleanup()
    {
        // What a broken reaper left must not outlive this test either.
        for (const qint64 pid : std::as_const(m_started))
            ::kill(pid_t(pid), SIGKILL);
        m_started.clear();
    }

    // Each row: a shell script that starts what a test starts and writes
    // their process ids, one a line, to the file "$1"; how many it writes.
    void nothingOutlivesTheTest_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("killed");

        const QString child = QStringLiteral("sleep 600 & echo $! >> \"$1\"");
        const QString ownSession = QStringLiteral("setsid sleep 600 & echo $! >> \"$1\"");
        const QString orphan = QStringLiteral("(sleep 600 & echo $! >> \"$1\")");
        const QString bus = QStringLiteral("dbus-daemon --session --fork --print-pid >> \"$1\"");
        const QString xvfb =
            QStringLiteral("Xvfb -displayfd 1 -nolisten tcp >/dev/null 2>&1 & echo $! >> \"$1\"");
        for (const bool killed : {true, false}) {
            const char *end = killed ? "killed: " : "ends: ";
            QTest::addRow("%schild in its group", end) << child << 1 << killed;
            QTest::addRow("%schild in a session of its own", end) << ownSession << 1 << killed;
            QTest::addRow("%sorphaned grandchild", end) << orphan << 1 << killed;
            QTest::addRow("%sforked session bus", end) << bus << 1 << killed;
            QTest::addRow("%sX server", end) << xvfb << 1 << killed;
        }
    }

    void nothingOutlivesTheTest()
    {
        QFETCH(QString, script);
        QFETCH(int, count);
        QFETCH(bool, killed);
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pids"));
        // A killed test is still running when the watchdog strikes; one that
        // ends does so with a failure code that the reaper passes on.
        // The test's own process is listed too, so that it is checked and,
        // should the reaper fail, cleaned up with the rest.
        const QString body = QStringLiteral("echo $$ >> \"$1\"; ") + script
                             + (killed ? QStringLiteral("; exec sleep 600") : QStringLiteral("; exit 3"));

        QProcess front;
        front.setProcessChannelMode(QProcess::ForwardedChannels);
        front.start(QStringLiteral(REAPER_BIN), {QStringLiteral("sh"), QStringLiteral("-c"), body,
                                                 QStringLiteral("sh"), pidFile});
        QVERIFY(front.waitForStarted(30000));
        QTRY_VERIFY_WITH_TIMEOUT(pidsIn(pidFile).size() == count + 1 || front.state() == QProcess::NotRunning,
                                 60000);
        const QList<qint64> pids = pidsIn(pidFile);
        m_started = pids;
        QCOMPARE(pids.size(), count + 1);

        if (killed) {
            QVERIFY(!allGone(pids));
            ::kill(pid_t(front.processId()), SIGKILL);
            QVERIFY(front.waitForFinished(30000));
        } else {
            QVERIFY(front.waitForFinished(60000));
            QCOMPARE(front.exitStatus(), QProcess::NormalExit);
            QCOMPARE(front.exitCode(), 3);
        }
        QTRY_VERIFY_WITH_TIMEOUT(allGone(pids), 30000);
    }

    void passesTheExitCode()
    {
        QProcess front;
        front.start(QStringLiteral(REAPER_BIN), {QStringLiteral("sh"), QStringLiteral("-c"),
                                                 QStringLiteral("echo out; exit 0")});
        QVERIFY(front.waitForFinished(60000));
        QCOMPARE(front.exitCode(), 0);
        QCOMPARE(front.readAllStandardOutput(), QByteArray("out\n"));

        QProcess missing;
        missing.start(QStringLiteral(REAPER_BIN), {QStringLiteral("/nonexistent/program")});
        QVERIFY(missing.waitForFinished(60000));
        QCOMPARE(missing.exitCode(), 127);
    }
};

QTEST_GUILESS_MAIN(TestReaper)
#include "tst_reaper.moc"
