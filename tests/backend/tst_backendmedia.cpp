/*
 * Opens generated clips and checks the title, artist, chapters, cover and notices that come out of
 * the player's metadata and ffprobe. Each test takes a Backend from a fresh PlayerBackend, opens
 * its files and polls while the event loop runs, because the answers arrive later. Where timing or
 * the number of probes matters, a script takes the place of ffprobe, and it is set up before the
 * file is opened. The naming script puts the file's own name in the title, so the title shown also
 * tells which file's probe was applied.
 */
#include "backend.h"
#include "fakepath.h"
#include "fakeprogram.h"
#include "filekey.h"
#include "files.h"
#include "fixtures.h"
#include "guitestmain.h"
#include "playerbackend.h"

#include <QMediaPlayer>
#include <QDateTime>
#include <QSignalSpy>
#include <QVideoSink>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

// Signal 0 delivers nothing and only asks whether the pid exists. A child that has ended but has
// not been waited for still counts as alive, so this turns false only once it has been reaped. A
// pid of 0 would mean the caller's own process group and always succeed, so pass a pid that was
// really read.
bool processAlive(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0;
}

QString chaptersClip()
{
    const QString metadata = fixtureFolder() + QStringLiteral("/chapters.txt");
    // The times are in microseconds. The second chapter starts at 12345600, which is 12345.6 ms,
    // so cutting off and rounding give different results: 12345 or 12346.
    writeFile(metadata, ";FFMETADATA1\n"
                        "[CHAPTER]\nTIMEBASE=1/1000000\nSTART=0\nEND=12345600\ntitle=Opening\n"
                        "[CHAPTER]\nTIMEBASE=1/1000000\nSTART=12345600\nEND=20000000\ntitle=Middle\n");
    // The picture comes from the first input and the chapters from the second, the metadata file.
    // The 20 s duration reaches the end of the last chapter, 20000000 microseconds.
    return fixture(QStringLiteral("chapters.mkv"),
                   {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=20", "-i", metadata,
                    "-map", "0", "-map_chapters", "1", "-pix_fmt", "yuv420p"});
}

// A song with the given tags and, when coverSize is valid, a cover picture.
QString song(const QString &name, const QStringList &tags, QSize coverSize = QSize())
{
    QStringList args{"-f", "lavfi", "-i", "sine=duration=3"};
    // The default QSize() is -1 by -1 and so not valid, which means a song without a cover.
    if (coverSize.isValid()) {
        // The cover is a second input of one frame, so both inputs are mapped by hand. The
        // attached_pic disposition marks it as a cover and not as a video track.
        args << "-f" << "lavfi" << "-i"
             << QStringLiteral("color=c=red:s=%1x%2:d=0.04").arg(coverSize.width()).arg(coverSize.height())
             << "-map" << "0" << "-map" << "1" << "-c:v" << "mjpeg" << "-frames:v" << "1"
             << "-disposition:v" << "attached_pic";
    }
    args << "-c:a" << "libmp3lame" << "-id3v2_version" << "3";
    for (const QString &tag : tags)
        args << "-metadata" << tag;
    return fixture(name, args);
}

// The probe's result is in once the info card has its rows.
bool probed(const Backend &b)
{
    return !b.info().isEmpty();
}

// The player has loaded the medium and played some of it; the position
// stays there once the end is reached, so a short medium that ended while
// the probe was still running counts too.
bool playingOn(const Backend &b)
{
    return b.position() > 0;
}

// An ffprobe that answers at once with the file's own name as its title.
const QByteArray namingProbe =
    "for a; do p=$a; done\n"
    "printf '{\"format\":{\"format_long_name\":\"Fake\",\"duration\":\"6\","
    "\"tags\":{\"title\":\"%s probed\"}},\"streams\":[]}' \"$(basename \"$p\")\"\n";

} // namespace

// What the probe and the player's metadata make of a medium, with the real
// player and ffprobe, and with fake ones where timing must be controlled.
class BackendMediaTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void chaptersInMilliseconds();
    void titleAndArtist_data();
    void titleAndArtist();
    void coverArt_data();
    void coverArt();
    void probeTitleWhenThePlayerHasNone();
    void staleProbeIsDroppedAfterNext();
    void staleProbeIsKilled();
    void missingProbeNoticeOncePerMedium();
    void preparedPlayerProbesAfterTheFirstFrame_data();
    void preparedPlayerProbesAfterTheFirstFrame();
    void offeredProbe_data();
    void offeredProbe();

private:

    // Lives for one run of a test function, or for one data row. References from make() and paths
    // below dir must not be kept beyond that.
    std::unique_ptr<PlayerBackend> m_env;
};

void BackendMediaTest::initTestCase()
{
}

