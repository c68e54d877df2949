#include "backend.h"
#include "fakepath.h"
#include "files.h"
#include "frameoutput.h"
#include "fixtures.h"
#include "guitestmain.h"
#include "playerbackend.h"
#include "store.h"

#include <QMediaPlayer>
#include <QSignalSpy>
#include <QVideoSink>
#include <QtTest>

#include <memory>

namespace {

// The window's end of the frame path: what the Backend hands on, taken on
// the GUI thread as the video output would.
class Screen : public QObject
{
public:
    explicit Screen(Backend &backend) : m_backend(backend)
    {
        connect(&m_sink, &QVideoSink::videoFrameChanged, this,
                [this](const QVideoFrame &frame) {
                    last = frame;
                    sizes << frame.size();
                },
                Qt::QueuedConnection);
        m_backend.setVideoSink(&m_sink);
    }
    ~Screen() override { m_backend.setVideoSink(nullptr); }

    QVideoFrame last;
    QList<QSize> sizes;

private:
    Backend &m_backend;
    QVideoSink m_sink;
};

// GStreamer opens a file in a second or two here, much longer under the
// sanitizers.
// 301 s, the shortest length whose positions are remembered, at one frame a
// second so that it is small and quick to make.
QString longClip()
{
    return fixture(QStringLiteral("long-301s.mp4"),
                   {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=1:duration=301", "-g", "1",
                    "-pix_fmt", "yuv420p"});
}

} // namespace

// The real player on GStreamer with generated clips: what only a decoding
// player shows (the resume jump, the end, looping, errors, previews).
class PlaybackTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void resumes_data();
    void resumes();
    void endOfMediaAndBack();
    void loopingLoops();
    void positionsComeWithFrames();
    void unplayableFileReportsAnError();
    void previewsAfterTheDelay_data();
    void previewsAfterTheDelay();
    void pausedFolderItemPreviewsOnlyOncePlayed();
    void lateFramesNeverBecomeTheNextItemsFrame();
    void turnedVideoIsShownTurnedOnce();
    void frameStepsMoveOneFrameEach();

private:
    void waitReady(Backend &b);

    std::unique_ptr<PlayerBackend> m_env;
};

void PlaybackTest::initTestCase()
{
    QVERIFY(!longClip().isEmpty());
}

void PlaybackTest::init()
{
    m_env = std::make_unique<PlayerBackend>();
}

void PlaybackTest::cleanup()
{
    m_env.reset();
}

void PlaybackTest::waitReady(Backend &b)
{
    QTRY_VERIFY_WITH_TIMEOUT(b.seekable() && b.duration() > 0 && !b.loading(), playerWaitMs);
}

void PlaybackTest::resumes_data()
{
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<qint64>("seekedTo");
    QTest::newRow("65 s plays from 62 s") << qint64(65000) << qint64(62000);
    QTest::newRow("2 s plays from the start") << qint64(2000) << qint64(0);
}

void PlaybackTest::resumes()
{
    QFETCH(qint64, stored);
    QFETCH(qint64, seekedTo);
    const QString clip = freshCopy(longClip(), m_env->dir.path());
    rememberPosition(m_env->statePath(), clip, stored, 301000);
    Backend &b = m_env->make();
    QSignalSpy seeks(&b, &Backend::seeked);
    b.open({clip});
    QTRY_COMPARE_WITH_TIMEOUT(seeks.size(), 1, playerWaitMs);
    QCOMPARE(seeks.first().first().toLongLong(), seekedTo);
    // The player itself plays from there.
    auto *player = b.findChild<QMediaPlayer *>();
    QVERIFY(player);
    QTRY_VERIFY_WITH_TIMEOUT(player->position() > seekedTo && b.position() > seekedTo, playerWaitMs);
    QVERIFY(b.position() < seekedTo + 20000);
    QCOMPARE(seeks.size(), 1);
}

