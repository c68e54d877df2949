#include "printing.h"

#include "envvar.h"
#include "fakepath.h"
#include "fakeprogram.h"
#include "files.h"
#include "images.h"
#include "processes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

// The lp runner on its own: every way a print can fail ends with a reason
// the user can read, and nothing is left behind.
class PrintingTest : public QObject
{
    Q_OBJECT

private slots:
    void failuresSayWhy_data();
    void failuresSayWhy();
    void lpPastTheLimitIsKilled();
};

void PrintingTest::failuresSayWhy_data()
{
    QTest::addColumn<QString>("lp");        // what the fake does
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<bool>("tempFolder");   // the temporary folder is a folder
    QTest::addColumn<QString>("reason");    // empty: the picture reader's own words
    QTest::addColumn<int>("runs");
    const QByteArray png = imageBytes(solidImage(QSize(8, 4), Qt::red), "PNG");
    QTest::newRow("lp cannot start") << "unstartable" << png << 0 << true << "lp could not be started." << 0;
    QTest::newRow("lp crashes") << "crash" << png << 0 << true << "lp stopped unexpectedly." << 1;
    QTest::newRow("lp crashes after a word")
        << "crash with text" << png << 0 << true << "lp: going down" << 1;
    QTest::newRow("no room for the turned picture")
        << "fine" << png << 90 << false << "Could not write the turned picture for printing." << 0;
    QTest::newRow("turned picture unreadable") << "fine" << QByteArray("garbage") << 90 << true << "" << 0;
}

void PrintingTest::failuresSayWhy()
{
    QFETCH(QString, lp);
    QFETCH(QByteArray, picture);
    QFETCH(int, rotation);
    QFETCH(bool, tempFolder);
    QFETCH(QString, reason);
    QFETCH(int, runs);
    QTemporaryDir dir;
    FakePath fake;
    FakeProgram program(fake, QStringLiteral("lp"));
    if (lp == QLatin1String("unstartable")) {
        QByteArray body = readFile(program.path());
        body.replace("#!/bin/sh", "#!/nonexistent/interpreter");
        QVERIFY(writeFile(program.path(), body));
    } else if (lp == QLatin1String("crash")) {
        program.then("kill -SEGV $$");
    } else if (lp == QLatin1String("crash with text")) {
        program.errorText("lp: going down\n").then("kill -SEGV $$");
    }
    const QString path = writeIn(dir, QStringLiteral("photo.png"), picture);
    // A file in the way, since a missing folder would have Qt fall back to /.
    const QString notAFolder = writeIn(dir, QStringLiteral("not-a-folder"), "x");
    EnvVar tmp("TMPDIR", QFile::encodeName(tempFolder ? dir.path() : notAFolder));

    const printing::Outcome outcome = printing::printPicture(program.path(), path, rotation);
    QVERIFY(!outcome.ok);
    if (reason.isEmpty())
        QVERIFY(!outcome.reason.isEmpty());
    else
        QCOMPARE(outcome.reason, reason);
    QCOMPARE(program.runs().size(), runs);
    // Only the picture and the fake's log are left.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             QStringList({QStringLiteral("not-a-folder"), QStringLiteral("photo.png")}));
}

void PrintingTest::lpPastTheLimitIsKilled()
{
    QTemporaryDir dir;
    FakePath fake;
    FakeProgram lp(fake, QStringLiteral("lp"));
    lp.sleepMs(600000);
    const QString path = writeIn(dir, QStringLiteral("photo.png"),
                                 imageBytes(solidImage(QSize(8, 4), Qt::red), "PNG"));
    EnvVar tmp("TMPDIR", QFile::encodeName(dir.path()));
    const int limitMs = 300;
    QElapsedTimer clock;
    clock.start();
    const printing::Outcome outcome = printing::printPicture(lp.path(), path, 90, limitMs);
    QVERIFY(clock.elapsed() >= limitMs);
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.reason, QStringLiteral("lp did not finish in time."));
    QCOMPARE(lp.runs().size(), 1);
    QVERIFY(processGone(lp.runs()[0].pid));
    // The turned picture lp was given is gone as well.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("photo.png")});
}

QTEST_GUILESS_MAIN(PrintingTest)
#include "tst_printing.moc"