// Qt Test calls this before each test function and again before each data row, so no row starts
// with the player of the one before.
void BackendMediaTest::init()
{
    m_env = std::make_unique<PlayerBackend>();
}

// Runs after a failed check too. The test's local objects, such as its fakes and sinks, are
// already destroyed by then, while the PlayerBackend is still there.
void BackendMediaTest::cleanup()
{
    m_env.reset();
}

void BackendMediaTest::chaptersInMilliseconds()
{
    const QString clip = chaptersClip();
    QVERIFY(!clip.isEmpty());
    Backend &b = m_env->make();
    b.open({clip});
    QTRY_COMPARE_WITH_TIMEOUT(b.chapters().size(), 2, playerWaitMs);
    const QVariantMap second = b.chapters().at(1).toMap();
    QCOMPARE(second.value("start").toLongLong(), qint64(12345));
    QCOMPARE(second.value("title").toString(), QStringLiteral("Middle"));
    // A chapter's start belongs to that chapter: 12344 ms is still in the first one, 12345 ms
    // already in the second.
    QCOMPARE(b.chapterAt(12344), QStringLiteral("Opening"));
    QCOMPARE(b.chapterAt(12345), QStringLiteral("Middle"));
    // Playback has only just begun, far below 12345 ms, so the current chapter is the first.
    QTRY_COMPARE_WITH_TIMEOUT(b.chapterTitle(), QStringLiteral("Opening"), playerWaitMs);
}

void BackendMediaTest::titleAndArtist_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    QTest::newRow("tagged") << "tagged.mp3" << QStringList{"title=Tagged", "artist=Singer"}
                            << "Tagged" << "Singer";
    // With no title tag the file name, extension included, is expected as the title, and
    // album_artist fills in for the missing artist.
    QTest::newRow("album artist only") << "band.mp3" << QStringList{"album_artist=Band"}
                                       << "band.mp3" << "Band";
    QTest::newRow("nothing") << "plain.mp3" << QStringList{} << "plain.mp3" << "";
}

