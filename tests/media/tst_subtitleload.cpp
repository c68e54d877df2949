/*
 * Checks subtitles::load from a video or subtitle file through to the finished cues. initTestCase
 * writes one SubRip file and builds a video with two subtitle streams, which later tests load but
 * do not change. Tests that must control ffmpeg create a FakePath first and put a script or a
 * broken program named ffmpeg into it, so that the arguments, exit status and output are known.
 * Results are compared as lines of text made by describe, and an error string preset to a marker
 * shows whether load wrote to it.
 */
#include "files.h"
#include "fakepath.h"
#include "fakeprogram.h"
#include "fixtures.h"
#include "processes.h"
#include "subtitles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/resource.h>
#include <thread>

using subtitles::Cue;

namespace {

// Gives "start end text" per cue, so that a table row can state a whole expected list and a
// mismatch prints readably.
QStringList describe(const QList<Cue> &cues)
{
    QStringList out;
    // The text is filled in last: chained arg() calls would otherwise replace a marker such as %2
    // occurring inside the subtitle itself.
    for (const Cue &cue : cues)
        out << QStringLiteral("%1 %2 %3").arg(cue.startMs).arg(cue.endMs).arg(cue.text);
    return out;
}

// Preset for error strings. An empty preset could not tell an error left alone from one that was
// cleared.
const QString untouched = QStringLiteral("untouched");

} // namespace

class TestSubtitleLoad : public QObject
{
    Q_OBJECT

