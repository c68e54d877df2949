#include "resumetracker.h"
#include "statewriter.h"
#include "store.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The resume decisions alone, against a real state file: what is read on
// load, when the jump is spent, and which places are stored.
class ResumeTrackerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void jumpsOnceWhenReadyAndSeekable_data();
    void jumpsOnceWhenReadyAndSeekable();
    void waitsForSeeking();
    void newSourceDropsAWaitingJump();
    void newMediumForgetsTheOldOnesPosition();
    void startingOverForgetsTheResume();
    void storesOnlyWhatKeepsThePlace_data();
    void storesOnlyWhatKeepsThePlace();
    void waitingJumpKeepsTheStoredPlace();

private:
    QString m_state;
    QString m_media;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StateWriter> m_writer;
};

void ResumeTrackerTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_state = m_dir->filePath(QStringLiteral("state.json"));
    // Positions are kept only for files that are there.
    m_media = m_dir->filePath(QStringLiteral("clip.mkv"));
    QFile media(m_media);
    QVERIFY(media.open(QIODevice::WriteOnly));
    m_writer = std::make_unique<StateWriter>(m_state);
}

void ResumeTrackerTest::cleanup()
{
    m_writer.reset();
    m_dir.reset();
}

void ResumeTrackerTest::jumpsOnceWhenReadyAndSeekable_data()
{
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<qint64>("jump");
    QTest::newRow("65 s jumps to 62 s") << qint64(65000) << qint64(62000);
    QTest::newRow("2 s jumps to the start") << qint64(2000) << qint64(0);
    QTest::newRow("nothing stored, no jump") << qint64(-1) << qint64(-1);
}

void ResumeTrackerTest::jumpsOnceWhenReadyAndSeekable()
{
    QFETCH(qint64, stored);
    QFETCH(qint64, jump);
    if (stored > 0)
        rememberPosition(m_state, m_media, stored, 600000);
    ResumeTracker tracker(*m_writer);
    tracker.mediumLoaded(m_media);
    QCOMPARE(tracker.ready(true), jump);
    QCOMPARE(tracker.resumedFrom(), jump >= 0 ? stored : qint64(-1));
    QVERIFY(!tracker.waiting());
    // A later ready status or seekable report of the same medium is no new jump.
    QCOMPARE(tracker.ready(true), qint64(-1));
    QCOMPARE(tracker.seekableNow(), qint64(-1));
}

void ResumeTrackerTest::waitsForSeeking()
{
    rememberPosition(m_state, m_media, 65000, 600000);
    ResumeTracker tracker(*m_writer);
    tracker.mediumLoaded(m_media);
    QCOMPARE(tracker.ready(false), qint64(-1));
    QVERIFY(tracker.waiting());
    QCOMPARE(tracker.resumedFrom(), qint64(-1));
    QCOMPARE(tracker.seekableNow(), qint64(62000));
    QCOMPARE(tracker.resumedFrom(), qint64(65000));
    QCOMPARE(tracker.seekableNow(), qint64(-1));
}

void ResumeTrackerTest::newSourceDropsAWaitingJump()
{
    rememberPosition(m_state, m_media, 65000, 600000);
    ResumeTracker tracker(*m_writer);
    tracker.mediumLoaded(m_media);
    tracker.ready(false);
    tracker.sourceChanged();
    QVERIFY(!tracker.waiting());
    QCOMPARE(tracker.seekableNow(), qint64(-1));
}

void ResumeTrackerTest::newMediumForgetsTheOldOnesPosition()
{
    // A medium left before it was ready must not lend its jump to the next,
    // which may be a stream with no position of its own.
    rememberPosition(m_state, m_media, 65000, 600000);
    ResumeTracker tracker(*m_writer);
    tracker.mediumLoaded(m_media);
    tracker.forget();
    QCOMPARE(tracker.ready(true), qint64(-1));
    tracker.mediumLoaded(m_media);
    tracker.mediumLoaded(QString());
    QCOMPARE(tracker.ready(true), qint64(-1));
}

void ResumeTrackerTest::startingOverForgetsTheResume()
{
    rememberPosition(m_state, m_media, 65000, 600000);
    ResumeTracker tracker(*m_writer);
    tracker.mediumLoaded(m_media);
    tracker.ready(true);
    tracker.startedOver();
    QCOMPARE(tracker.resumedFrom(), qint64(-1));
}

void ResumeTrackerTest::storesOnlyWhatKeepsThePlace_data()
{
    QTest::addColumn<bool>("playable");
    QTest::addColumn<bool>("local");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("expected");
    // The store keeps 200 s from before; -1 is a forgotten medium.
    QTest::newRow("playing, stored") << true << true << true << false << false << qint64(400000) << qint64(400000);
    QTest::newRow("not playable") << false << true << true << false << false << qint64(400000) << qint64(200000);
    QTest::newRow("not local") << true << false << true << false << false << qint64(400000) << qint64(200000);
    QTest::newRow("not loaded") << true << true << false << false << false << qint64(400000) << qint64(200000);
    QTest::newRow("stopped at the start") << true << true << true << true << false << qint64(0) << qint64(200000);
    QTest::newRow("moved after the stop") << true << true << true << true << false << qint64(5000) << qint64(5000);
    QTest::newRow("ended, forgotten") << true << true << true << false << true << qint64(400000) << qint64(-1);
}

void ResumeTrackerTest::storesOnlyWhatKeepsThePlace()
{
    QFETCH(bool, playable);
    QFETCH(bool, local);
    QFETCH(bool, loaded);
    QFETCH(bool, stopped);
    QFETCH(bool, ended);
    QFETCH(qint64, position);
    QFETCH(qint64, expected);
    rememberPosition(m_state, m_media, 200000, 600000);
    ResumeTracker tracker(*m_writer);
    ResumeTracker::Place place;
    place.playable = playable;
    place.path = local ? m_media : QString();
    place.loaded = loaded;
    place.stopped = stopped;
    place.ended = ended;
    place.positionMs = position;
    place.durationMs = 600000;
    tracker.store(place);
    QCOMPARE(m_writer->storedPosition(m_media), expected);
}

void ResumeTrackerTest::waitingJumpKeepsTheStoredPlace()
{
    // Ready but not yet seekable: the player is still at the start, which
    // is not where the viewer left the medium.
    rememberPosition(m_state, m_media, 65000, 600000);
    ResumeTracker tracker(*m_writer);
    tracker.mediumLoaded(m_media);
    tracker.ready(false);
    ResumeTracker::Place place{true, m_media, true, false, false, 0, 600000};
    tracker.store(place);
    QCOMPARE(m_writer->storedPosition(m_media), qint64(65000));
    QCOMPARE(tracker.seekableNow(), qint64(62000));
    place.positionMs = 62000;
    tracker.store(place);
    QCOMPARE(m_writer->storedPosition(m_media), qint64(62000));
}

QTEST_GUILESS_MAIN(ResumeTrackerTest)
#include "tst_resumetracker.moc"
