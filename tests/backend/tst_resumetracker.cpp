#include "resumetracker.h"
#include "statewriter.h"
#include "store.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The resume decisions alone, against a real state file: what is read on
// load, when the jump is made, and which places are stored.
class ResumeTrackerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void jumpsOnceWhenReadyAndSeekable_data();
    void jumpsOnceWhenReadyAndSeekable();
    void waitsForSeeking();
    void seekableBeforeReadyIsNoJump();
    void newSourceDropsAWaitingJump();
    void newMediumForgetsTheOldOnesPosition();
    void startingOverForgetsTheResume();
    void storesOnlyWhatKeepsThePlace_data();
    void storesOnlyWhatKeepsThePlace();
    void waitingJumpKeepsTheStoredPlace();
    void closeStoresOnceAndThenNothing();
    void readyAgainAfterCloseStoresAgain();

private:
    // A tracker whose jumps are noted in m_seeks.
    ResumeTracker &tracker();
    ResumeTracker::Place place(qint64 positionMs) const;

    QString m_state;
    QString m_media;
    QList<qint64> m_seeks;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StateWriter> m_writer;
    std::unique_ptr<ResumeTracker> m_tracker;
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
    m_seeks.clear();
}

void ResumeTrackerTest::cleanup()
{
    m_tracker.reset();
    m_writer.reset();
    m_dir.reset();
}

ResumeTracker &ResumeTrackerTest::tracker()
{
    if (!m_tracker)
        m_tracker = std::make_unique<ResumeTracker>(*m_writer, [this](qint64 ms) { m_seeks << ms; });
    return *m_tracker;
}

ResumeTracker::Place ResumeTrackerTest::place(qint64 positionMs) const
{
    ResumeTracker::Place place;
    place.playable = true;
    place.path = m_media;
    place.positionMs = positionMs;
    place.durationMs = 600000;
    return place;
}

void ResumeTrackerTest::jumpsOnceWhenReadyAndSeekable_data()
{
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<qint64>("jump");
    QTest::newRow("65 s jumps to 62 s") << qint64(65000) << qint64(62000);
    QTest::newRow("3 s jumps to the start") << qint64(3000) << qint64(0);
    QTest::newRow("2 s jumps to the start") << qint64(2000) << qint64(0);
    QTest::newRow("nothing stored, no jump") << qint64(-1) << qint64(-1);
}

void ResumeTrackerTest::jumpsOnceWhenReadyAndSeekable()
{
    QFETCH(qint64, stored);
    QFETCH(qint64, jump);
    if (stored > 0)
        rememberPosition(m_state, m_media, stored, 600000);
    ResumeTracker &t = tracker();
    t.mediumLoaded(m_media);
    QVERIFY(m_seeks.isEmpty());
    t.ready(true);
    QCOMPARE(m_seeks, jump >= 0 ? QList<qint64>{jump} : QList<qint64>{});
    QCOMPARE(t.resumedFrom(), jump >= 0 ? stored : qint64(-1));
    QVERIFY(!t.waiting());
    // A later ready status or seekable report of the same medium is no new jump.
    t.ready(true);
    t.seekableNow();
    QCOMPARE(m_seeks.size(), jump >= 0 ? 1 : 0);
}

void ResumeTrackerTest::waitsForSeeking()
{
    rememberPosition(m_state, m_media, 65000, 600000);
    ResumeTracker &t = tracker();
    t.mediumLoaded(m_media);
    t.ready(false);
    QVERIFY(m_seeks.isEmpty());
    QVERIFY(t.waiting());
    QCOMPARE(t.resumedFrom(), qint64(-1));
    t.seekableNow();
    QCOMPARE(m_seeks, QList<qint64>{62000});
    QCOMPARE(t.resumedFrom(), qint64(65000));
    t.seekableNow();
    QCOMPARE(m_seeks.size(), 1);
}

void ResumeTrackerTest::seekableBeforeReadyIsNoJump()
{
    // The jump belongs to the medium's first ready status, not to a
    // seekable report that comes before it.
    rememberPosition(m_state, m_media, 65000, 600000);
    ResumeTracker &t = tracker();
    t.mediumLoaded(m_media);
    t.seekableNow();
    QVERIFY(m_seeks.isEmpty());
    t.ready(true);
    QCOMPARE(m_seeks, QList<qint64>{62000});
}

void ResumeTrackerTest::newSourceDropsAWaitingJump()
{
    rememberPosition(m_state, m_media, 65000, 600000);
    ResumeTracker &t = tracker();
    t.mediumLoaded(m_media);
    t.ready(false);
    t.sourceChanged();
    QVERIFY(!t.waiting());
    t.seekableNow();
    QVERIFY(m_seeks.isEmpty());
}

