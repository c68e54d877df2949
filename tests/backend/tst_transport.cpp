#include "backend.h"
#include "backendinternals.h"
#include "files.h"
#include "guitestmain.h"
#include "playerbackend.h"
#include "store.h"

#include <QMediaPlayer>
#include <QSignalSpy>
#include <QVideoFrameFormat>
#include <QtTest>

#include <memory>

using I = BackendInternals;

namespace {

// A frame as a decoder would hand it over, without any decoding.
QVideoFrame makeFrame(QSize size, qint64 startUs = -1, qint64 endUs = -1,
                      QVideoFrame::RotationAngle angle = QVideoFrame::Rotation0)
{
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRA8888));
    frame.setStartTime(startUs);
    frame.setEndTime(endUs);
    frame.setRotationAngle(angle);
    return frame;
}

} // namespace

// Transport, chapters, rate and the frame path, on a real player without a
// medium: the state a medium would bring is set directly and frames are fed
// through the player's own sink, so no row depends on decoding.
class TransportTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nothingWithoutAPlayer();
    void seekClamps_data();
    void seekClamps();
    void relativeAndFractionSeeks_data();
    void relativeAndFractionSeeks();
    void startOverForgetsTheResume();
    void endIsLeftBySeekingBackOrPlaying();
    void stopKeepsItsStoredPosition();
    void resumeWaitsForSeekingAndKeepsTheStoredPosition();

    void chapterJumps_data();
    void chapterJumps();
    void chapterAtBoundaries_data();
    void chapterAtBoundaries();
    void chapterChangedOnlyOnAChange();

    void rateSteps_data();
    void rateSteps();
    void loopingReachesThePlayer();

    void stepFrame_data();
    void stepFrame();

    void videoSizeFromFrames_data();
    void videoSizeFromFrames();
    void staleSizeChangeIsDropped();
    void lateFrameOfTheOldMediumIsNotKept();
    void newOutputShowsTheLastFrameAtOnce();
    void playerErrorKinds_data();
    void playerErrorKinds();

private:
    // A Backend with a player, a local medium and a 60 s duration.
    void makeReady(qint64 durationMs = 60000);

    std::unique_ptr<PlayerBackend> m_env;
    Backend *m_backend = nullptr;
};

void TransportTest::init()
{
    m_env = std::make_unique<PlayerBackend>();
    m_backend = &m_env->make();
}

void TransportTest::cleanup()
{
    m_env.reset();
    m_backend = nullptr;
}

void TransportTest::makeReady(qint64 durationMs)
{
    Backend &b = *m_backend;
    I::ensurePlayer(b);
    I::resetMedia(b);
    // The player's new source opens the way for the new medium's frames.
    I::frames(b).openGate(true);
    I::source(b) = QUrl::fromLocalFile(writeIn(m_env->dir, QStringLiteral("clip.mkv"), "x"));
    I::duration(b) = durationMs;
    I::seekable(b) = true;
    I::hasVideo(b) = true;
    I::loaded(b) = true;
    I::probed(b) = true;
}

void TransportTest::nothingWithoutAPlayer()
{
    Backend &b = *m_backend;
    QSignalSpy positions(&b, &Backend::positionChanged);
    QSignalSpy seeks(&b, &Backend::seeked);
    QSignalSpy playing(&b, &Backend::playingChanged);
    I::seekable(b) = true;
    b.play();
    b.togglePlay();
    b.pause();
    b.stop();
    b.seek(1000);
    b.stepFrame(1);
    b.jumpChapter(1);
    QCOMPARE(positions.size(), 0);
    QCOMPARE(seeks.size(), 0);
    QCOMPARE(playing.size(), 0);
    QVERIFY(!b.stopped());
    QVERIFY(!b.playing());
}

