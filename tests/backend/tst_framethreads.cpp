#include "backend.h"
#include "backendinternals.h"
#include "fixtures.h"
#include "guitestmain.h"
#include "playerbackend.h"

#include <QSignalSpy>
#include <QVideoFrameFormat>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using I = BackendInternals;

// The frame path under ThreadSanitizer: frames arrive on another thread
// while the GUI thread changes the medium, swaps the output, reads the last
// frame and finally destroys the Backend.
class FrameThreadsTest : public QObject
{
    Q_OBJECT

private slots:
    void framesWhileTheMediumAndOutputChange();
    void destroyedWhilePlaying();
};

void FrameThreadsTest::framesWhileTheMediumAndOutputChange()
{
    PlayerBackend env;
    Backend &b = env.make();
    I::ensurePlayer(b);
    std::vector<std::unique_ptr<QVideoSink>> outputs;
    for (int i = 0; i < 3; ++i)
        outputs.push_back(std::make_unique<QVideoSink>());

    std::atomic<bool> done = false;
    std::atomic<int> delivered = 0;
    std::atomic<int> swaps = 0;
    // The decoder calls the handler as the sink's direct connection would;
    // sizes change now and then, so size changes are posted too. The other
    // thread swaps the output and reads the last frame as the window and the
    // file actions do. Both are plain threads: the sanitizer's exceptions
    // for Qt's own library never hide a race between them.
    std::thread decoder([&] {
        for (int i = 0; !done; ++i) {
            const QSize size = (i / 50) % 2 ? QSize(64, 48) : QSize(48, 64);
            QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRA8888));
            frame.setStartTime(i * 40000);
            frame.setEndTime(i * 40000 + 40000);
            frame.setRotationAngle(i % 3 ? QVideoFrame::Rotation0 : QVideoFrame::Rotation90);
            I::onVideoFrame(b, frame);
            ++delivered;
        }
    });
    std::thread window([&] {
        for (int i = 0; !done; ++i) {
            b.setVideoSink(i % 4 ? outputs.at(i % 3).get() : nullptr);
            (void)I::lastFrameCopy(b);
            ++swaps;
        }
    });

    for (int round = 0; round < 100; ++round) {
        I::resetMedia(b);
        I::onPlayerSourceChanged(b);
        QTest::qWait(2);
    }
    QTRY_VERIFY(delivered > 200 && swaps > 200);
    done = true;
    decoder.join();
    window.join();
    b.setVideoSink(nullptr);
    outputs.clear();
    env.backend.reset();
    QCoreApplication::processEvents();  // size changes posted to the gone Backend
}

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
