/*
 * Runs frames::ffmpeg against shell scripts and recording fakes named ffmpeg, so that arguments,
 * output, error text, cancelling, time limit and priority can be checked without decoding media. A
 * test first puts its fake in place through a FakePath, then makes one blocking call, then looks
 * at the returned bytes, the error string and, for a FakeProgram, the list of recorded runs.
 * Success is expected to leave the error string as it was. Failure is expected to give an empty
 * result, with a message where the caller passed a string.
 */
#include "fakepath.h"
#include "fakeprogram.h"
#include "processes.h"

#include "cancelflag.h"
#include "ffmpeg.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

#include <sys/resource.h>

// Lets the enum be stored in a QVariant, which is how lowPriority_data() hands its rows to QFETCH.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ChildPriority)

namespace {

// Runs body as the ffmpeg script with no extra arguments, normal priority and no cancel flag.
// error may be null; failures() relies on that.
QByteArray runFake(const QByteArray &body, QString *error, int timeoutMs = 60000)
{
    FakePath path;
    path.addScript(QStringLiteral("ffmpeg"), body);
    return frames::ffmpeg({}, timeoutMs, error, ChildPriority::Normal, nullptr);
}

} // namespace

class TestFfmpeg : public QObject
{
    Q_OBJECT

private slots:
    void passesFixedPrefixFirst()
    {
        FakePath path;
        // The shell's printf repeats its format for each argument, so the output has one line per
        // argument. "a b" staying on one line shows that it was passed whole and not split at the
        // space.
        path.addScript(QStringLiteral("ffmpeg"), R"(printf '%s\n' "$@")");
        QString error = QStringLiteral("untouched");
        const QByteArray out = frames::ffmpeg({QStringLiteral("-i"), QStringLiteral("a b"),
                                               QStringLiteral("-")},
                                              60000, &error, ChildPriority::Normal, nullptr);
        // The three fixed arguments come before the caller's own, and success does not even clear
        // the error string.
        QCOMPARE(out, QByteArray("-nostdin\n-v\nerror\n-i\na b\n-\n"));
        QCOMPARE(error, QStringLiteral("untouched"));
    }

    void returnsAllOfStandardOutput()
    {
        QTemporaryDir dir;
        // 3 MiB is far more than a pipe buffers, so the script can finish only if its output is
        // read while it runs. The size divides by 4, so fillRange covers all bytes, and the fixed
        // seed repeats the same data in each run.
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
        // The size is compared first because a short read then fails with two numbers; the plain
        // comparison after it avoids printing megabytes.
        QCOMPARE(out.size(), bytes.size());
        QVERIFY(out == bytes);
        QVERIFY(error.isEmpty());
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // The doubled backslashes leave \n for the shell's printf. Standard error is then "first",
        // "Invalid data found", an empty line and a line of two spaces, and the last two must be
        // passed over.
        QTest::newRow("last non-blank line")
            << QByteArray("printf 'first\\nInvalid data found\\n\\n  \\n' >&2; exit 1") << "Invalid data found";
        QTest::newRow("nothing on standard error") << QByteArray("exit 3") << "ffmpeg could not read this file.";
        // A non-zero exit discards what was already written: "partial" must not be returned.
        QTest::newRow("output, then a failure")
            << QByteArray("echo partial; echo broken >&2; exit 1") << "broken";
        // $$ is the script's own process id. A death by signal counts as a failure too, and what
        // was said before it still becomes the message.
        QTest::newRow("killed by a signal") << QByteArray("echo dying >&2; kill -KILL $$") << "dying";
    }