void TransportTest::seekClamps_data()
{
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<bool>("seekable");
    QTest::addColumn<qint64>("target");
    QTest::addColumn<qint64>("expected");  // -1: no seek at all
    QTest::newRow("before the start") << qint64(60000) << true << qint64(-500) << qint64(0);
    QTest::newRow("past the end") << qint64(60000) << true << qint64(90000) << qint64(60000);
    QTest::newRow("inside") << qint64(60000) << true << qint64(12345) << qint64(12345);
    QTest::newRow("exactly the end") << qint64(60000) << true << qint64(60000) << qint64(60000);
    QTest::newRow("no duration, far") << qint64(0) << true << qint64(90000) << qint64(90000);
    QTest::newRow("no duration, negative") << qint64(0) << true << qint64(-500) << qint64(0);
    QTest::newRow("not seekable") << qint64(60000) << false << qint64(1000) << qint64(-1);
}

void TransportTest::seekClamps()
{
    QFETCH(qint64, duration);
    QFETCH(bool, seekable);
    QFETCH(qint64, target);
    QFETCH(qint64, expected);
    makeReady(duration);
    Backend &b = *m_backend;
    I::seekable(b) = seekable;
    I::position(b) = 777;
    QSignalSpy seeks(&b, &Backend::seeked);
    QSignalSpy positions(&b, &Backend::positionChanged);
    b.seek(target);
    if (expected < 0) {
        QCOMPARE(seeks.size(), 0);
        QCOMPARE(positions.size(), 0);
        QCOMPARE(b.position(), qint64(777));
        return;
    }
    // The position follows at once, before the player confirms.
    QCOMPARE(seeks.size(), 1);
    QCOMPARE(seeks.first().first().toLongLong(), expected);
    QCOMPARE(positions.size(), 1);
    QCOMPARE(b.position(), expected);
}

void TransportTest::relativeAndFractionSeeks_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<double>("argument");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<qint64>("expected");  // -1: no seek
    QTest::newRow("seekBy forward") << "seekBy" << 5000.0 << qint64(60000) << qint64(15000);
    QTest::newRow("seekBy back past the start") << "seekBy" << -20000.0 << qint64(60000) << qint64(0);
    QTest::newRow("fraction half") << "seekFraction" << 0.5 << qint64(60000) << qint64(30000);
    QTest::newRow("fraction truncated") << "seekFraction" << 0.33333 << qint64(1000) << qint64(333);
    QTest::newRow("fraction above one") << "seekFraction" << 1.5 << qint64(60000) << qint64(60000);
    QTest::newRow("fraction below zero") << "seekFraction" << -1.0 << qint64(60000) << qint64(0);
    QTest::newRow("fraction without duration") << "seekFraction" << 0.5 << qint64(0) << qint64(-1);
    QTest::newRow("fraction not a number") << "seekFraction" << qQNaN() << qint64(60000) << qint64(-1);
}

void TransportTest::relativeAndFractionSeeks()
{
    QFETCH(QString, call);
    QFETCH(double, argument);
    QFETCH(qint64, duration);
    QFETCH(qint64, expected);
    makeReady(duration);
    Backend &b = *m_backend;
    I::position(b) = 10000;
    QSignalSpy seeks(&b, &Backend::seeked);
    if (call == QLatin1String("seekBy"))
        b.seekBy(qint64(argument));
    else
        b.seekFraction(argument);
    if (expected < 0) {
        QCOMPARE(seeks.size(), 0);
        return;
    }
    QCOMPARE(seeks.size(), 1);
    QCOMPARE(b.position(), expected);
}

void TransportTest::startOverForgetsTheResume()
{
    makeReady(600000);
    Backend &b = *m_backend;
    rememberPosition(I::statePath(b), b.source().toLocalFile(), 33000, 600000);
    I::resume(b).mediumLoaded(b.source().toLocalFile());
    QCOMPARE(I::resume(b).ready(true), qint64(30000));
    I::position(b) = 30000;
    QCOMPARE(I::resume(b).resumedFrom(), qint64(33000));
    QSignalSpy seeks(&b, &Backend::seeked);
    b.startOver();
    QCOMPARE(seeks.size(), 1);
    QCOMPARE(b.position(), qint64(0));
    QCOMPARE(I::resume(b).resumedFrom(), qint64(-1));
}

