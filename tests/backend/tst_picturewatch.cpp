#include "picturewatch.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

// The picture watch alone: when a save by another program asks for a reload.
class PictureWatchTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void quickWritesGiveOneReload();
    void renamedSaveStaysWatched();
    void stoppedOrGoneGivesNone();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void PictureWatchTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("edit.png"));
    QVERIFY(writeFile(m_path, "0"));
}

void PictureWatchTest::quickWritesGiveOneReload()
{
    PictureWatch watch;
    // Long enough that a second write lands inside the countdown however
    // slow the machine is; each change must start it afresh.
    watch.setDelay(3000);
    watch.watch(m_path);
    QSignalSpy reloads(&watch, &PictureWatch::reloadDue);
    QList<int> remaining;
    connect(&watch, &PictureWatch::fileChanged, this, [&] { remaining << watch.remainingMs(); });

    QVERIFY(writeFile(m_path, "1"));
    QTRY_VERIFY(!remaining.isEmpty());
    QTRY_VERIFY(watch.remainingMs() < 2000);
    QVERIFY(watch.remainingMs() >= 0);
    const qsizetype seen = remaining.size();
    QVERIFY(writeFile(m_path, "12"));
    QTRY_VERIFY(remaining.size() > seen);
    QVERIFY2(remaining.last() > 2500, qPrintable(QString::number(remaining.last())));
    QTRY_COMPARE_WITH_TIMEOUT(reloads.size(), 1, 15000);
    QCOMPARE(watch.remainingMs(), -1);
}

void PictureWatchTest::renamedSaveStaysWatched()
{
    PictureWatch watch;
    watch.watch(m_path);
    QSignalSpy reloads(&watch, &PictureWatch::reloadDue);
    for (int round = 1; round <= 2; ++round) {
        // How editors save: a new file beside, renamed over the old one.
        const QString temporary = m_dir->filePath(QStringLiteral(".edit.png.tmp"));
        QVERIFY(writeFile(temporary, QByteArray(round, 'x')));
        QVERIFY(QDir().rename(temporary, m_path) || (QFile::remove(m_path) && QDir().rename(temporary, m_path)));
        QTRY_COMPARE_WITH_TIMEOUT(reloads.size(), round, 15000);
    }
    // The file in its new place is watched again: a plain write reloads too.
    QSignalSpy changes(&watch, &PictureWatch::fileChanged);
    QVERIFY(writeFile(m_path, "in place"));
    QTRY_VERIFY_WITH_TIMEOUT(!changes.isEmpty(), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(reloads.size(), 3, 15000);
}

void PictureWatchTest::stoppedOrGoneGivesNone()
{
    PictureWatch watch;
    watch.setDelay(50);
    watch.watch(m_path);
    QSignalSpy changes(&watch, &PictureWatch::fileChanged);
    QSignalSpy reloads(&watch, &PictureWatch::reloadDue);
    QVERIFY(QFile::remove(m_path));
    // The removal is a change and starts the countdown; a file that is not
    // there when it ends is not read again.
    QTRY_VERIFY_WITH_TIMEOUT(!changes.isEmpty(), 15000);
    QTRY_COMPARE(watch.remainingMs(), -1);
    QCOMPARE(reloads.size(), 0);

    QVERIFY(writeFile(m_path, "1"));
    QTRY_COMPARE_WITH_TIMEOUT(reloads.size(), 1, 15000);
    watch.stop();
    QVERIFY(writeFile(m_path, "12"));
    QCoreApplication::processEvents();
    QCOMPARE(reloads.size(), 1);
    QCOMPARE(watch.remainingMs(), -1);
}

QTEST_GUILESS_MAIN(PictureWatchTest)
#include "tst_picturewatch.moc"
