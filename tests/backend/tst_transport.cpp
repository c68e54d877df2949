/*
 * Checks a Backend's seeking, stopping, chapter jumps, rate, looping and frame-step arithmetic,
 * mostly against a real media player and clips generated for the purpose. initTestCase opens the
 * chapter clip once; the tests that depend on a position then seek that one Backend to a start of
 * their own before they set up their signal spies, so leftovers from an earlier row are not
 * counted. Tests that change the rate, the loop or a remembered position build a PlayerBackend of
 * their own, which keeps those changes out of the shared one. Frame-step targets come from a plain
 * function and need no player.
 */
#include "backend.h"
#include "files.h"
#include "fixtures.h"
#include "framestep.h"
#include "guitestmain.h"
#include "playerbackend.h"
#include "store.h"

#include <QFile>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// 60 s at five frames a second, with chapters A at 0, B at 10.4 s and C at
// 20 s, as the probe reads them.
QString chapterClip()
{
    const QString metadata = fixtureFolder() + QStringLiteral("/chapters.txt");
    QFile file(metadata);
    // An empty path is the failure result; initTestCase checks for it before it opens anything.
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // The time base of 1/1000 makes these numbers milliseconds, and each END equals the next
    // START, so no position falls between two chapters.
    file.write(";FFMETADATA1\n"
               "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=10400\ntitle=A\n"
               "[CHAPTER]\nTIMEBASE=1/1000\nSTART=10400\nEND=20000\ntitle=B\n"
               "[CHAPTER]\nTIMEBASE=1/1000\nSTART=20000\nEND=60000\ntitle=C\n");
    // Closed first so that the buffered text is on disk when ffmpeg reads it as its second input.
    file.close();
    // Input 0 is the generated picture and input 1 the text, hence the 1 in both map options. At
    // most five frames, one second, lie between key frames, so a seek has little to decode.
    return fixture(QStringLiteral("chapters-60s.mkv"),
                   {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=60", "-i", metadata,
                    "-map_metadata", "1", "-map_chapters", "1", "-g", "5", "-pix_fmt", "yuv420p"});
}

// 301 s, the shortest length whose positions are remembered.
QString longClip()
{
    // One frame a second gives 301 small frames, and -g 1 makes each a key frame, so a seek need
    // not decode from an earlier one.
    return fixture(QStringLiteral("long-301s.mp4"),
                   {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=1:duration=301", "-g", "1",
                    "-pix_fmt", "yuv420p"});
}

} // namespace

// Transport, chapters and rate through the Backend's own calls, on the real
// player with generated clips. The table rows share one opened, paused clip
// and set their position with a seek of their own.
class TransportTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void nothingWithoutAMedium();
    // Qt Test runs a _data slot first, then calls the slot of the same name once for each row it
    // added.
    void seekClamps_data();
    void seekClamps();
    void relativeAndFractionSeeks_data();
    void relativeAndFractionSeeks();
    void startOverLeavesTheResume();
    void stopStoresAndGoesBackToTheStart();

    void chapterJumps_data();
    void chapterJumps();
    void chapterAtBoundaries_data();
    void chapterAtBoundaries();
    void chapterChangedOnlyOnAChange();

    void rateSteps_data();
    void rateSteps();
    void loopingReachesThePlayer();

    void frameStepTargets_data();
    void frameStepTargets();

private:
    std::unique_ptr<PlayerBackend> m_sharedEnv;
    // Not owned here; usable only while m_sharedEnv is set.
    Backend *m_shared = nullptr;
    // The length the player reports, in milliseconds. Rows that expect the end use a negative
    // marker, because this need not be exactly 60000.
    qint64 m_duration = 0;
};

// Both clips are made up front, so a failure to generate one shows here, and Qt Test then skips
// the test functions.
void TransportTest::initTestCase()
{
    const QString clip = chapterClip();
    QVERIFY(!clip.isEmpty());
    QVERIFY(!longClip().isEmpty());
    m_sharedEnv = std::make_unique<PlayerBackend>();
    m_shared = &m_sharedEnv->make();
    m_shared->open({clip});
    // Opening finishes asynchronously, and these properties may settle at different moments, so
    // they are awaited together. The chapter tables need all three chapters.
    QTRY_VERIFY_WITH_TIMEOUT(m_shared->seekable() && m_shared->duration() > 0 && !m_shared->loading()
                                 && m_shared->chapters().size() == 3,
                             playerWaitMs);
    m_shared->pause();
    QTRY_VERIFY_WITH_TIMEOUT(!m_shared->playing(), playerWaitMs);
    m_duration = m_shared->duration();
    QVERIFY2(m_duration >= 59000 && m_duration <= 61000, qPrintable(QString::number(m_duration)));
}