void ResumeTrackerTest::newMediumForgetsTheOldOnesPosition()
{
    // A medium left before it was ready must not lend its jump to the next,
    // which may be a stream with no position of its own.
    rememberPosition(m_state, m_media, 65000, 600000);
    ResumeTracker &t = tracker();
    t.mediumLoaded(m_media);
    t.forget();
    t.ready(true);
    QVERIFY(m_seeks.isEmpty());
    t.mediumLoaded(m_media);
    t.mediumLoaded(QString());
    t.ready(true);
    QVERIFY(m_seeks.isEmpty());
}

void ResumeTrackerTest::startingOverForgetsTheResume()
{
    rememberPosition(m_state, m_media, 65000, 600000);
    ResumeTracker &t = tracker();
    t.mediumLoaded(m_media);
    t.ready(true);
    QCOMPARE(t.resumedFrom(), qint64(65000));
    t.startedOver();
    QCOMPARE(t.resumedFrom(), qint64(-1));
}

void ResumeTrackerTest::storesOnlyWhatKeepsThePlace_data()
{
    QTest::addColumn<bool>("playable");
    QTest::addColumn<bool>("local");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("expected");
    // The store keeps 200 s from before; -1 is a forgotten medium.
    QTest::newRow("playing, stored") << true << true << true << false << false << qint64(400000) << qint64(400000);
    QTest::newRow("not playable") << false << true << true << false << false << qint64(400000) << qint64(200000);
    QTest::newRow("not local") << true << false << true << false << false << qint64(400000) << qint64(200000);
    QTest::newRow("never ready") << true << true << false << false << false << qint64(400000) << qint64(200000);
    QTest::newRow("stopped at the start") << true << true << true << true << false << qint64(0) << qint64(200000);
    QTest::newRow("moved after the stop") << true << true << true << true << false << qint64(5000) << qint64(5000);
    QTest::newRow("ended, forgotten") << true << true << true << false << true << qint64(400000) << qint64(-1);
    QTest::newRow("left at the start, forgotten") << true << true << true << false << false << qint64(0) << qint64(-1);
}

void ResumeTrackerTest::storesOnlyWhatKeepsThePlace()
{
    QFETCH(bool, playable);
    QFETCH(bool, local);
    QFETCH(bool, ready);
    QFETCH(bool, stopped);
    QFETCH(bool, ended);
    QFETCH(qint64, position);
    QFETCH(qint64, expected);
    rememberPosition(m_state, m_media, 200000, 600000);
    ResumeTracker &t = tracker();
    if (ready) {
        t.mediumLoaded(QString());  // nothing to jump to: the place stays as given
        t.ready(true);
    }
    ResumeTracker::Place p = place(position);
    p.playable = playable;
    p.path = local ? m_media : QString();
    p.stopped = stopped;
    p.ended = ended;
    t.leave(p);
    QCOMPARE(m_writer->storedPosition(m_media), expected);
}

void ResumeTrackerTest::waitingJumpKeepsTheStoredPlace()
{
    // Ready but not yet seekable: the player is still at the start, which
    // is not where the viewer left the medium.
    rememberPosition(m_state, m_media, 65000, 600000);
    ResumeTracker &t = tracker();
    t.mediumLoaded(m_media);
    t.ready(false);
    t.leave(place(0));
    QCOMPARE(m_writer->storedPosition(m_media), qint64(65000));
    t.seekableNow();
    QCOMPARE(m_seeks, QList<qint64>{62000});
    t.leave(place(62000));
    QCOMPARE(m_writer->storedPosition(m_media), qint64(62000));
}

void ResumeTrackerTest::closeStoresOnceAndThenNothing()
{
    // The player stopped by a close reports the start; a second close (the
    // window's, then the application's) must keep what the first stored.
    ResumeTracker &t = tracker();
    t.mediumLoaded(m_media);
    t.ready(true);
    t.close(place(150000));
    QCOMPARE(m_writer->storedPosition(m_media), qint64(150000));
    t.close(place(0));
    t.leave(place(0));
    QCOMPARE(m_writer->storedPosition(m_media), qint64(150000));
}

void ResumeTrackerTest::readyAgainAfterCloseStoresAgain()
{
    // Whether a report after a close is news of the medium is the caller's
    // to say; a ready status it passes on counts, and a jump already made
    // is not made twice.
    rememberPosition(m_state, m_media, 65000, 600000);
    ResumeTracker &t = tracker();
    t.mediumLoaded(m_media);
    t.ready(true);
    t.close(place(90000));
    t.ready(true);
    QCOMPARE(m_seeks, QList<qint64>{62000});
    t.leave(place(95000));
    QCOMPARE(m_writer->storedPosition(m_media), qint64(95000));
}

QTEST_GUILESS_MAIN(ResumeTrackerTest)
#include "tst_resumetracker.moc"
