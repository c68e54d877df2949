/*
 * Feeds a table of clock texts to the free function parseClock and compares the seconds it
 * returns, where -1 means the text is refused.
 */
#include "parseclock.h"

#include <QTest>

class TestParseClock : public QObject
{
    Q_OBJECT

private slots:
    void parseClock_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("seconds");
        QTest::newRow("seconds") << "90" << 90.0;
        QTest::newRow("mm:ss") << "1:30" << 90.0;
        QTest::newRow("hh:mm:ss") << "0:01:30" << 90.0;
        // 1 * 3600 + 2 * 60 + 3.5 = 3723.5.
        QTest::newRow("fraction") << "1:02:03.5" << 3723.5;
        QTest::newRow("seconds above 59 add up") << "1:90" << 150.0;
        QTest::newRow("white space around") << "  1 : 30 \n" << 90.0;
        QTest::newRow("zero") << "0" << 0.0;
        QTest::newRow("exponent") << "1e2" << 100.0;
        QTest::newRow("negative") << "-5" << -1.0;
        // Summed blindly this gives 60 - 5 = 55, so a sign check on the total alone would miss it.
        QTest::newRow("negative part") << "1:-5" << -1.0;
        QTest::newRow("empty") << "" << -1.0;
        QTest::newRow("blank") << "   " << -1.0;
        QTest::newRow("four parts") << "1:2:3:4" << -1.0;
        QTest::newRow("two colons in a row") << "1::30" << -1.0;
        QTest::newRow("leading colon") << ":30" << -1.0;
        QTest::newRow("trailing colon") << "30:" << -1.0;
        QTest::newRow("word") << "noon" << -1.0;
        QTest::newRow("unit") << "90s" << -1.0;
        QTest::newRow("decimal comma") << "1,5" << -1.0;
        QTest::newRow("infinite part") << "inf" << -1.0;
        QTest::newRow("not a number") << "nan" << -1.0;
        // Each part is a finite double, but 1e308 * 60 exceeds the largest one, about 1.8e308.
        QTest::newRow("total overflows") << "1e308:1e308" << -1.0;
    }

    void parseClock()
    {
        QFETCH(QString, text);
        QFETCH(double, seconds);
        // The leading :: is needed: inside the class the bare name finds this slot, which takes no
        // arguments.
        QCOMPARE(::parseClock(text), seconds);
    }
};

QTEST_GUILESS_MAIN(TestParseClock)
#include "tst_parseclock.moc"