// Ends the shared player now instead of when the test object is destroyed. m_shared is not cleared
// and must not be used after this.
void TransportTest::cleanupTestCase()
{
    m_sharedEnv.reset();
}

// With nothing opened, transport calls must neither move the position nor report a seek.
void TransportTest::nothingWithoutAMedium()
{
    // Two passes: first with no player created yet, then with a player that has no medium.
    for (const bool player : {false, true}) {
        PlayerBackend env;
        Backend &b = env.make();
        if (player)
            b.preparePlayer();
        QSignalSpy positions(&b, &Backend::positionChanged);
        QSignalSpy seeks(&b, &Backend::seeked);
        QSignalSpy playing(&b, &Backend::playingChanged);
        b.play();
        b.togglePlay();
        b.pause();
        b.seek(1000);
        b.seekBy(1000);
        b.seekFraction(0.5);
        b.stepFrame(1);
        b.jumpChapter(1);
        b.startOver();
        QCOMPARE(positions.size(), 0);
        QCOMPARE(seeks.size(), 0);
        QVERIFY(!b.playing());
        QVERIFY(!b.seekable());
        // stop() is checked only in the pass without a player. The playing spy has also seen
        // play(), togglePlay() and pause() by then, so its zero covers those too.
        if (!player) {
            b.stop();
            QCOMPARE(playing.size(), 0);
            QVERIFY(!b.stopped());
        }
    }
}

void TransportTest::seekClamps_data()
{
    QTest::addColumn<qint64>("target");
    QTest::addColumn<qint64>("expected");  // -1: the duration
    QTest::newRow("before the start") << qint64(-500) << qint64(0);
    QTest::newRow("past the end") << qint64(90000) << qint64(-1);
    QTest::newRow("inside") << qint64(12345) << qint64(12345);
    // The largest qint64 leaves no room for adding anything, so the clamp has to hold without
    // overflow.
    QTest::newRow("far past the end") << std::numeric_limits<qint64>::max() << qint64(-1);
}

void TransportTest::seekClamps()
{
    QFETCH(qint64, target);
    QFETCH(qint64, expected);
    if (expected < 0)
        expected = m_duration;
    Backend &b = *m_shared;
    // 30 s differs from every expected result, so the tested seek has to move the position and
    // give positionChanged something to report.
    b.seek(30000);
    QSignalSpy seeks(&b, &Backend::seeked);
    QSignalSpy positions(&b, &Backend::positionChanged);
    b.seek(target);
    // The position follows at once, before the player confirms.
    QCOMPARE(seeks.size(), 1);
    QCOMPARE(seeks.first().first().toLongLong(), expected);
    QVERIFY(!positions.isEmpty());
    QCOMPARE(b.position(), expected);
}

void TransportTest::relativeAndFractionSeeks_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<double>("argument");
    QTest::addColumn<qint64>("expected");  // -1: no seek; -2: the duration
    // All rows start at 10 s: 10000 + 5000 gives 15000, 10000 - 20000 is held at 0, and 10000 +
    // 90000 is held at the duration.
    QTest::newRow("seekBy forward") << "seekBy" << 5000.0 << qint64(15000);
    QTest::newRow("seekBy back past the start") << "seekBy" << -20000.0 << qint64(0);
    QTest::newRow("seekBy past the end") << "seekBy" << 90000.0 << qint64(-2);
    QTest::newRow("fraction zero") << "seekFraction" << 0.0 << qint64(0);
    QTest::newRow("fraction above one") << "seekFraction" << 1.5 << qint64(-2);
    QTest::newRow("fraction below zero") << "seekFraction" << -1.0 << qint64(0);
    // Comparisons with NaN are false, so a clamp built on them need not catch it; the row expects
    // no seek at all.
    QTest::newRow("fraction not a number") << "seekFraction" << qQNaN() << qint64(-1);
}

