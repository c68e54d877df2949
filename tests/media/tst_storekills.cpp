#include "store.h"
#include "storewriter.h"
#include "testhome.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// Writers of the store killed at random moments, many times over: whatever
// they were doing, the next write must land and leave no temporary file.
class TestStoreKills : public QObject
{
    Q_OBJECT

    TestHome m_home;
    QTemporaryDir m_dir;

private slots:
    void randomKillsLoseNoLaterWrite()
    {
        const QString store = m_dir.path() + QStringLiteral("/state/positions.json");
        const QString folder = QFileInfo(store).path();
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u", seed);
        QRandomGenerator random(seed);
        const int rounds = 120;
        for (int round = 0; round < rounds; ++round) {
            QProcess writer;
            writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            writer.start(storeWriter(), {QStringLiteral("store"), store, m_dir.path() + QStringLiteral("/media"),
                                         QStringLiteral("100000")});
            QVERIFY(writer.waitForReadyRead(30000));
            // The moment of the kill is what varies, so this pause is the
            // point of the test, not a wait for something.
            QThread::usleep(random.bounded(0, 30000));
            writer.kill();
            QVERIFY(writer.waitForFinished(30000));

            const QString key = QStringLiteral("round%1").arg(round);
            storePosition(store, key, round + 1);
            const QJsonObject files = readStore(store).value(QLatin1String("files")).toObject();
            QVERIFY2(files.contains(key), qPrintable(QStringLiteral("round %1 lost its write").arg(round)));
            const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            QVERIFY2(left == QStringList{QStringLiteral("positions.json")}, qPrintable(left.join(' ')));
        }
    }
};

QTEST_GUILESS_MAIN(TestStoreKills)
#include "tst_storekills.moc"