void BackendMediaTest::titleAndArtist()
{
    QFETCH(QString, name);
    QFETCH(QStringList, tags);
    QFETCH(QString, title);
    QFETCH(QString, artist);
    const QString path = song(name, tags);
    QVERIFY(!path.isEmpty());
    Backend &b = m_env->make();
    b.open({path});
    // Both sources must have had their say first. Otherwise the rows that expect the bare file
    // name could pass before any metadata had come in.
    QTRY_VERIFY_WITH_TIMEOUT(probed(b) && playingOn(b), playerWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(b.title(), title, playerWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(b.artist(), artist, playerWaitMs);
    QCOMPARE(b.videoSize(), QSize(-1, -1));
}

void BackendMediaTest::coverArt_data()
{
    QTest::addColumn<QSize>("cover");
    QTest::addColumn<QSize>("shown");
    // The longer side comes down to 1024 and the other follows: 2000 * 1024 / 3000 = 682.7,
    // rounded to 683.
    QTest::newRow("large, reduced") << QSize(3000, 2000) << QSize(1024, 683);
    // Both sides are below 1024, and a small cover is not enlarged.
    QTest::newRow("small, kept") << QSize(800, 800) << QSize(800, 800);
}

void BackendMediaTest::coverArt()
{
    QFETCH(QSize, cover);
    QFETCH(QSize, shown);
    // The size is part of the name, so the two rows do not share a file.
    const QString path =
        song(QStringLiteral("cover-%1x%2.mp3").arg(cover.width()).arg(cover.height()),
             {"title=Covered"}, cover);
    QVERIFY(!path.isEmpty());
    Backend &b = m_env->make();
    b.open({path});
    const QString prefix = QStringLiteral("data:image/jpeg;base64,");
    QTRY_VERIFY_WITH_TIMEOUT(b.coverArt().startsWith(prefix), playerWaitMs);
    // The cover is handed out as a data URL. Only what follows the prefix is base64, and decoding
    // it shows the real size of the JPEG.
    const QImage image = QImage::fromData(
        QByteArray::fromBase64(b.coverArt().mid(prefix.size()).toLatin1()), "JPEG");
    QCOMPARE(image.size(), shown);
}

void BackendMediaTest::probeTitleWhenThePlayerHasNone()
{
    FakePath fake;
    fake.addScript(QStringLiteral("ffprobe"), namingProbe);
    const QString clip = freshCopy(testVideo(2.0, QStringLiteral("64x48"), 25), m_env->dir.path());
    Backend &b = m_env->make();
    b.open({clip});
    QTRY_VERIFY_WITH_TIMEOUT(probed(b) && playingOn(b), playerWaitMs);
    QCOMPARE(b.title(), QFileInfo(clip).fileName() + QStringLiteral(" probed"));
}

void BackendMediaTest::staleProbeIsDroppedAfterNext()
{
    FakePath fake;
    fake.addScript(QStringLiteral("ffprobe"), namingProbe);
    const QString first = freshCopy(testVideo(2.0, QStringLiteral("64x48"), 25), m_env->dir.path());
    const QString second = freshCopy(testVideo(2.0, QStringLiteral("64x48"), 25), m_env->dir.path());
    Backend &b = m_env->make();
    b.open({first, second});
    // Waiting for the pool blocks this thread without running its event loop, so an answer posted
    // to it is still undelivered when next() is called.
    QThreadPool::globalInstance()->waitForDone();  // the first probe is posted...
    QVERIFY(b.next());                              // ...but the user moved on
    QTRY_VERIFY_WITH_TIMEOUT(probed(b), playerWaitMs);
    QCOMPARE(b.title(), QFileInfo(second).fileName() + QStringLiteral(" probed"));
    // One more round of events gives a late answer for the first file the chance to overwrite the
    // title, which must stay as it is.
    QCoreApplication::processEvents();
    QCOMPARE(b.title(), QFileInfo(second).fileName() + QStringLiteral(" probed"));
}

void BackendMediaTest::staleProbeIsKilled()
{
    FakePath fake;
    const QString pids = m_env->dir.filePath(QStringLiteral("pids"));
    // exec puts sleep in the shell's place under the pid just written. Without it sleep would be a
    // child with another pid, and the pid in the file would say nothing about it.
    fake.addScript(QStringLiteral("ffprobe"),
                   "echo $$ >> '" + QFile::encodeName(pids) + "'\nexec sleep 60\n");
    const QString first = freshCopy(testVideo(2.0, QStringLiteral("64x48"), 25), m_env->dir.path());
    const QString second = freshCopy(testVideo(2.0, QStringLiteral("64x48"), 25), m_env->dir.path());
    Backend &b = m_env->make();
    b.open({first, second});
    QTRY_VERIFY_WITH_TIMEOUT(!readFile(pids).trimmed().isEmpty(), playerWaitMs);
    // Read before next(), as a further probe appends its own pid and two lines would no longer
    // parse as one number.
    const qint64 pid = readFile(pids).trimmed().toLongLong();
    QVERIFY(processAlive(pid));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(b.next());
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), playerWaitMs);
    // The second file's probe sleeps as well, so there is no info yet and the title is still the
    // plain file name.
    QVERIFY(!probed(b));
    QCOMPARE(b.title(), QFileInfo(second).fileName());
    qInfo() << "stale ffprobe gone after" << clock.elapsed() << "ms";
}

void BackendMediaTest::missingProbeNoticeOncePerMedium()
{
    FakePath fake;
    fake.hide(QStringLiteral("ffprobe"));
    const QString first = freshCopy(testVideo(2.0, QStringLiteral("64x48"), 25), m_env->dir.path());
    const QString second = freshCopy(testVideo(2.0, QStringLiteral("64x48"), 25), m_env->dir.path());
    Backend &b = m_env->make();
    // The spy is in place before open(), so a notice sent during that call is counted too.
    QSignalSpy notices(&b, &Backend::notice);
    b.open({first, second});
    QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, playerWaitMs);
    QVERIFY(notices.first().first().toString().contains(QStringLiteral("ffprobe")));
    // Playback goes on without it.
    QTRY_VERIFY_WITH_TIMEOUT(b.playing() && b.position() > 0, playerWaitMs);
    QVERIFY(b.next());
    QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 2, playerWaitMs);
    // Waiting until the second file plays leaves time for a surplus notice to turn up before the
    // count is checked again.
    QTRY_VERIFY_WITH_TIMEOUT(playingOn(b), playerWaitMs);
    QCOMPARE(notices.size(), 2);
}

void BackendMediaTest::preparedPlayerProbesAfterTheFirstFrame_data()
{
    QTest::addColumn<bool>("video");
    QTest::newRow("video") << true;
    QTest::newRow("song") << false;
}