void PlaybackTest::endOfMediaAndBack()
{
    const QString clip = freshCopy(longClip(), m_env->dir.path());
    rememberPosition(m_env->statePath(), clip, 100000, 301000);
    Backend &b = m_env->make();
    Screen screen(b);
    b.open({clip});
    waitReady(b);
    QSignalSpy status(&b, &Backend::statusChanged);
    b.seek(299000);
    QTRY_VERIFY_WITH_TIMEOUT(b.ended(), playerWaitMs);
    QCOMPARE(b.position(), b.duration());
    QVERIFY(b.duration() >= 300000);
    // An ended medium is stored at its end, which the store forgets.
    QTRY_COMPARE_WITH_TIMEOUT(loadPosition(m_env->statePath(), clip), qint64(-1), playerWaitMs);

    b.seekBy(-10000);
    QVERIFY(!b.ended());
    QCOMPARE(b.position(), b.duration() - 10000);

    b.seek(299000);
    b.play();
    QTRY_VERIFY_WITH_TIMEOUT(b.ended(), playerWaitMs);
    b.play();
    QVERIFY(!b.ended());
    QTRY_VERIFY_WITH_TIMEOUT(b.playing(), playerWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(b.position() > 0 && b.position() < 60000, playerWaitMs);

    // Back to the start after the end: the picture of the start shows,
    // not the last one, before playback starts again.
    b.seek(299000);
    QTRY_VERIFY_WITH_TIMEOUT(b.ended(), playerWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(screen.last.startTime() > 290000000, playerWaitMs);
    b.startOver();
    QTRY_VERIFY_WITH_TIMEOUT(screen.last.isValid() && screen.last.startTime() < 5000000, playerWaitMs);
    QVERIFY(!b.playing());
}

void PlaybackTest::loopingLoops()
{
    const QString clip = testVideo(1.0, QStringLiteral("64x48"), 25);
    Backend &b = m_env->make();
    b.toggleLoop();
    b.open({clip});
    waitReady(b);
    qint64 highest = 0;
    bool wrapped = false;
    connect(&b, &Backend::positionChanged, &b, [&] {
        if (b.position() + 300 < highest)
            wrapped = true;
        highest = std::max(highest, b.position());
    });
    QTRY_VERIFY_WITH_TIMEOUT(wrapped, playerWaitMs);
    QVERIFY(!b.ended());
    QVERIFY(b.playing());
}

void PlaybackTest::positionsComeWithFrames()
{
    // Five frames a second against the player's ten position reports: told
    // at once, the window would draw twice as many frames as the video has.
    const QString clip = testVideo(3.0, QStringLiteral("64x48"), 5);
    Backend &b = m_env->make();
    FrameOutput output(b);
    b.open({clip});
    QTRY_VERIFY_WITH_TIMEOUT(b.playing() && output.count() > 0, playerWaitMs);
    QSignalSpy positions(&b, &Backend::positionChanged);
    const qsizetype framesBefore = output.count();
    QTRY_VERIFY_WITH_TIMEOUT(b.ended(), playerWaitMs);
    const qsizetype frames = output.count() - framesBefore;
    QVERIFY2(positions.size() >= 2, "the clock runs");
    // The end tells its position itself.
    QVERIFY2(positions.size() <= frames + frames / 2 + 2,
             qPrintable(QStringLiteral("%1 positions, %2 frames").arg(positions.size()).arg(frames)));
    QCOMPARE(b.position(), b.duration());
}

void PlaybackTest::unplayableFileReportsAnError()
{
    const QString garbage = writeIn(m_env->dir, QStringLiteral("x.mkv"), QByteArray(4096, 'g'));
    Backend &b = m_env->make();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^pelmora: .+")));
    QSignalSpy errors(&b, &Backend::errorChanged);
    b.open({garbage});
    QTRY_VERIFY_WITH_TIMEOUT(!b.error().isEmpty(), playerWaitMs);
    const QStringList texts{QStringLiteral("This file could not be played."),
                            QStringLiteral("Its format or codec isn't one ffmpeg can play.")};
    QVERIFY2(texts.contains(b.error()), qPrintable(b.error()));
    // The player may stay in its playing state; the window must show Play.
    QVERIFY(!b.playing());
}

void PlaybackTest::previewsAfterTheDelay_data()
{
    QTest::addColumn<bool>("previews");
    QTest::addColumn<bool>("song");
    QTest::addColumn<bool>("expected");
    QTest::newRow("video") << true << false << true;
    QTest::newRow("previews off") << false << false << false;
    QTest::newRow("song") << true << true << false;
}

void PlaybackTest::previewsAfterTheDelay()
{
    QFETCH(bool, previews);
    QFETCH(bool, song);
    QFETCH(bool, expected);
    const QString clip =
        song ? fixture(QStringLiteral("song.ogg"), {"-f", "lavfi", "-i", "sine=duration=5"})
             : freshCopy(testVideo(6.0, QStringLiteral("160x120"), 25), m_env->dir.path());
    Backend &b = m_env->make(previews);
    QSignalSpy ready(&b, &Backend::previewsChanged);
    b.open({clip});
    waitReady(b);
    if (!expected) {
        // Long enough for the delay and a build of this size.
        QTest::qWait(1500);
        QCOMPARE(b.previewCount(), 0);
        QVERIFY(b.previewSource().isEmpty());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(b.previewCount() > 0, playerWaitMs);
    QVERIFY(b.previewSource().isLocalFile());
    QVERIFY(QFileInfo::exists(b.previewSource().toLocalFile()));
    QVERIFY(b.previewTileSize().width() > 0 && b.previewTileSize().height() > 0);
    QVERIFY(b.previewInterval() > 0);
}

void PlaybackTest::pausedFolderItemPreviewsOnlyOncePlayed()
{
    const QString folder = m_env->dir.filePath(QStringLiteral("folder"));
    QDir().mkpath(folder);
    QVERIFY(!freshCopy(testVideo(6.0, QStringLiteral("160x120"), 25), folder).isEmpty());
    Backend &b = m_env->make(true);
    b.open({folder});
    waitReady(b);
    QVERIFY(!b.playing());
    // Well past the delay: nothing is built for an item only glanced at.
    QTest::qWait(1500);
    QCOMPARE(b.previewCount(), 0);
    b.play();
    QTRY_VERIFY_WITH_TIMEOUT(b.previewCount() > 0, playerWaitMs);
}

void PlaybackTest::lateFramesNeverBecomeTheNextItemsFrame()
{
    const QString first = freshCopy(testVideo(6.0, QStringLiteral("160x120"), 25), m_env->dir.path());
    const QString second = freshCopy(testVideo(6.0, QStringLiteral("96x64"), 25), m_env->dir.path());
    Backend &b = m_env->make();
    Screen screen(b);
    b.open({first, second});
    QTRY_VERIFY_WITH_TIMEOUT(b.videoSize() == QSize(160, 120) && screen.last.isValid(), playerWaitMs);
    QVERIFY(b.next());
    QTRY_VERIFY_WITH_TIMEOUT(b.videoSize() == QSize(96, 64), playerWaitMs);
    // Every frame handed on since is the new file's.
    QCoreApplication::processEvents();
    screen.sizes.clear();
    QTRY_VERIFY_WITH_TIMEOUT(screen.sizes.size() >= 10, playerWaitMs);
    for (const QSize &size : std::as_const(screen.sizes))
        QCOMPARE(size, QSize(96, 64));
}

void PlaybackTest::turnedVideoIsShownTurnedOnce()
{
    const QString upright = testVideo(3.0, QStringLiteral("64x48"), 10);
    // The turn is only written when the stream is copied.
    const QString turned = fixture(QStringLiteral("turned.mp4"),
                                   {"-i", upright, "-c", "copy", "-metadata:s:v:0", "rotate=90"});
    QVERIFY(!turned.isEmpty());
    Backend &b = m_env->make();
    Screen screen(b);
    QList<QSize> sizes;
    connect(&b, &Backend::videoSizeChanged, &b, [&] { sizes << b.videoSize(); });
    b.open({turned});
    waitReady(b);
    // The size shows once the probe has said how the stream is turned.
    QTRY_VERIFY_WITH_TIMEOUT(screen.last.isValid() && b.position() > 500 && b.info().size() > 1,
                             playerWaitMs);
    QCoreApplication::processEvents();
    QCOMPARE(b.videoSize(), QSize(48, 64));
    QVERIFY2(!sizes.contains(QSize(64, 48)), qPrintable(QString::number(sizes.size())));
}

namespace {

// The frame number burnt into a frame of numberedClip: eight blocks of 16
// pixels across, white for a set bit, lowest bit first; -1 for no frame.
int frameNumber(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return -1;
    const QImage image = frame.toImage();
    if (image.width() < 128)
        return -1;
    int number = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (qGray(image.pixel(bit * 16 + 8, image.height() / 2)) > 128)
            number |= 1 << bit;
    }
    return number;
}

QString numberedClip()
{
    return fixture(QStringLiteral("numbered.mkv"),
                   {"-f", "lavfi", "-i", "color=c=black:s=128x16:r=25:d=10", "-vf",
                    "geq=lum='255*mod(floor(N/pow(2\\,floor(X/16)))\\,2)':cb=128:cr=128", "-c:v", "libx264",
                    "-pix_fmt", "yuv420p", "-qp", "0"});
}

} // namespace

// After a seek GStreamer stamps the frame with the seek target; a step back
// must still move one whole frame, each time, and so must a step forward.
void PlaybackTest::frameStepsMoveOneFrameEach()
{
    const QString clip = numberedClip();
    QVERIFY(!clip.isEmpty());
    Backend &b = m_env->make();
    Screen screen(b);
    b.open({clip});
    // The step counts frames from the rate the probe found.
    waitReady(b);
    QTRY_VERIFY_WITH_TIMEOUT(b.info().size() > 1, playerWaitMs);
    b.pause();
    QTRY_VERIFY(!b.playing());
    b.seek(4000);
    QTRY_COMPARE_WITH_TIMEOUT(frameNumber(screen.last), 100, playerWaitMs);
    for (int step = 1; step <= 5; ++step) {
        b.stepFrame(-1);
        QTRY_COMPARE_WITH_TIMEOUT(frameNumber(screen.last), 100 - step, playerWaitMs);
    }
    for (int step = 1; step <= 5; ++step) {
        b.stepFrame(1);
        QTRY_COMPARE_WITH_TIMEOUT(frameNumber(screen.last), 95 + step, playerWaitMs);
    }
    QVERIFY(!b.playing());
}

PELMORA_GUI_TEST_MAIN(PlaybackTest)
#include "tst_playback.moc"
