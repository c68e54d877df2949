#include "fakepath.h"

#include "cancelflag.h"
#include "ffmpeg.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <thread>

#include <sys/resource.h>

// The cancel test forks while its second thread runs; the child only execs,
// which ThreadSanitizer cannot know and would otherwise stop at.
extern "C" const char *__tsan_default_options()
{
    return "die_after_fork=0";
}

namespace {

QByteArray runFake(const QByteArray &body, QString *error, int timeoutMs = 60000)
{
    FakePath path;
    path.addScript(QStringLiteral("ffmpeg"), body);
    return frames::ffmpeg({}, timeoutMs, error, false, nullptr);
}

// Raises flag as soon as marker shows that the fake program runs, and
// returns when it did so.
std::chrono::steady_clock::time_point raiseWhenStarted(const QString &marker, const CancelFlag &flag)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!QFileInfo::exists(marker) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    flag->store(true);
    return std::chrono::steady_clock::now();
}

} // namespace

class TestFfmpeg : public QObject
{
    Q_OBJECT

private slots:
    void passesFixedPrefixFirst()
    {
        FakePath path;
        path.addScript(QStringLiteral("ffmpeg"), R"(printf '%s\n' "$@")");
        QString error = QStringLiteral("untouched");
        const QByteArray out = frames::ffmpeg({QStringLiteral("-i"), QStringLiteral("a b"),
                                               QStringLiteral("-")},
                                              60000, &error, false, nullptr);
        QCOMPARE(out, QByteArray("-nostdin\n-v\nerror\n-i\na b\n-\n"));
        QCOMPARE(error, QStringLiteral("untouched"));
    }

    void returnsAllOfStandardOutput()
    {
        QTemporaryDir dir;
        QByteArray bytes(3 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        QFile file(dir.filePath(QStringLiteral("bytes")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QString error;
        // Error output interleaved with a large standard output must not
        // block either channel.
        const QByteArray out = runFake("echo noise >&2; cat '" + file.fileName().toUtf8()
                                           + "'; echo more noise >&2",
                                       &error);
        QCOMPARE(out.size(), bytes.size());
        QVERIFY(out == bytes);
        QVERIFY(error.isEmpty());
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("last non-blank line")
            << QByteArray("printf 'first\\nInvalid data found\\n\\n  \\n' >&2; exit 1") << "Invalid data found";
        QTest::newRow("nothing on standard error") << QByteArray("exit 3") << "ffmpeg could not read this file.";
        QTest::newRow("output, then a failure")
            << QByteArray("echo partial; echo broken >&2; exit 1") << "broken";
        QTest::newRow("killed by a signal") << QByteArray("echo dying >&2; kill -KILL $$") << "dying";
    }

    void failures()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QString text;
        QVERIFY(runFake(body, &text).isEmpty());
        QCOMPARE(text, error);
        QVERIFY(runFake(body, nullptr).isEmpty());
    }

    void missingFfmpeg()
    {
        FakePath path;
        path.hide(QStringLiteral("ffmpeg"));
        QString error;
        QVERIFY(frames::ffmpeg({QStringLiteral("-version")}, 60000, &error, false, nullptr).isEmpty());
        QCOMPARE(error, QStringLiteral("ffmpeg was not found. Install ffmpeg."));
    }

    void cancelledBeforeStart()
    {
        QTemporaryDir dir;
        const QString marker = dir.filePath(QStringLiteral("started"));
        FakePath path;
        path.addScript(QStringLiteral("ffmpeg"), "touch '" + marker.toUtf8() + "'; echo out");
        const CancelFlag flag = makeCancelFlag();
        flag->store(true);
        QString error = QStringLiteral("untouched");
        QVERIFY(frames::ffmpeg({}, 60000, &error, true, flag.get()).isEmpty());
        QCOMPARE(error, QStringLiteral("untouched"));
        QVERIFY(!QFileInfo::exists(marker));
    }

    void cancelledWhileRunning()
    {
        QTemporaryDir dir;
        const QString marker = dir.filePath(QStringLiteral("started"));
        FakePath path;
        path.addScript(QStringLiteral("ffmpeg"), "touch '" + marker.toUtf8() + "'; exec sleep 30");
        const CancelFlag flag = makeCancelFlag();
        QString error;
        std::chrono::steady_clock::time_point raisedAt;
        std::thread canceller([&] { raisedAt = raiseWhenStarted(marker, flag); });
        const QByteArray out = frames::ffmpeg({}, 60000, &error, true, flag.get());
        const auto returnedAt = std::chrono::steady_clock::now();
        canceller.join();
        QVERIFY(out.isEmpty());
        const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(returnedAt - raisedAt);
        // One 100 ms slice plus the kill; generous for a loaded machine.
        QVERIFY2(late.count() < 600, qPrintable(QString::number(late.count())));
        QCOMPARE(error, QStringLiteral("ffmpeg took too long."));
    }

    void timeOut()
    {
        QString error;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(runFake("exec sleep 30", &error, 300).isEmpty());
        QVERIFY2(clock.elapsed() >= 300 && clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(error, QStringLiteral("ffmpeg took too long."));
    }

    void lowPriority_data()
    {
        QTest::addColumn<bool>("low");
        QTest::newRow("normal") << false;
        QTest::newRow("low") << true;
    }

    void lowPriority()
    {
        QFETCH(bool, low);
        FakePath path;
        path.addScript(QStringLiteral("ffmpeg"), "exec nice");
        const int own = ::getpriority(PRIO_PROCESS, 0);
        const QByteArray out = frames::ffmpeg({}, 60000, nullptr, low, nullptr);
        QCOMPARE(out.trimmed().toInt(), low ? std::min(own + 10, 19) : own);
        // Only the child was lowered.
        QCOMPARE(::getpriority(PRIO_PROCESS, 0), own);
    }
};

QTEST_GUILESS_MAIN(TestFfmpeg)
#include "tst_ffmpeg.moc"