// A window that made its player ahead knows its first file's shape from its
// own probe: the second ffprobe waits until the first frame is out, and its
// facts still arrive. The file after it is probed at once.
void BackendMediaTest::preparedPlayerProbesAfterTheFirstFrame()
{
    QFETCH(bool, video);
    FakePath fake;
    FakeProgram probe(fake, QStringLiteral("ffprobe"));
    probe.then(namingProbe);
    const QString first = video ? freshCopy(testVideo(4.0, QStringLiteral("64x48"), 25), m_env->dir.path())
                                : song(QStringLiteral("held.mp3"), {});
    QVERIFY(!first.isEmpty());
    const QString second = freshCopy(testVideo(2.0, QStringLiteral("64x48"), 25), m_env->dir.path());
    Backend &b = m_env->make();
    QVideoSink output;
    // Atomic because the direct connection runs the lambda in whichever thread delivers the frame,
    // while the test reads the value from its own.
    std::atomic<qint64> firstFrameMs{0};
    QObject::connect(
        &output, &QVideoSink::videoFrameChanged, &output,
        [&firstFrameMs] {
            // The exchange succeeds only while the stored time is still 0, so later frames leave
            // the first one's time alone. A failed exchange overwrites the expected value, hence a
            // new variable on each call.
            qint64 none = 0;
            firstFrameMs.compare_exchange_strong(none, QDateTime::currentMSecsSinceEpoch());
        },
        Qt::DirectConnection);
    b.setVideoSink(&output);
    b.preparePlayer();
    b.open({first, second});
    QTRY_COMPARE_WITH_TIMEOUT(b.title(), QFileInfo(first).fileName() + QStringLiteral(" probed"), playerWaitMs);
    QCOMPARE(probe.runs().size(), 1);
    // A song puts out no frame to compare with, so for it only the arrival of the probe's title
    // and the single run are checked.
    if (video) {
        // With no frame seen the time would be 0, and the comparison below would hold for any
        // start of the probe.
        QVERIFY(firstFrameMs.load() > 0);
        QVERIFY2(probe.runs().first().startedMs >= firstFrameMs.load(),
                 qPrintable(QStringLiteral("probed %1 ms before the first frame")
                                .arg(firstFrameMs.load() - probe.runs().first().startedMs)));
    }

    QVERIFY(b.next());
    QTRY_COMPARE_WITH_TIMEOUT(b.title(), QFileInfo(second).fileName() + QStringLiteral(" probed"), playerWaitMs);
    QCOMPARE(probe.runs().size(), 2);
    // The sink is a local of this test and goes away before cleanup() drops the PlayerBackend, so
    // it is taken off first.
    b.setVideoSink(nullptr);
}

void BackendMediaTest::offeredProbe_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("taken");
    QTest::newRow("the same file, unchanged") << QString() << true;
    QTest::newRow("the file written since") << QStringLiteral("written") << false;
    QTest::newRow("another file") << QStringLiteral("another") << false;
    QTest::newRow("an answer with an error") << QStringLiteral("error") << false;
}

// The start-up probe's answer stands in for the first medium's own ffprobe
// only for the very version of the very file it read; the answer is used
// once, and the same file opened again is probed afresh.
void BackendMediaTest::offeredProbe()
{
    QFETCH(QString, change);
    QFETCH(bool, taken);
    FakePath fake;
    FakeProgram probe(fake, QStringLiteral("ffprobe"));
    probe.then(namingProbe);
    const QString clip = freshCopy(testVideo(2.0, QStringLiteral("64x48"), 25), m_env->dir.path());
    QVERIFY(!clip.isEmpty());
    const QString path = QFileInfo(clip).absoluteFilePath();
    MediaInfo offered;
    offered.path = change == QLatin1String("another") ? path + QStringLiteral(".other") : path;
    offered.format = QStringLiteral("Offered");
    offered.title = QStringLiteral("offered title");
    offered.duration = 2.0;
    if (change == QLatin1String("error"))
        offered.error = QStringLiteral("ffprobe timed out");
    // Taken before the file is changed below, so in the "written" row the key describes the older
    // version.
    const QString key = fileKey(path);
    QVERIFY(!key.isEmpty());
    if (change == QLatin1String("written")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        // Sixteen more bytes change the file's size as well as its time of writing.
        QVERIFY(file.write(QByteArray(16, '\0')) == 16);
    }
    Backend &b = m_env->make();
    b.offerProbe(offered, key);
    b.open({path});
    const QString ownTitle = QFileInfo(path).fileName() + QStringLiteral(" probed");
    QTRY_COMPARE_WITH_TIMEOUT(b.title(), taken ? offered.title : ownTitle, playerWaitMs);
    // An answer that was taken saves the run altogether; a refused one costs the usual single run.
    QCOMPARE(probe.runs().size(), taken ? 0 : 1);

    // Opening the same path again adds exactly one run in every row, from 0 to 1 or from 1 to 2,
    // and the title then comes from the script even where the offered one was shown before.
    b.open({path});
    QTRY_COMPARE_WITH_TIMEOUT(probe.runs().size(), taken ? 1 : 2, playerWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(b.title(), ownTitle, playerWaitMs);
}

PELMORA_GUI_TEST_MAIN(BackendMediaTest)
#include "tst_backendmedia.moc"
