#include "framerelay.h"
#include "guitestmain.h"

#include <QSignalSpy>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

QVideoFrame makeFrame(QSize size, qint64 startUs = 0,
                      QVideoFrame::RotationAngle rotation = QVideoFrame::Rotation0)
{
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRA8888));
    frame.setStartTime(startUs);
    frame.setEndTime(startUs + 40000);
    frame.setRotationAngle(rotation);
    return frame;
}

} // namespace

// The frame relay on its own: the gate, the last frame, the output and the
// size news, and the same under ThreadSanitizer with a decoder thread.
class FrameRelayTest : public QObject
{
    Q_OBJECT

private slots:
    void keepsAndForwardsTheLastFrame();
    void gateDropsTheOldMediumsFrames();
    void sizeIsAnnouncedOncePerSize_data();
    void sizeIsAnnouncedOncePerSize();
    void newOutputShowsTheLastFrameAtOnce();
    void nextFrameOutIsAnnouncedOnce();
    void framesWhileTheMediumAndOutputChange();
};

void FrameRelayTest::keepsAndForwardsTheLastFrame()
{
    FrameRelay relay;
    QVideoSink output;
    relay.setOutput(&output);
    QVERIFY(!relay.lastFrame().isValid());
    relay.offer(QVideoFrame());  // nothing to keep
    QVERIFY(!relay.lastFrame().isValid());
    const QVideoFrame frame = makeFrame(QSize(64, 48));
    relay.offer(frame);
    QCOMPARE(relay.lastFrame(), frame);
    QCOMPARE(output.videoFrame(), frame);
}

void FrameRelayTest::gateDropsTheOldMediumsFrames()
{
    FrameRelay relay;
    QVideoSink output;
    relay.setOutput(&output);
    const QVideoFrame old = makeFrame(QSize(64, 48));
    relay.offer(old);

    relay.newMedium(1);
    QVERIFY(!relay.lastFrame().isValid());
    relay.offer(makeFrame(QSize(64, 48), 40000));
    QVERIFY(!relay.lastFrame().isValid());
    QCOMPARE(output.videoFrame(), old);  // not forwarded either

    relay.openGate(false);  // the empty source on the way to the new one
    relay.offer(makeFrame(QSize(64, 48), 80000));
    QVERIFY(!relay.lastFrame().isValid());

    relay.openGate(true);
    const QVideoFrame fresh = makeFrame(QSize(32, 24));
    relay.offer(fresh);
    QCOMPARE(relay.lastFrame(), fresh);
    QCOMPARE(output.videoFrame(), fresh);
}

void FrameRelayTest::sizeIsAnnouncedOncePerSize_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<bool>("turned");
    QTest::newRow("upright") << int(QVideoFrame::Rotation0) << QSize(640, 480) << false;
    QTest::newRow("quarter") << int(QVideoFrame::Rotation90) << QSize(480, 640) << true;
    QTest::newRow("half") << int(QVideoFrame::Rotation180) << QSize(640, 480) << false;
    QTest::newRow("three quarters") << int(QVideoFrame::Rotation270) << QSize(480, 640) << true;
}

void FrameRelayTest::sizeIsAnnouncedOncePerSize()
{
    QFETCH(int, rotation);
    QFETCH(QSize, shown);
    QFETCH(bool, turned);
    FrameRelay relay;
    relay.newMedium(7);
    relay.openGate(true);
    QSignalSpy sizes(&relay, &FrameRelay::frameSizeChanged);
    for (int i = 0; i < 3; ++i)
        relay.offer(makeFrame(QSize(640, 480), i * 40000, QVideoFrame::RotationAngle(rotation)));
    QCOMPARE(sizes.size(), 1);
    QCOMPARE(sizes.first().at(0).toLongLong(), qint64(7));
    QCOMPARE(sizes.first().at(1).toSize(), shown);
    QCOMPARE(sizes.first().at(2).toBool(), turned);

    // A new medium of the same size is announced again, under its own generation.
    relay.newMedium(8);
    relay.openGate(true);
    relay.offer(makeFrame(QSize(640, 480), 0, QVideoFrame::RotationAngle(rotation)));
    QCOMPARE(sizes.size(), 2);
    QCOMPARE(sizes.last().at(0).toLongLong(), qint64(8));
}

