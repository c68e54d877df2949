/*
 * Checks the decisions taken at startup: what planStart makes of the command line, how a running
 * StartupProbe is called off, and which size and song flag openAtArguments draws from a probe's
 * result. Planning and the size choice are table tests that compare returned values. The probe
 * test instead runs a fake ffprobe script and measures time. All share one temporary folder, where
 * initTestCase first puts the folder and the named pipe that the planning rows refer to.
 */
#include "fakepath.h"
#include "mediainfo.h"
#include "startup.h"
#include "startupprobe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// Lets MediaInfo travel through QVariant, which the test table uses to store its columns.
Q_DECLARE_METATYPE(MediaInfo)

class StartupTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder")));
        // mkfifo returns 0 on success. The pipe has a video's name, so only its file type can tell
        // it apart from a clip worth probing.
        QCOMPARE(::mkfifo(QFile::encodeName(m_dir.filePath(QStringLiteral("pipe.mp4"))).constData(), 0600), 0);
    }
    void plan_data();
    void plan();
    void probeCalledOffStopsFfprobe();
    void openAt_data();
    void openAt();
};

void StartupTest::plan_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("hold");
    QTest::addColumn<bool>("probe");
    QTest::newRow("nothing") << QStringList() << QStringList() << false << false;
    QTest::newRow("open alone") << QStringList{"open"} << QStringList() << false << false;
    QTest::newRow("a picture") << QStringList{"photo.jpg"} << QStringList{"photo.jpg"} << true << false;
    // Neither this picture nor photo.jpg is ever created, so hold follows from the name alone, and
    // the ending counts in capitals too.
    QTest::newRow("a missing picture") << QStringList{"open", "nowhere/x.PNG"} << QStringList{"nowhere/x.PNG"}
                                       << true << false;
    QTest::newRow("a folder") << QStringList{"folder"} << QStringList{"folder"} << true << false;
    QTest::newRow("a video") << QStringList{"clip.mkv"} << QStringList{"clip.mkv"} << false << true;
    QTest::newRow("a song") << QStringList{"song.mp3"} << QStringList{"song.mp3"} << false << true;
    QTest::newRow("a text file") << QStringList{"notes.txt"} << QStringList{"notes.txt"} << false << true;
    // Probing it would open it and wait for a writer.
    QTest::newRow("a named pipe") << QStringList{"pipe.mp4"} << QStringList{"pipe.mp4"} << false << false;
    // An absolute path is not looked up in the test folder, and a device is left unprobed like the
    // pipe.
    QTest::newRow("a device") << QStringList{"/dev/zero"} << QStringList{"/dev/zero"} << false << false;
    // Only the first "open" is the command word; the second is kept as a file name and probed like
    // other files.
    QTest::newRow("a file named open") << QStringList{"open", "open"} << QStringList{"open"} << false << true;
    QTest::newRow("a web address") << QStringList{"https://example.org/clip.mkv"}
                                   << QStringList{"https://example.org/clip.mkv"} << false << false;
    // Later files stay in the list but change neither flag: the video in front gives probe without
    // hold, although a picture and a folder follow.
    QTest::newRow("only the first decides") << QStringList{"clip.mkv", "photo.jpg", "folder"}
                                            << QStringList{"clip.mkv", "photo.jpg", "folder"} << false << true;
    QTest::newRow("a picture before a video") << QStringList{"photo.jpg", "clip.mkv"}
                                              << QStringList{"photo.jpg", "clip.mkv"} << true << false;
}

void StartupTest::plan()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, files);
    QFETCH(bool, hold);
    QFETCH(bool, probe);
    // Relative names are resolved against the folder passed here, not the one the test runs in.
    const StartPlan plan = planStart(arguments, m_dir.path());
    QCOMPARE(plan.files, files);
    QCOMPARE(plan.hold, hold);
    QCOMPARE(plan.probe, probe);
    // firstUrl is empty exactly when there are no files; a web address fills it too, even though
    // it isn't probed.
    QCOMPARE(plan.firstUrl.isEmpty(), files.isEmpty());
    if (probe)
        QCOMPARE(plan.firstUrl.toLocalFile(), m_dir.filePath(files.first()));
}

