#include "backend.h"
#include "fixtures.h"
#include "frameoutput.h"
#include "guitestmain.h"
#include "playerbackend.h"
#include "store.h"

#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Resume positions as moving through the playlist and the Trash leave them,
// with the real player on a video long enough to be remembered.
class OpenPositionsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    PlayerBackend m_backend;
    QString m_long;
    QString m_picture;

    Backend &backend() { return *m_backend.backend; }
    QString statePath() const { return m_backend.statePath(); }

    // Plays the long video from the start of a playlist and leaves it at 200 s.
    void playAndSeek(const QStringList &items)
    {
        backend().open(items);
        QTRY_VERIFY_WITH_TIMEOUT(backend().seekable() && backend().duration() > 300000, 15000);
        backend().pause();
        backend().seek(200000);
        QTRY_VERIFY(backend().position() >= 199000);
    }

private slots:
    void initTestCase()
    {
        // Just over the five minutes below which nothing is remembered.
        const QString video = testVideo(301, QStringLiteral("64x48"), 1);
        QVERIFY(!video.isEmpty());
        m_long = m_dir.filePath(QStringLiteral("long.mkv"));
        QVERIFY(QFile::copy(video, m_long));
        QImage image(16, 12, QImage::Format_RGB32);
        image.fill(Qt::green);
        m_picture = m_dir.filePath(QStringLiteral("still.png"));
        QVERIFY(image.save(m_picture));
    }
    void init()
    {
        QFile::remove(statePath());
        m_backend.make();
    }
    void cleanup()
    {
        m_backend.reset();
        QCoreApplication::processEvents();
    }

    void movingOnStoresThePosition()
    {
        playAndSeek({m_long, m_picture});
        QVERIFY(backend().next());
        QTRY_VERIFY(loadPosition(statePath(), m_long) >= 199000);
    }

    void comingBackResumesWhatWasJustStored()
    {
        // The write of the position and the read when coming back follow
        // each other at once; the read must see the write.
        playAndSeek({m_long, m_picture});
        QSignalSpy seeked(&backend(), &Backend::seeked);
        QVERIFY(backend().next());
        QVERIFY(backend().previous());
        QTRY_VERIFY_WITH_TIMEOUT(!seeked.isEmpty(), 15000);
        QVERIFY2(seeked.last().at(0).toLongLong() >= 196000, qPrintable(seeked.last().at(0).toString()));
    }

    // The old pipeline reports itself loaded once more while it stops; the
    // resume jump must reach the new medium, which then plays from there.
    void reopeningResumes()
    {
        playAndSeek({m_long, m_picture});
        const qint64 stored = backend().position();
        backend().open({m_long});
        // Playback resumes three seconds before the place left. The jump
        // itself sets the position at once, wherever it went; only a medium
        // that plays on from there gets beyond it.
        const qint64 from = stored - 3000;
        QTRY_VERIFY2_WITH_TIMEOUT(backend().position() >= from + 1000,
                                  qPrintable(QString::number(backend().position())), 30000);
        QVERIFY2(backend().position() < stored + 30000, qPrintable(QString::number(backend().position())));
        QVERIFY(loadPosition(statePath(), m_long) >= stored - 1000);
    }

    // Opening the video that plays loads it afresh, and its frames come.
    void reopeningShowsFrames()
    {
        FrameOutput output(backend());
        playAndSeek({m_long, m_picture});
        backend().play();
        QTRY_VERIFY_WITH_TIMEOUT(output.count() > 0, 30000);
        backend().open({m_long});
        output.clear();
        // Nothing of the old pipeline is this item's frame: there is none
        // to save until the new one comes.
        backend().saveFrame();
        QVERIFY(m_backend.picker.saves.isEmpty());
        // One frame of the old pipeline may have been on its way.
        QTRY_VERIFY_WITH_TIMEOUT(output.count() >= 2, 30000);
        backend().saveFrame();
        QCOMPARE(m_backend.picker.saves.size(), 1);
    }

    // A place chosen after stop is where the viewer left the file.
    void seekAfterStopIsStored()
    {
        playAndSeek({m_long, m_picture});
        backend().stop();
        QTRY_VERIFY(loadPosition(statePath(), m_long) >= 199000);
        backend().seek(150000);
        QVERIFY(backend().next());
        QTRY_COMPARE(loadPosition(statePath(), m_long), qint64(150000));
    }

    void trashedFileKeepsNoPosition()
    {
        playAndSeek({m_long, m_picture});
        QVERIFY(backend().trash());
        QCOMPARE(backend().source(), QUrl::fromLocalFile(m_picture));
        backend().close();
        QVERIFY(readStore(statePath()).value(QStringLiteral("files")).toObject().isEmpty());
        QVERIFY(backend().undoTrash());
        QCOMPARE(loadPosition(statePath(), m_long), -1);
    }
};

PELMORA_GUI_TEST_MAIN(OpenPositionsTest)
#include "tst_openpositions.moc"