    QString m_video;
    // Serves both as an input of the video and, in subtitleFile, as a file loaded directly.
    QString m_srt;
    // Holds the files that fake programs leave behind. Clips named inside it, such as clip.mkv,
    // are never created, since only a fake ffmpeg is given their paths.
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_srt = fixtureFolder() + QStringLiteral("/first.srt");
        const QString second = fixtureFolder() + QStringLiteral("/second.srt");
        // Both files must be on disk before the video is built from them. This one brings CRLF
        // line ends, a tag and an entity, so the expected "Hello there" and "Second & last" also
        // show the clean-up.
        QVERIFY(writeFile(m_srt, "1\r\n00:00:00,500 --> 00:00:01,500\r\n<i>Hello</i> there\r\n\r\n"
                                 "2\r\n00:00:02,000 --> 00:00:02,800\r\nSecond &amp; last\r\n"));
        QVERIFY(writeFile(second, "1\n00:00:01,000 --> 00:00:02,000\nZweite Spur\n"));
        // Input 0 is the generated picture, inputs 1 and 2 are the subtitle files. The order of
        // the -map options makes the first file subtitle stream 0 and the second one stream 1.
        m_video = fixture(QStringLiteral("subtitled.mkv"),
                          {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=3", "-i", m_srt, "-i", second,
                           "-map", "0:v", "-map", "1:s", "-map", "2:s", "-c:v", "mpeg4", "-c:s", "srt"});
        QVERIFY(!m_video.isEmpty());
    }

    void embeddedStreams_data()
    {
        QTest::addColumn<int>("stream");
        QTest::addColumn<QStringList>("cues");
        QTest::newRow("first") << 0 << QStringList{"500 1500 Hello there", "2000 2800 Second & last"};
        QTest::newRow("second") << 1 << QStringList{"1000 2000 Zweite Spur"};
    }

    void embeddedStreams()
    {
        QFETCH(int, stream);
        QFETCH(QStringList, cues);
        QString error = untouched;
        QCOMPARE(describe(subtitles::load(m_video, stream, &error)), cues);
        QCOMPARE(error, untouched);
    }

    // A plain subtitle file is loaded as stream 0 and must give the same cues as the first stream
    // embedded in the video.
    void subtitleFile()
    {
        QCOMPARE(describe(subtitles::load(m_srt, 0)),
                 (QStringList{"500 1500 Hello there", "2000 2800 Second & last"}));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("stream");
        QTest::addColumn<QString>("error");
        // The empty path stands for m_video, filled in by failures(). Stream 3 is past the two
        // that exist, 0 and 1. The message carries the bare file name, without its folder.
        QTest::newRow("no such stream") << QString() << 3 << "Could not read the subtitles in subtitled.mkv.";
        QTest::newRow("no such file") << "/nonexistent/gone.srt" << 0 << "Could not read the subtitles in gone.srt.";
    }

    void failures()
    {
        QFETCH(QString, path);
        QFETCH(int, stream);
        QFETCH(QString, error);
        QString actual;
        QVERIFY(subtitles::load(path.isEmpty() ? m_video : path, stream, &actual).isEmpty());
        QCOMPARE(actual, error);
        // Failing without anywhere to say so is fine too.
        QVERIFY(subtitles::load(path.isEmpty() ? m_video : path, stream).isEmpty());
    }

    // A missing program has its own message, which tells the user what to install, unlike the one
    // for a file that cannot be read.
    void ffmpegMissing()
    {
        FakePath fake;
        fake.hide(QStringLiteral("ffmpeg"));
        QString error;
        QVERIFY(subtitles::load(m_video, 0, &error).isEmpty());
        QCOMPARE(error, QStringLiteral("ffmpeg was not found. Install ffmpeg."));
    }

    void argumentsAndPriority()
    {
        FakePath fake;
        const QString niceness = m_dir.filePath(QStringLiteral("niceness"));
        FakeProgram ffmpeg(fake, QStringLiteral("ffmpeg"));
        // After printing one cue the fake runs nice without arguments, which prints the niceness
        // the process was started with.
        ffmpeg.output("WEBVTT\n\n00:01.000 --> 00:02.000\nHi\n").then("nice > '" + QFile::encodeName(niceness) + "'");
        QString error = untouched;
        // The blank in the name shows that the path reaches ffmpeg as one argument.
        const QString path = m_dir.filePath(QStringLiteral("a movie.mkv"));
        QCOMPARE(describe(subtitles::load(path, 12, &error)), QStringList{"1000 2000 Hi"});
        QCOMPARE(error, untouched);
        // value(0) yields an empty Run when nothing was started, so the comparison fails instead
        // of reading past the list.
        QCOMPARE(ffmpeg.runs().value(0).args,
                 (QStringList{"-nostdin", "-v", "error", "-i", path, "-map", "0:s:12", "-f", "webvtt", "-"}));
        errno = 0;
        const int own = getpriority(PRIO_PROCESS, 0);
        // Niceness ends at 19: a test run at 0 expects 10, one at 15 expects 19 rather than 25.
        QCOMPARE(readFile(niceness).trimmed().toInt(), std::min(own + 10, 19));
    }

    void relativePathReadAsFile()
    {
        // "name:rest" would otherwise be read by ffmpeg as a protocol.
        FakePath fake;
        FakeProgram ffmpeg(fake, QStringLiteral("ffmpeg"));
        ffmpeg.exitCode(1);
        const QString old = QDir::currentPath();
        // The relative name is resolved against the current folder, so the test moves into m_dir
        // to know the absolute path to expect.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QString error;
        const QList<Cue> cues = subtitles::load(QStringLiteral("http:clip.srt"), 0, &error);
        // Restored before the checks below, because a failing check returns at once and would
        // leave later tests in the wrong folder.
        QVERIFY(QDir::setCurrent(old));
        QVERIFY(cues.isEmpty());
        QCOMPARE(error, QStringLiteral("Could not read the subtitles in http:clip.srt."));
        const QStringList args = ffmpeg.runs().value(0).args;
        // Guards at(4), the argument after -nostdin, -v, error and -i.
        QVERIFY(args.size() > 4);
        QCOMPARE(args.at(4), m_dir.filePath(QStringLiteral("http:clip.srt")));
    }

    void brokenRuns_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("error");
        const QString failed = QStringLiteral("Could not read the subtitles in clip.mkv.");
        // A complete cue is printed before the failing exit, so a non-zero exit code must discard
        // output that would parse.
        QTest::newRow("exit code") << QByteArray("printf 'WEBVTT\\n\\n00:01.000 --> 00:02.000\\nHi\\n'\nexit 3")
                                   << failed;
        // $$ is the shell's own process id, so the script dies by a signal instead of exiting.
        QTest::newRow("crash") << QByteArray("kill -SEGV $$") << failed;
        QTest::newRow("noisy but fine") << QByteArray("echo 'some warning' >&2\nprintf 'WEBVTT\\n'") << untouched;
        // Output without cues is a success: the list is empty and the error stays untouched.
        QTest::newRow("no cues") << QByteArray("printf 'WEBVTT\\n\\nNOTE empty\\n'") << untouched;
    }

    void brokenRuns()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, error);
        FakePath fake;
        fake.addScript(QStringLiteral("ffmpeg"), script);
        QString actual = untouched;
        QVERIFY(subtitles::load(m_dir.filePath(QStringLiteral("clip.mkv")), 0, &actual).isEmpty());
        QCOMPARE(actual, error);
    }

    void failsToStart()
    {
        FakePath fake;
        const QString path = fake.folder() + QStringLiteral("/ffmpeg");
        // The file is found and executable, but its interpreter does not exist, so the failure
        // comes at the start of the process and not at the lookup.
        QVERIFY(writeFile(path, "#!/nonexistent/interpreter\n"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QString error;
        QVERIFY(subtitles::load(m_dir.filePath(QStringLiteral("clip.mkv")), 0, &error).isEmpty());
        QCOMPARE(error, QStringLiteral("Could not read the subtitles in clip.mkv."));
    }

    void cancelledBeforeStart()
    {
        FakePath fake;
        // The fake would create this file as soon as it ran, so its absence proves that ffmpeg was
        // not started.
        const QString marker = m_dir.filePath(QStringLiteral("started-early"));
        fake.addScript(QStringLiteral("ffmpeg"), QStringLiteral("touch '%1'").arg(marker).toUtf8());
        const std::atomic<bool> cancel{true};
        QString error = untouched;
        QVERIFY(subtitles::load(m_video, 0, &error, &cancel).isEmpty());
        // Cancelling before the start reports nothing, whereas cancelledWhileRunning expects the
        // read error.
        QCOMPARE(error, untouched);
        QVERIFY(!QFile::exists(marker));
    }

    void cancelledWhileRunning()
    {
        FakePath fake;
        // Far longer than any test may run: only the kill ends it in time.
        FakeProgram ffmpeg(fake, QStringLiteral("ffmpeg"));
        ffmpeg.sleepMs(600000);
        // The conversion runs here; a second thread raises the flag once
        // the fake ffmpeg is under way, as the owner of a job would.
        std::atomic<bool> cancel{false};
        std::thread owner([&] { raiseWhenStarted(ffmpeg, cancel); });
        QString error;
        const QList<Cue> cues = subtitles::load(m_dir.filePath(QStringLiteral("clip.mkv")), 0, &error, &cancel);
        // Joined before any check: a failing one returns early, and destroying a thread that is
        // still joinable ends the whole program.
        owner.join();
        QVERIFY(cues.isEmpty());
        QCOMPARE(error, QStringLiteral("Could not read the subtitles in clip.mkv."));
        const QList<FakeProgram::Run> runs = ffmpeg.runs();
        QCOMPARE(runs.size(), 1);
        // An empty result alone could leave the sleeping process behind, so its process id is
        // checked as well.
        QVERIFY(processGone(runs[0].pid));
    }
};

QTEST_GUILESS_MAIN(TestSubtitleLoad)
#include "tst_subtitleload.moc"