void TransportTest::relativeAndFractionSeeks()
{
    QFETCH(QString, call);
    QFETCH(double, argument);
    QFETCH(qint64, expected);
    // Only -2 is replaced, so a value still negative further down is -1, the row without a seek.
    if (expected == -2)
        expected = m_duration;
    Backend &b = *m_shared;
    b.seek(10000);
    QSignalSpy seeks(&b, &Backend::seeked);
    // One double column serves both calls, and seekBy takes whole milliseconds, hence the cast.
    // The NaN row goes to seekFraction and never reaches it.
    if (call == QLatin1String("seekBy"))
        b.seekBy(qint64(argument));
    else
        b.seekFraction(argument);
    if (expected < 0) {
        QCOMPARE(seeks.size(), 0);
        QCOMPARE(b.position(), qint64(10000));
        return;
    }
    QCOMPARE(seeks.size(), 1);
    QCOMPARE(b.position(), expected);
}

void TransportTest::startOverLeavesTheResume()
{
    PlayerBackend env;
    const QString clip = freshCopy(longClip(), env.dir.path());
    // Written before the file is opened, so that opening finds a position to resume from.
    rememberPosition(env.statePath(), clip, 33000, 301000);
    Backend &b = env.make();
    QSignalSpy seeks(&b, &Backend::seeked);
    b.open({clip});
    QTRY_COMPARE_WITH_TIMEOUT(seeks.size(), 1, playerWaitMs);
    // 33 s were remembered and 30 s are sought: resuming begins three seconds earlier.
    QCOMPARE(seeks.first().first().toLongLong(), qint64(30000));
    b.pause();
    b.startOver();
    // The count goes from one to two, so startOver() makes a single seek of its own, to 0.
    QCOMPARE(seeks.size(), 2);
    QCOMPARE(seeks.last().first().toLongLong(), qint64(0));
    QCOMPARE(b.position(), qint64(0));
}

void TransportTest::stopStoresAndGoesBackToTheStart()
{
    PlayerBackend env;
    const QString clip = freshCopy(longClip(), env.dir.path());
    rememberPosition(env.statePath(), clip, 100000, 301000);
    Backend &b = env.make();
    QSignalSpy seeks(&b, &Backend::seeked);
    b.open({clip});
    // The resume seek has to be over first; coming later, it could replace the seek to 120 s
    // below.
    QTRY_COMPARE_WITH_TIMEOUT(seeks.size(), 1, playerWaitMs);
    b.pause();
    b.seek(120000);
    QSignalSpy playing(&b, &Backend::playingChanged);
    b.stop();
    QVERIFY(b.stopped());
    QVERIFY(!b.playing());
    QCOMPARE(b.position(), qint64(0));
    QVERIFY(playing.size() >= 1);
    // Quitting stores again; the stopped medium keeps where it was left.
    b.close();
    // 120000 is the position before stop(). A 0 here would mean that closing had stored the
    // rewound position instead.
    QCOMPARE(loadPosition(env.statePath(), clip), qint64(120000));
}

void TransportTest::chapterJumps_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<int>("direction");
    QTest::addColumn<qint64>("expected");  // -1: no seek
    // The next start, 10400, is only 400 ms ahead and is passed over. The limit lies between the
    // rows below: 500 ms ahead (9900) is still skipped, 600 ms ahead (9800) is taken.
    QTest::newRow("forward from 10 s") << qint64(10000) << 1 << qint64(20000);
    QTest::newRow("forward passes a start just ahead") << qint64(9950) << 1 << qint64(20000);
    QTest::newRow("forward from 9.9 s") << qint64(9900) << 1 << qint64(20000);
    QTest::newRow("forward from 9.8 s") << qint64(9800) << 1 << qint64(10400);
    QTest::newRow("forward after the last") << qint64(25000) << 1 << qint64(-1);
    // Direction 0 counts as back. 12 s is 1.6 s into B, so the jump goes on to A; 14 s is 3.6 s
    // into B and only returns to B's start.
    QTest::newRow("back from 12 s") << qint64(12000) << 0 << qint64(0);
    QTest::newRow("back from 14 s") << qint64(14000) << -1 << qint64(10400);
    QTest::newRow("back from 1 s") << qint64(1000) << -1 << qint64(0);
}

