#include "playlist.h"
#include "subtitles.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <limits>
#include <random>

using subtitles::Cue;

namespace {

// Back-to-back cues of two seconds, every tenth one overlapped by a note that
// lasts a minute: long enough that a lookup cannot simply scan everything.
QList<Cue> manyCues(int count)
{
    QList<Cue> cues;
    cues.reserve(count);
    qint64 maxEnd = 0;
    for (int i = 0; i < count; ++i) {
        const qint64 start = qint64(i) * 2000;
        const qint64 end = start + (i % 10 == 0 ? 60000 : 1900);
        maxEnd = std::max(maxEnd, end);
        cues.append(Cue{start, end, QStringLiteral("line %1").arg(i), maxEnd});
    }
    return cues;
}

// Nanoseconds per textAt call at spread-out positions across the list.
double nanosecondsPerLookup(const QList<Cue> &cues, int calls)
{
    const qint64 span = cues.last().endMs;
    QRandomGenerator random(7);
    std::vector<qint64> positions(static_cast<size_t>(calls));
    for (qint64 &position : positions)
        position = random.bounded(span);
    // Kept so that the calls cannot be optimised away.
    static volatile qsizetype sink = 0;
    QElapsedTimer timer;
    timer.start();
    for (qint64 position : positions)
        sink = sink + subtitles::textAt(cues, position).size();
    return double(timer.nsecsElapsed()) / calls;
}

} // namespace

class TestMediaSpeed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void sortNaturally100000()
    {
        QStringList names;
        names.reserve(100000);
        const QStringList stems{"IMG_", "img ", "Track ", "DSC", "holiday-", "Zebra"};
        for (int i = 0; i < 100000; ++i)
            names << QStringLiteral("/home/user/Pictures/%1%2.jpg").arg(stems.at(i % stems.size())).arg(i);
        std::shuffle(names.begin(), names.end(), std::mt19937(1));
        QStringList sorted;
        QBENCHMARK {
            sorted = names;
            sortNaturally(sorted);
        }
        QCOMPARE(sorted.size(), names.size());
        QCOMPARE(sorted.first(), QStringLiteral("/home/user/Pictures/DSC3.jpg"));
    }

    void textAt20000()
    {
        const QList<Cue> cues = manyCues(20000);
        const qint64 span = cues.last().endMs;
        qsizetype sink = 0;
        // 1000 lookups per round: divide the reported time by 1000 for one call.
        QBENCHMARK {
            for (qint64 position = 0; position < span; position += span / 1000)
                sink += subtitles::textAt(cues, position).size();
        }
        QVERIFY(sink > 0);
    }

    void textAtDoesNotGrowWithTheList()
    {
        // A lookup that scanned the list would be a hundred times slower on
        // the long list; a binary search is barely slower.
        const QList<Cue> few = manyCues(2000);
        const QList<Cue> many = manyCues(200000);
        nanosecondsPerLookup(many, 20000); // warm up
        // The best of several interleaved rounds: on a busy machine any one
        // round may lose its core halfway, and only the other list's rounds
        // would then look slow.
        double small = std::numeric_limits<double>::max(), large = small;
        for (int round = 0; round < 5; ++round) {
            small = std::min(small, nanosecondsPerLookup(few, 20000));
            large = std::min(large, nanosecondsPerLookup(many, 20000));
        }
        qInfo("textAt: %.0f ns a call over 2000 cues, %.0f ns over 200000 cues", small, large);
        QVERIFY2(large < small * 25, qPrintable(QStringLiteral("%1 ns against %2 ns").arg(large).arg(small)));
    }
};

QTEST_GUILESS_MAIN(TestMediaSpeed)
#include "tst_mediaspeed.moc"