void TransportTest::endIsLeftBySeekingBackOrPlaying()
{
    makeReady();
    Backend &b = *m_backend;
    I::ended(b) = true;
    I::position(b) = 60000;
    QSignalSpy status(&b, &Backend::statusChanged);

    b.seek(70000);  // still the end
    QVERIFY(b.ended());
    QCOMPARE(status.size(), 0);

    b.seekBy(-10000);
    QVERIFY(!b.ended());
    QCOMPARE(status.size(), 1);
    QCOMPARE(b.position(), qint64(50000));

    I::ended(b) = true;
    I::stopped(b) = true;
    b.play();
    QVERIFY(!b.ended());
    QVERIFY(!b.stopped());
    QCOMPARE(status.size(), 2);
}

void TransportTest::stopKeepsItsStoredPosition()
{
    makeReady(600000);
    Backend &b = *m_backend;
    const QString path = b.source().toLocalFile();
    I::position(b) = 120000;
    QSignalSpy playing(&b, &Backend::playingChanged);
    b.stop();
    QVERIFY(b.stopped());
    QCOMPARE(b.position(), qint64(0));
    QCOMPARE(playing.size(), 1);
    // Moving on or quitting saves again; the stopped medium is not forgotten.
    I::savePosition(b);
    b.close();
    QCOMPARE(loadPosition(I::statePath(b), path), qint64(120000));
}

void TransportTest::resumeWaitsForSeekingAndKeepsTheStoredPosition()
{
    makeReady(600000);
    Backend &b = *m_backend;
    const QString path = b.source().toLocalFile();
    rememberPosition(I::statePath(b), path, 65000, 600000);
    // Ready, but not yet able to seek.
    I::seekable(b) = false;
    I::resume(b).mediumLoaded(path);
    QCOMPARE(I::resume(b).ready(false), qint64(-1));
    QSignalSpy seeks(&b, &Backend::seeked);
    I::savePosition(b);  // say the user moved on at once
    b.close();
    QCOMPARE(loadPosition(I::statePath(b), path), qint64(65000));

    I::loaded(b) = true;
    emit I::player(b)->seekableChanged(true);
    QCOMPARE(seeks.size(), 1);
    QCOMPARE(seeks.first().first().toLongLong(), qint64(62000));
    QCOMPARE(I::resume(b).resumedFrom(), qint64(65000));
    QCOMPARE(b.position(), qint64(62000));
    emit I::player(b)->seekableChanged(true);
    QCOMPARE(seeks.size(), 1);  // once only
    I::savePosition(b);
    b.close();
    QCOMPARE(loadPosition(I::statePath(b), path), qint64(62000));
}

void TransportTest::chapterJumps_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<int>("direction");
    QTest::addColumn<qint64>("expected");  // -1: no seek
    QTest::newRow("forward from 10 s") << qint64(10000) << 1 << qint64(20000);
    QTest::newRow("forward passes a start just ahead") << qint64(9950) << 1 << qint64(20000);
    QTest::newRow("forward from 9.9 s") << qint64(9900) << 1 << qint64(20000);
    QTest::newRow("forward from 9.8 s") << qint64(9800) << 1 << qint64(10400);
    QTest::newRow("forward after the last") << qint64(25000) << 1 << qint64(-1);
    QTest::newRow("back from 12 s") << qint64(12000) << 0 << qint64(0);
    QTest::newRow("back from 14 s") << qint64(14000) << -1 << qint64(10400);
    QTest::newRow("back from 1 s") << qint64(1000) << -1 << qint64(0);
}

void TransportTest::chapterJumps()
{
    QFETCH(qint64, position);
    QFETCH(int, direction);
    QFETCH(qint64, expected);
    makeReady();
    Backend &b = *m_backend;
    I::chapterList(b) = {{0, "A"}, {10400, "B"}, {20000, "C"}};
    I::position(b) = position;
    QSignalSpy seeks(&b, &Backend::seeked);
    b.jumpChapter(direction);
    if (expected < 0) {
        QCOMPARE(seeks.size(), 0);
        return;
    }
    QCOMPARE(seeks.size(), 1);
    QCOMPARE(seeks.first().first().toLongLong(), expected);
}