// Going away calls the probe off: ffprobe is stopped at once rather than
// waited for until its time-out of 3000 ms.
void StartupTest::probeCalledOffStopsFfprobe()
{
    FakePath fakes;
    const QString started = m_dir.filePath(QStringLiteral("started"));
    // The marker file shows that the script really runs. With exec, sleep takes over the shell's
    // process, so stopping that process leaves no sleeping child behind.
    fakes.addScript(QStringLiteral("ffprobe"), "touch '" + started.toLocal8Bit() + "'\nexec sleep 30\n");
    const QString clip = m_dir.filePath(QStringLiteral("slow.mkv"));
    QFile file(clip);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    // Started before the probe, so the measured time can't be shorter than the probe's own life.
    QElapsedTimer clock;
    clock.start();
    {
        // The probe lives only in this block. Waiting for the marker makes sure ffprobe is running
        // when the closing brace destroys the probe, and the clock is read after that.
        StartupProbe probe(clip);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 20000);
    }
    // The time-out counts from ffprobe's start, which came after the clock's.
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
}

void StartupTest::openAt_data()
{
    QTest::addColumn<MediaInfo>("info");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("song");

    // The defaults describe a stream without size, turn or cover flag, which is enough for audio.
    const auto stream = [](const char *type, int width = 0, int height = 0, int rotation = 0,
                           bool cover = false) {
        MediaStream stream;
        stream.type = QString::fromLatin1(type);
        stream.width = width;
        stream.height = height;
        stream.rotation = rotation;
        stream.attachedPic = cover;
        return stream;
    };
    const auto media = [](const QList<MediaStream> &streams) {
        MediaInfo info;
        info.streams = streams;
        return info;
    };
    const auto video = [&](int rotation) { return media({stream("video", 1920, 1080, rotation)}); };
    // A cover is a video stream marked as an attached picture. Its 600 by 600 must not be taken
    // for the size of a video, nor turn a song into one.
    const MediaStream cover = stream("video", 600, 600, 0, true);
    const MediaInfo song = media({stream("audio")});
    const MediaInfo songWithCover = media({stream("audio"), cover});
    MediaInfo failed;
    failed.error = QStringLiteral("Invalid data found when processing input");
    MediaInfo noTool;
    noTool.error = QStringLiteral("ffprobe is not installed.");
    noTool.toolMissing = true;

    QTest::newRow("plain video") << video(0) << 1920 << 1080 << false;
    // A quarter turn swaps the sides, so 1920 by 1080 becomes 1080 by 1920; -90 and 270 are the
    // same turn. A half turn keeps them.
    QTest::newRow("turned 90") << video(90) << 1080 << 1920 << false;
    QTest::newRow("turned -90") << video(-90) << 1080 << 1920 << false;
    QTest::newRow("turned 270") << video(270) << 1080 << 1920 << false;
    QTest::newRow("turned 180") << video(180) << 1920 << 1080 << false;
    QTest::newRow("cover before the video") << media({cover, stream("video", 1920, 1080)}) << 1920 << 1080 << false;
    // -1 by -1 stands for no known size. Songs and failed probes both give it, and only the song
    // flag tells them apart.
    QTest::newRow("song") << song << -1 << -1 << true;
    QTest::newRow("song with a cover") << songWithCover << -1 << -1 << true;
    QTest::newRow("unreadable or timed out") << failed << -1 << -1 << false;
    QTest::newRow("no ffprobe") << noTool << -1 << -1 << false;
}

void StartupTest::openAt()
{
    QFETCH(MediaInfo, info);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, song);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    QCOMPARE(openAtArguments(info), (OpenAtArguments{width, height, song}));
}

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