void FrameRelayTest::nextFrameOutIsAnnouncedOnce()
{
    FrameRelay relay;
    QSignalSpy out(&relay, &FrameRelay::frameOut);
    QVERIFY(!relay.hasOutput());
    relay.offer(makeFrame(QSize(64, 48)));
    QCOMPARE(out.size(), 0);  // nothing asked for

    // A frame that reaches no output does not answer.
    relay.announceNextFrame();
    relay.offer(makeFrame(QSize(64, 48), 40000));
    QCOMPARE(out.size(), 0);

    QVideoSink output;
    bool outputHadIt = false;
    connect(&output, &QVideoSink::videoFrameChanged, this, [&] { outputHadIt = out.isEmpty(); });
    relay.setOutput(&output);
    QVERIFY(relay.hasOutput());
    relay.offer(makeFrame(QSize(64, 48), 80000));
    QCOMPARE(out.size(), 1);
    QVERIFY(outputHadIt);
    relay.offer(makeFrame(QSize(64, 48), 120000));
    QCOMPARE(out.size(), 1);

    // Neither does a frame the gate drops.
    relay.newMedium(1);
    relay.announceNextFrame();
    relay.offer(makeFrame(QSize(64, 48), 160000));
    QCOMPARE(out.size(), 1);
    relay.openGate(true);
    relay.offer(makeFrame(QSize(64, 48), 200000));
    QCOMPARE(out.size(), 2);

    relay.setOutput(nullptr);
    QVERIFY(!relay.hasOutput());
}

void FrameRelayTest::newOutputShowsTheLastFrameAtOnce()
{
    FrameRelay relay;
    const QVideoFrame paused = makeFrame(QSize(64, 48));
    relay.offer(paused);

    QVideoSink first;
    relay.setOutput(&first);
    QCOMPARE(first.videoFrame(), paused);

    relay.setOutput(nullptr);
    relay.offer(makeFrame(QSize(64, 48), 40000));
    QCOMPARE(first.videoFrame(), paused);  // no longer forwarded

    {
        QVideoSink gone;
        relay.setOutput(&gone);
    }
    // An output that went away without a word is not written to (the
    // sanitizer builds see a write to it).
    relay.offer(makeFrame(QSize(64, 48), 80000));
    QCOMPARE(relay.lastFrame().startTime(), qint64(80000));
}

void FrameRelayTest::framesWhileTheMediumAndOutputChange()
{
    FrameRelay relay;
    QVideoSink playerSink;
    relay.setPlayerSink(&playerSink);
    std::vector<std::unique_ptr<QVideoSink>> outputs;
    for (int i = 0; i < 3; ++i)
        outputs.push_back(std::make_unique<QVideoSink>());
    QSignalSpy sizes(&relay, &FrameRelay::frameSizeChanged);

    std::atomic<bool> done = false;
    std::atomic<int> delivered = 0;
    std::atomic<int> swaps = 0;
    // The decoder offers frames as the player's sink would; sizes change now
    // and then, so size news is sent from that thread too. The other thread
    // swaps the output and reads the last frame as the window and the file
    // actions do. Both are plain threads: the sanitizer's exceptions for
    // Qt's own library never hide a race between them.
    std::thread decoder([&] {
        for (int i = 0; !done; ++i) {
            const QSize size = (i / 50) % 2 ? QSize(64, 48) : QSize(48, 64);
            relay.offer(makeFrame(size, i * 40000,
                                  i % 3 ? QVideoFrame::Rotation0 : QVideoFrame::Rotation90));
            ++delivered;
        }
    });
    std::thread window([&] {
        for (int i = 0; !done; ++i) {
            relay.setOutput(i % 4 ? outputs.at(i % 3).get() : nullptr);
            (void)relay.lastFrame();
            ++swaps;
        }
    });

    for (int round = 0; round < 100; ++round) {
        relay.newMedium(round);
        relay.openGate(round % 2 == 0);
        relay.setRhi(nullptr);
        QTest::qWait(2);
    }
    relay.openGate(true);
    QTRY_VERIFY(delivered > 200 && swaps > 200);
    done = true;
    decoder.join();
    window.join();
    relay.setOutput(nullptr);
    QCOMPARE(relay.takePlayerSink(), &playerSink);
    QVERIFY(!sizes.isEmpty());
}

PELMORA_GUI_TEST_MAIN(FrameRelayTest)
#include "tst_framerelay.moc"