void TransportTest::chapterAtBoundaries_data()
{
    QTest::addColumn<QList<Chapter>>("chapters");
    QTest::addColumn<qint64>("at");
    QTest::addColumn<QString>("title");
    const QList<Chapter> two{{0, "First"}, {10000, "Second"}};
    QTest::newRow("just before the second") << two << qint64(9999) << "First";
    QTest::newRow("the second's start") << two << qint64(10000) << "Second";
    QTest::newRow("before the first") << QList<Chapter>{{5000, "Late"}} << qint64(1000) << "";
    QTest::newRow("none") << QList<Chapter>{} << qint64(1000) << "";
}

void TransportTest::chapterAtBoundaries()
{
    QFETCH(QList<Chapter>, chapters);
    QFETCH(qint64, at);
    QFETCH(QString, title);
    I::chapterList(*m_backend) = chapters;
    QCOMPARE(m_backend->chapterAt(at), title);
}

void TransportTest::chapterChangedOnlyOnAChange()
{
    makeReady();
    Backend &b = *m_backend;
    I::chapterList(b) = {{0, "A"}, {10000, "B"}};
    QSignalSpy changes(&b, &Backend::chapterChanged);
    b.seek(1000);
    QCOMPARE(b.chapterTitle(), QStringLiteral("A"));
    b.seek(2000);
    QCOMPARE(changes.size(), 1);
    b.seek(15000);
    QCOMPARE(b.chapterTitle(), QStringLiteral("B"));
    QCOMPARE(changes.size(), 2);
}

void TransportTest::rateSteps_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("delta");
    QTest::addColumn<double>("expected");
    QTest::newRow("below a quarter step") << 1.0 << 0.1 << 1.0;
    QTest::newRow("a quarter up") << 1.0 << 0.25 << 1.25;
    QTest::newRow("half a step rounds away from zero") << 1.0 << 0.125 << 1.25;
    QTest::newRow("at the top") << 4.0 << 0.25 << 4.0;
    QTest::newRow("down to the bottom") << 1.0 << -1.0 << 0.25;
    QTest::newRow("far up") << 1.0 << 10.0 << 4.0;
    QTest::newRow("not a number changes nothing") << 1.5 << qQNaN() << 1.5;
}

void TransportTest::rateSteps()
{
    QFETCH(double, start);
    QFETCH(double, delta);
    QFETCH(double, expected);
    Backend &b = *m_backend;
    I::ensurePlayer(b);
    I::rate(b) = start;
    QSignalSpy changes(&b, &Backend::rateChanged);
    b.changeRate(delta);
    QCOMPARE(b.rate(), expected);
    QCOMPARE(I::player(b)->playbackRate(), qIsNaN(delta) ? 1.0 : expected);
    QCOMPARE(changes.size(), qIsNaN(delta) ? 0 : 1);
    b.resetRate();
    QCOMPARE(b.rate(), 1.0);
    QCOMPARE(I::player(b)->playbackRate(), 1.0);
}

void TransportTest::loopingReachesThePlayer()
{
    Backend &b = *m_backend;
    QSignalSpy changes(&b, &Backend::loopingChanged);
    b.toggleLoop();  // before any player: remembered for the next load
    QVERIFY(b.looping());
    I::ensurePlayer(b);
    b.toggleLoop();
    QVERIFY(!b.looping());
    QCOMPARE(I::player(b)->loops(), int(QMediaPlayer::Once));
    b.toggleLoop();
    QCOMPARE(I::player(b)->loops(), int(QMediaPlayer::Infinite));
    QCOMPARE(changes.size(), 3);
}