    void failures()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QString text;
        QVERIFY(runFake(body, &text).isEmpty());
        QCOMPARE(text, error);
        // The same failure again without an error string, which must give the same empty result
        // and not write through the null pointer.
        QVERIFY(runFake(body, nullptr).isEmpty());
    }

    void missingFfmpeg()
    {
        FakePath path;
        path.hide(QStringLiteral("ffmpeg"));
        QString error;
        QVERIFY(frames::ffmpeg({QStringLiteral("-version")}, 60000, &error, ChildPriority::Normal, nullptr).isEmpty());
        QCOMPARE(error, QStringLiteral("ffmpeg was not found. Install ffmpeg."));
    }

    void cancelledBeforeStart()
    {
        FakePath path;
        FakeProgram ffmpeg(path, QStringLiteral("ffmpeg"));
        ffmpeg.output("out");
        const CancelFlag flag = makeCancelFlag();
        // Raised before the call, so no process may be started at all. The empty list of runs
        // proves that, and the error string stays untouched, unlike in cancelledWhileRunning().
        flag->store(true);
        QString error = QStringLiteral("untouched");
        QVERIFY(frames::ffmpeg({}, 60000, &error, ChildPriority::Low, flag.get()).isEmpty());
        QCOMPARE(error, QStringLiteral("untouched"));
        QVERIFY(ffmpeg.runs().isEmpty());
    }

    void cancelledWhileRunning()
    {
        FakePath path;
        // Far longer than any test may run: only the kill ends it in time.
        FakeProgram ffmpeg(path, QStringLiteral("ffmpeg"));
        ffmpeg.sleepMs(600000);
        const CancelFlag flag = makeCancelFlag();
        QString error;
        // The lambda holds references to ffmpeg and flag, so the thread must be joined before they
        // go out of scope. No check may stand between here and join(): a failing QVERIFY returns
        // at once, and destroying a joinable std::thread ends the whole program.
        std::thread canceller([&] { raiseWhenStarted(ffmpeg, *flag); });
        const QByteArray out = frames::ffmpeg({}, 60000, &error, ChildPriority::Low, flag.get());
        canceller.join();
        QVERIFY(out.isEmpty());
        // Cancelling a running child gives the same message as running out of time.
        QCOMPARE(error, QStringLiteral("ffmpeg took too long."));
        const QList<FakeProgram::Run> runs = ffmpeg.runs();
        QCOMPARE(runs.size(), 1);
        QVERIFY(processGone(runs[0].pid));
    }

    void timeOut()
    {
        FakePath path;
        FakeProgram ffmpeg(path, QStringLiteral("ffmpeg"));
        ffmpeg.sleepMs(600000);
        QString error;
        // Long enough for the fake to have started and said so on a busy
        // machine, so that the test can check it was killed.
        const int timeoutMs = 3000;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(frames::ffmpeg({}, timeoutMs, &error, ChildPriority::Normal, nullptr).isEmpty());
        // Only a lower bound is checked, since an upper one would depend on how busy the machine
        // is. It shows that the call did not give up early.
        QVERIFY2(clock.elapsed() >= timeoutMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(error, QStringLiteral("ffmpeg took too long."));
        const QList<FakeProgram::Run> runs = ffmpeg.runs();
        QCOMPARE(runs.size(), 1);
        QVERIFY(processGone(runs[0].pid));
    }

    void lowPriority_data()
    {
        QTest::addColumn<ChildPriority>("priority");
        QTest::newRow("normal") << ChildPriority::Normal;
        QTest::newRow("low") << ChildPriority::Low;
    }

    void lowPriority()
    {
        QFETCH(ChildPriority, priority);
        FakePath path;
        // nice without arguments prints the niceness it runs at, and exec makes it take the place
        // of the shell.
        path.addScript(QStringLiteral("ffmpeg"), "exec nice");
        const int own = ::getpriority(PRIO_PROCESS, 0);
        const QByteArray out = frames::ffmpeg({}, 60000, nullptr, priority, nullptr);
        // Low adds 10 to the niceness of the test itself, capped at 19, the highest value Linux
        // has: 0 gives 10, and 12 gives 19. Starting from the test's own value keeps this right
        // when the suite itself runs under nice.
        QCOMPARE(out.trimmed().toInt(), priority == ChildPriority::Low ? std::min(own + 10, 19) : own);
        // Only the child was lowered.
        QCOMPARE(::getpriority(PRIO_PROCESS, 0), own);
    }
};

QTEST_GUILESS_MAIN(TestFfmpeg)
#include "tst_ffmpeg.moc"
