#include "backend.h"
#include "envvar.h"
#include "files.h"
#include "guitestmain.h"
#include "privatecups.h"
#include "shownpicture.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Printing through Debian's CUPS: a private cupsd with a file printer takes
// the jobs of the real lp.
class PrintCupsTest : public QObject
{
    Q_OBJECT

private slots:
    void printsAsShown();
};

void PrintCupsTest::printsAsShown()
{
    PrivateCups cups;
    QString error;
    QVERIFY2(cups.start(&error), qPrintable(error));
    EnvVar server("CUPS_SERVER", QFile::encodeName(cups.server()));
    QTemporaryDir temp;
    EnvVar tmp("TMPDIR", QFile::encodeName(temp.path()));

    ShownPicture shown(QSize(40, 20));
    Backend &backend = *shown.backend;
    QSignalSpy notices(&backend, &Backend::notice);
    QTRY_VERIFY(shown.ready());

    // As it is: lp gets the file itself.
    backend.print();
    QVERIFY(notices.wait(90000));
    QCOMPARE(notices.takeFirst().value(0).toString(), QStringLiteral("Sent photo.png to the printer"));
    QTRY_COMPARE_WITH_TIMEOUT(cups.jobFiles().size(), 1, 30000);
    QCOMPARE(readFile(cups.jobFiles()[0]), readFile(shown.path));
    QTRY_VERIFY_WITH_TIMEOUT(readFile(cups.output()).contains("%PDF"), 60000);
    QVERIFY(QFile::remove(cups.output()));

    // Turned: lp gets the picture as shown, from a temporary file that is
    // gone once the print is sent.
    backend.rotate(90);
    backend.print();
    QVERIFY(notices.wait(90000));
    QCOMPARE(notices.takeFirst().value(0).toString(), QStringLiteral("Sent photo.png to the printer"));
    QTRY_COMPARE_WITH_TIMEOUT(cups.jobFiles().size(), 2, 30000);
    const QImage sent = QImage::fromData(readFile(cups.jobFiles()[1]), "PNG");
    QCOMPARE(sent.size(), QSize(20, 40));
    QCOMPARE(sent.pixel(19, 0) & 0xffffff, qRgb(255, 0, 0) & 0xffffff);
    QCOMPARE(QDir(temp.path()).entryList(QDir::Files), QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(readFile(cups.output()).contains("%PDF"), 60000);
}

PELMORA_GUI_TEST_MAIN(PrintCupsTest)
#include "tst_printcups.moc"