void TransportTest::chapterJumps()
{
    QFETCH(qint64, position);
    QFETCH(int, direction);
    QFETCH(qint64, expected);
    Backend &b = *m_shared;
    b.seek(position);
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
    QTest::addColumn<qint64>("at");
    QTest::addColumn<QString>("title");
    QTest::newRow("the start") << qint64(0) << "A";
    // A chapter owns its start but not its end: 10399 is still A and 10400 already B. A negative
    // position belongs to none and gives an empty title.
    QTest::newRow("just before the second") << qint64(10399) << "A";
    QTest::newRow("the second's start") << qint64(10400) << "B";
    QTest::newRow("the last") << qint64(59000) << "C";
    QTest::newRow("before the start") << qint64(-1) << "";
}

void TransportTest::chapterAtBoundaries()
{
    QFETCH(qint64, at);
    QFETCH(QString, title);
    QCOMPARE(m_shared->chapterAt(at), title);
}

void TransportTest::chapterChangedOnlyOnAChange()
{
    Backend &b = *m_shared;
    // Starts inside B before the spy exists, so whichever chapter the last test left does not
    // count.
    b.seek(15000);
    QSignalSpy changes(&b, &Backend::chapterChanged);
    b.seek(1000);
    QCOMPARE(b.chapterTitle(), QStringLiteral("A"));
    QCOMPARE(changes.size(), 1);
    // Still inside A, so the count must stay at one.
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
    // Rates snap to quarters: 1.1 is nearest to 1.0, so the small step is lost.
    QTest::newRow("below a quarter step") << 1.0 << 0.1 << 1.0;
    QTest::newRow("a quarter up") << 1.0 << 0.25 << 1.25;
    // 1.125 is 4.5 quarters, exactly between two steps, and becomes 5 quarters, or 1.25.
    QTest::newRow("half a step rounds away from zero") << 1.0 << 0.125 << 1.25;
    QTest::newRow("at the top") << 4.0 << 0.25 << 4.0;
    // 1.0 - 1.0 would be 0; the lower limit of 0.25 holds it, as 4.0 does at the other end.
    QTest::newRow("down to the bottom") << 1.0 << -1.0 << 0.25;
    QTest::newRow("far up") << 1.0 << 10.0 << 4.0;
    QTest::newRow("not a number changes nothing") << 1.5 << qQNaN() << 1.5;
}

void TransportTest::rateSteps()
{
    QFETCH(double, start);
    QFETCH(double, delta);
    QFETCH(double, expected);
    PlayerBackend env;
    Backend &b = env.make();
    b.preparePlayer();
    auto *player = b.findChild<QMediaPlayer *>();
    QVERIFY(player);
    // A new Backend runs at 1.0, so this difference brings it to the row's start: 4.0 needs 3.0.
    b.changeRate(start - 1.0);
    QCOMPARE(b.rate(), start);
    QSignalSpy changes(&b, &Backend::rateChanged);
    b.changeRate(delta);
    QCOMPARE(b.rate(), expected);
    QCOMPARE(player->playbackRate(), expected);
    // One signal is expected even where the rate stays put, as with 4.0 plus 0.25; only NaN stays
    // silent.
    QCOMPARE(changes.size(), qIsNaN(delta) ? 0 : 1);
    b.resetRate();
    QCOMPARE(b.rate(), 1.0);
    QCOMPARE(player->playbackRate(), 1.0);
}

void TransportTest::loopingReachesThePlayer()
{
    PlayerBackend env;
    Backend &b = env.make();
    QSignalSpy changes(&b, &Backend::loopingChanged);
    b.toggleLoop();  // before any player: remembered for the next load
    QVERIFY(b.looping());
    b.preparePlayer();
    auto *player = b.findChild<QMediaPlayer *>();
    QVERIFY(player);
    b.toggleLoop();
    QVERIFY(!b.looping());
    // From here on a player exists, so each toggle must show in its loop count at once.
    QCOMPARE(player->loops(), int(QMediaPlayer::Once));
    b.toggleLoop();
    QCOMPARE(player->loops(), int(QMediaPlayer::Infinite));
    QCOMPARE(changes.size(), 3);
}

