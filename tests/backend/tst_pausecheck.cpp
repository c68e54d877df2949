#include "pausecheck.h"

#include <QTest>

using Frames = QList<qint64>;  // what each check sees on screen, in ms; -1 for no frame

// The check on a pause that GStreamer may report done while the picture
// runs on, fed the frames a paused or runaway pipeline shows.
class PauseCheckTest : public QObject
{
    Q_OBJECT

private slots:
    void holdsARunawayPicture_data();
    void holdsARunawayPicture();
    void playingEndsTheCheck();
    void aSeekMovesTheMark();
    void offCheckDoesNothing();
};

void PauseCheckTest::holdsARunawayPicture_data()
{
    QTest::addColumn<Frames>("frames");
    QTest::addColumn<QList<qint64>>("holds");

    const Frames still(25, 1000);
    QTest::newRow("still picture") << still << QList<qint64>{};
    QTest::newRow("within the slip") << Frames(25, 1400) << QList<qint64>{};
    QTest::newRow("runaway picture is held once") << Frames{1000, 2000} + Frames(25, 2000)
                                                  << QList<qint64>{2000};
    QTest::newRow("runaway again after the hold") << Frames{3000, 3000, 4000} + Frames(25, 4000)
                                                  << QList<qint64>{3000, 4000};
    // No frame yet says nothing either way: the check waits for one.
    QTest::newRow("frames come late") << Frames(30, -1) + still << QList<qint64>{};
}

void PauseCheckTest::holdsARunawayPicture()
{
    QFETCH(Frames, frames);
    QFETCH(QList<qint64>, holds);

    qsizetype next = 0;
    QList<qint64> held;
    PauseCheck check(
        [&] { return 1000 * frames.at(std::min(next++, frames.size() - 1)); },
        [] { return true; }, [&](qint64 ms) { held << ms; }, 1);
    check.start(1000 * 1000);
    QVERIFY(check.active());
    QTRY_VERIFY(!check.active());
    QCOMPARE(held, holds);
    // It ends after 20 checks in a row that saw the picture still.
    QVERIFY(next >= 20);
    QVERIFY(next <= frames.size());
}

void PauseCheckTest::playingEndsTheCheck()
{
    // A playing picture runs on: were it still checked, it would be held
    // again and again.
    bool paused = true;
    qint64 shownUs = 0;
    QList<qint64> held;
    PauseCheck check([&] { return shownUs += 1000000; }, [&] { return paused; },
                     [&](qint64 ms) {
                         held << ms;
                         paused = false;
                     },
                     1);
    check.start(0);
    QTRY_VERIFY(!check.active());
    QCOMPARE(held, QList<qint64>{1000});
}

void PauseCheckTest::aSeekMovesTheMark()
{
    QList<qint64> held;
    int checks = 0;
    PauseCheck check([&] { ++checks; return qint64(60000000); }, [] { return true; },
                     [&](qint64 ms) { held << ms; }, 1);
    check.start(0);
    check.moveMark(60000000);
    QTRY_VERIFY(!check.active());
    QCOMPARE(held, QList<qint64>{});
    QCOMPARE(checks, 20);
}

void PauseCheckTest::offCheckDoesNothing()
{
    PauseCheck check;
    QVERIFY(!check);
    check.start(0);
    check.moveMark(1);
    QVERIFY(!check.active());

    // Replacing a running check calls it off.
    int checks = 0;
    check = PauseCheck([&] { return qint64(++checks); }, [] { return true; }, [](qint64) {}, 1);
    check.start(0);
    QTRY_VERIFY(checks > 0);
    check = PauseCheck();
    const int seen = checks;
    // A second check on the same beat shows the time in which the first
    // would have checked again.
    int others = 0;
    PauseCheck other([&] { return qint64(++others); }, [] { return true; }, [](qint64) {}, 1);
    other.start(0);
    QTRY_VERIFY(others >= 5);
    QCOMPARE(checks, seen);
}

QTEST_GUILESS_MAIN(PauseCheckTest)
#include "tst_pausecheck.moc"