void TransportTest::stepFrame_data()
{
    QTest::addColumn<qint64>("startUs");  // -1: no usable frame
    QTest::addColumn<qint64>("endUs");
    QTest::addColumn<double>("frameRate");
    QTest::addColumn<int>("direction");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("back from the first frame") << qint64(0) << qint64(40000) << 0.0 << -1 << qint64(0);
    QTest::newRow("back from 1 s") << qint64(1000000) << qint64(1040000) << 0.0 << -1 << qint64(999);
    QTest::newRow("direction 0 is back") << qint64(1000000) << qint64(1040000) << 0.0 << 0 << qint64(999);
    QTest::newRow("forward from 1 s") << qint64(1000000) << qint64(1040000) << 0.0 << 1 << qint64(1041);
    QTest::newRow("micro seconds truncate") << qint64(1000999) << qint64(1041999) << 0.0 << 1 << qint64(1042);
    // With a known rate the step aims at the middle of the neighbouring
    // frame, counted from the rate.
    QTest::newRow("25 fps by time") << qint64(-1) << qint64(-1) << 25.0 << 1 << qint64(5060);
    QTest::newRow("30 fps by time") << qint64(-1) << qint64(-1) << 30.0 << 1 << qint64(5050);
    QTest::newRow("23.976 fps by time") << qint64(-1) << qint64(-1) << 23.976 << 1 << qint64(5026);
    QTest::newRow("25 fps back from a frame's start") << qint64(1000000) << qint64(1040000) << 25.0 << -1
                                                     << qint64(980);
    // After a seek the frame carries the seek target, inside the frame.
    QTest::newRow("25 fps back from a seek target") << qint64(1030000) << qint64(1070000) << 25.0 << -1
                                                    << qint64(980);
    QTest::newRow("25 fps forward from a seek target") << qint64(1030000) << qint64(1070000) << 25.0 << 1
                                                       << qint64(1060);
    QTest::newRow("25 fps back from the first frame") << qint64(0) << qint64(40000) << 25.0 << -1 << qint64(20);
    QTest::newRow("unknown rate") << qint64(-1) << qint64(-1) << 0.0 << 1 << qint64(5040);
    QTest::newRow("unknown rate, back") << qint64(-1) << qint64(-1) << 0.0 << -1 << qint64(4960);
    QTest::newRow("frame without an end") << qint64(2000000) << qint64(2000000) << 25.0 << -1 << qint64(1980);
}

void TransportTest::stepFrame()
{
    QFETCH(qint64, startUs);
    QFETCH(qint64, endUs);
    QFETCH(double, frameRate);
    QFETCH(int, direction);
    QFETCH(qint64, expected);
    makeReady();
    Backend &b = *m_backend;
    I::position(b) = 5000;
    MediaInfo info;
    MediaStream video;
    video.type = QStringLiteral("video");
    video.frameRate = frameRate;
    info.streams = {video};
    I::mediaInfo(b) = info;
    if (startUs >= 0)
        I::videoSink(b)->setVideoFrame(makeFrame(QSize(64, 48), startUs, endUs));
    QSignalSpy seeks(&b, &Backend::seeked);
    b.stepFrame(direction);
    QCOMPARE(seeks.size(), 1);
    QCOMPARE(seeks.first().first().toLongLong(), expected);
}

void TransportTest::videoSizeFromFrames_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<bool>("metadataTurned");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("upright") << 0 << false << QSize(640, 480);
    QTest::newRow("frame turned 90") << 90 << false << QSize(480, 640);
    QTest::newRow("frame turned 270") << 270 << false << QSize(480, 640);
    QTest::newRow("frame turned 180") << 180 << false << QSize(640, 480);
    QTest::newRow("only the metadata turned") << 0 << true << QSize(480, 640);
    QTest::newRow("both turned, once only") << 90 << true << QSize(480, 640);
}

