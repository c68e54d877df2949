#include "clockwatch.h"

#include <QTest>

// Whether the player's clock runs, from what the player reports. Each step is
// a letter and a number: p = the player says it plays from this position,
// n = it says paused or stopped, s = a seek to this target, r = a position
// report.
class ClockWatchTest : public QObject
{
    Q_OBJECT

private slots:
    void runs_data();
    void runs();
};

void ClockWatchTest::runs_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("firstRunningAt");  // the step that first said so, -1 for none

    QTest::newRow("nothing reported") << "" << false << -1;
    QTest::newRow("two rises while playing") << "p0 r100 r200" << true << 2;
    QTest::newRow("one rise is not enough") << "p0 r100" << false << -1;
    QTest::newRow("a starting pipeline repeats its position") << "p0 r0 r0 r100" << false << -1;
    QTest::newRow("a seek's jump counts once at most") << "p0 s200000 r200000 r200100" << false << -1;
    QTest::newRow("a jump and a run") << "p0 s200000 r200000 r200100 r200200" << true << 4;
    QTest::newRow("reports while paused say nothing") << "r100 r200 r300" << false << -1;
    QTest::newRow("a pause ends it") << "p0 r100 r200 n" << false << 2;
    QTest::newRow("playing again counts afresh") << "p0 r100 r200 n p200 r300" << false << 2;
    QTest::newRow("and says so once more") << "p0 r100 r200 n p200 r300 r400" << true << 2;
    QTest::newRow("a stall starts the count over") << "p0 r100 r100 r200" << false << -1;
}

void ClockWatchTest::runs()
{
    QFETCH(QString, steps);
    QFETCH(bool, running);
    QFETCH(int, firstRunningAt);

    ClockWatch clock;
    int first = -1;
    const QStringList list = steps.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i < list.size(); ++i) {
        const QChar kind = list[i].at(0);
        const qint64 ms = list[i].mid(1).toLongLong();
        if (kind == QLatin1Char('p'))
            clock.playing(ms);
        else if (kind == QLatin1Char('n'))
            clock.notPlaying();
        else if (kind == QLatin1Char('s'))
            clock.seeked(ms);
        else if (clock.position(ms) && first < 0)
            first = i;
    }
    QCOMPARE(clock.runs(), running);
    QCOMPARE(first, firstRunningAt);
}

QTEST_GUILESS_MAIN(ClockWatchTest)
#include "tst_clockwatch.moc"
