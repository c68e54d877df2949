#include "backend.h"
#include "fixtures.h"
#include "guitestmain.h"
#include "playerbackend.h"

#include <QSignalSpy>
#include <QtTest>

// The Backend's frame path under ThreadSanitizer: real frames arrive on the
// player's threads while the medium and the output change, and the Backend
// is destroyed while they still come. The relay's own threads are in
// tst_framerelay.
class FrameThreadsTest : public QObject
{
    Q_OBJECT

private slots:
    void destroyedWhilePlaying();
};

void FrameThreadsTest::destroyedWhilePlaying()
{
    PlayerBackend env;
    const QString first = testVideo(4.0, QStringLiteral("160x120"), 25);
    const QString second = testVideo(4.0, QStringLiteral("96x64"), 25);
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    Backend &b = env.make();
    QVideoSink output;
    b.setVideoSink(&output);
    b.open({first, second});
    QTRY_VERIFY_WITH_TIMEOUT(output.videoFrame().isValid(), playerWaitMs);
    QVERIFY(b.next());
    QVideoSink other;
    b.setVideoSink(&other);
    QTRY_VERIFY_WITH_TIMEOUT(b.videoSize() == QSize(96, 64), playerWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(b.playing(), playerWaitMs);
    // Destroyed while frames still come.
    env.backend.reset();
    QCoreApplication::processEvents();
}

PELMORA_GUI_TEST_MAIN(FrameThreadsTest)
#include "tst_framethreads.moc"