void TransportTest::videoSizeFromFrames()
{
    QFETCH(int, angle);
    QFETCH(bool, metadataTurned);
    QFETCH(QSize, expected);
    makeReady();
    Backend &b = *m_backend;
    I::videoRotated(b) = metadataTurned;
    QSignalSpy sizes(&b, &Backend::videoSizeChanged);
    const auto rotation = QVideoFrame::RotationAngle(angle);
    I::videoSink(b)->setVideoFrame(makeFrame(QSize(640, 480), 0, 40000, rotation));
    QVERIFY(sizes.wait());
    QCOMPARE(b.videoSize(), expected);
    // Frames of the same size post nothing more.
    for (int i = 1; i < 5; ++i)
        I::videoSink(b)->setVideoFrame(makeFrame(QSize(640, 480), i * 40000, i * 40000 + 40000, rotation));
    QCoreApplication::processEvents();
    QCOMPARE(sizes.size(), 1);
}

void TransportTest::staleSizeChangeIsDropped()
{
    makeReady();
    Backend &b = *m_backend;
    I::videoSink(b)->setVideoFrame(makeFrame(QSize(640, 480)));  // its size change is posted...
    makeReady();                                                   // ...but a new medium came first
    QSignalSpy sizes(&b, &Backend::videoSizeChanged);
    QCoreApplication::processEvents();
    QCOMPARE(sizes.size(), 0);
    QCOMPARE(b.videoSize(), QSize(-1, -1));
}

void TransportTest::lateFrameOfTheOldMediumIsNotKept()
{
    makeReady();
    Backend &b = *m_backend;
    QVideoSink output;
    b.setVideoSink(&output);
    const QVideoFrame old = makeFrame(QSize(64, 48), 0, 40000);
    I::videoSink(b)->setVideoFrame(old);
    QCOMPARE(output.videoFrame(), old);

    // A new medium; the player does not have its source yet and still
    // decodes the old one.
    I::resetMedia(b);
    I::videoSink(b)->setVideoFrame(makeFrame(QSize(64, 48), 40000, 80000));
    QVERIFY(!I::lastFrameCopy(b).isValid());
    QCOMPARE(output.videoFrame(), old);  // not forwarded either

    const QString next = writeIn(m_env->dir, QStringLiteral("next.mkv"), "x");
    I::source(b) = QUrl::fromLocalFile(next);
    I::player(b)->setSource(QUrl::fromLocalFile(next));
    const QVideoFrame fresh = makeFrame(QSize(32, 24), 0, 40000);
    I::videoSink(b)->setVideoFrame(fresh);
    QCOMPARE(I::lastFrameCopy(b), fresh);
    QCOMPARE(output.videoFrame(), fresh);
    b.setVideoSink(nullptr);
}

void TransportTest::newOutputShowsTheLastFrameAtOnce()
{
    makeReady();
    Backend &b = *m_backend;
    const QVideoFrame paused = makeFrame(QSize(64, 48), 0, 40000);
    I::videoSink(b)->setVideoFrame(paused);

    QVideoSink first;
    b.setVideoSink(&first);
    QCOMPARE(first.videoFrame(), paused);

    b.setVideoSink(nullptr);
    I::videoSink(b)->setVideoFrame(makeFrame(QSize(64, 48), 40000, 80000));
    QCOMPARE(first.videoFrame(), paused);  // no longer forwarded

    {
        QVideoSink gone;
        b.setVideoSink(&gone);
    }
    // An output that went away without a word is not written to (the
    // sanitizer builds see a write to it).
    I::videoSink(b)->setVideoFrame(makeFrame(QSize(64, 48), 80000, 120000));
}

void TransportTest::playerErrorKinds_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("kind");
    QTest::newRow("none") << int(QMediaPlayer::NoError) << 0;
    QTest::newRow("format") << int(QMediaPlayer::FormatError) << 4;
    QTest::newRow("access denied") << int(QMediaPlayer::AccessDeniedError) << 5;
    QTest::newRow("resource") << int(QMediaPlayer::ResourceError) << 3;
    QTest::newRow("network") << int(QMediaPlayer::NetworkError) << 3;
}

void TransportTest::playerErrorKinds()
{
    QFETCH(int, error);
    QFETCH(int, kind);
    QCOMPARE(I::playerErrorKind(error), kind);
}

PELMORA_GUI_TEST_MAIN(TransportTest)
#include "tst_transport.moc"