void TransportTest::frameStepTargets_data()
{
    QTest::addColumn<qint64>("startUs");  // -1: no usable frame
    QTest::addColumn<qint64>("endUs");
    QTest::addColumn<double>("frameRate");
    QTest::addColumn<int>("direction");
    QTest::addColumn<qint64>("lastTarget");
    QTest::addColumn<qint64>("expected");
    // The position is 5 s in every row.
    QTest::newRow("back from the first frame") << qint64(0) << qint64(40000) << 0.0 << -1 << qint64(-1) << qint64(0);
    // Without a rate the frame's own times decide: 1000000 µs is 1000 ms, and one less, 999, falls
    // before this frame.
    QTest::newRow("back from 1 s") << qint64(1000000) << qint64(1040000) << 0.0 << -1 << qint64(-1) << qint64(999);
    QTest::newRow("direction 0 is back") << qint64(1000000) << qint64(1040000) << 0.0 << 0 << qint64(-1) << qint64(999);
    // Forward takes the frame's end, 1040 ms, plus one. With 1041999 µs, in the next row, the end
    // is cut to 1041, giving 1042.
    QTest::newRow("forward from 1 s") << qint64(1000000) << qint64(1040000) << 0.0 << 1 << qint64(-1) << qint64(1041);
    QTest::newRow("micro seconds truncate") << qint64(1000999) << qint64(1041999) << 0.0 << 1 << qint64(-1) << qint64(1042);
    // With a known rate the step aims at the middle of the neighbouring
    // frame, counted from the rate.
    QTest::newRow("25 fps by time") << qint64(-1) << qint64(-1) << 25.0 << 1 << qint64(-1) << qint64(5060);
    QTest::newRow("30 fps by time") << qint64(-1) << qint64(-1) << 30.0 << 1 << qint64(-1) << qint64(5050);
    // 5 s is 119.88 frames, so frame 119 is showing; 120.5 / 23.976 s is 5025.86 ms, rounded to
    // 5026.
    QTest::newRow("23.976 fps by time") << qint64(-1) << qint64(-1) << 23.976 << 1 << qint64(-1) << qint64(5026);
    QTest::newRow("25 fps back from a frame's start") << qint64(1000000) << qint64(1040000) << 25.0 << -1
                                                     << qint64(-1) << qint64(980);
    // After a seek the frame carries the seek target, inside the frame.
    QTest::newRow("25 fps back from a seek target") << qint64(1030000) << qint64(1070000) << 25.0 << -1
                                                    << qint64(-1) << qint64(980);
    QTest::newRow("25 fps forward from a seek target") << qint64(1030000) << qint64(1070000) << 25.0 << 1
                                                       << qint64(-1) << qint64(1060);
    // There is no frame before the first, so the target is the middle of frame 0.
    QTest::newRow("25 fps back from the first frame") << qint64(0) << qint64(40000) << 25.0 << -1 << qint64(-1)
                                                      << qint64(20);
    // A step not yet shown: the next press counts from where it went.
    QTest::newRow("25 fps, quick second press") << qint64(1000000) << qint64(1040000) << 25.0 << -1
                                                << qint64(5000) << qint64(4980);
    // With neither frame times nor a rate, the step is 40 ms from the position.
    QTest::newRow("unknown rate") << qint64(-1) << qint64(-1) << 0.0 << 1 << qint64(-1) << qint64(5040);
    QTest::newRow("unknown rate, back") << qint64(-1) << qint64(-1) << 0.0 << -1 << qint64(-1) << qint64(4960);
    // Start and end are equal, but with a rate the start alone is enough: frame 50 less one gives
    // 49.5 * 40 = 1980. Without a rate, the next row falls back to 5000 - 40.
    QTest::newRow("frame without an end") << qint64(2000000) << qint64(2000000) << 25.0 << -1 << qint64(-1)
                                          << qint64(1980);
    QTest::newRow("frame without an end, unknown rate") << qint64(2000000) << qint64(2000000) << 0.0 << -1
                                                        << qint64(-1) << qint64(4960);
}

void TransportTest::frameStepTargets()
{
    QFETCH(qint64, startUs);
    QFETCH(qint64, endUs);
    QFETCH(double, frameRate);
    QFETCH(int, direction);
    QFETCH(qint64, lastTarget);
    QFETCH(qint64, expected);
    FrameStep step;
    step.positionMs = 5000;
    step.lastTargetMs = lastTarget;
    step.frameStartUs = startUs;
    step.frameEndUs = endUs;
    step.frameRate = frameRate;
    step.direction = direction;
    QCOMPARE(frameStepTarget(step), expected);
}

PELMORA_GUI_TEST_MAIN(TransportTest)
#include "tst_transport.moc"
