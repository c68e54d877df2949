#include "backend.h"
#include "fixtures.h"
#include "guitestmain.h"
#include "playerbackend.h"

#include <QMediaPlayer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// A hang in the player blocks the thread that would notice it; this one
// ends the run with a message instead, after a budget far beyond any round.
class Watchdog
{
public:
    explicit Watchdog(std::chrono::seconds budget)
        : m_thread([this, budget] {
              std::unique_lock lock(m_mutex);
              while (!m_done) {
                  const int round = m_round;
                  if (!m_wake.wait_for(lock, budget, [&] { return m_done || m_round != round; }))
                      qFatal("round %d hung for %lld s", round, qint64(budget.count()));
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void next()
    {
        {
            const std::lock_guard lock(m_mutex);
            ++m_round;
        }
        m_wake.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_round = 0;
    bool m_done = false;
    std::thread m_thread;
};

// Stereo, 5.1 and mono audio: a switch between them gives the player a new
// audio output, the switch that GStreamer's threads settle slowest.
QString channelsClip()
{
    return fixture(
        QStringLiteral("switchchannels.mkv"),
        {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=30", "-f", "lavfi", "-i",
         "sine=duration=30", "-f", "lavfi", "-i", "sine=f=300:duration=30", "-map", "0", "-map", "1",
         "-map", "2", "-map", "1", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac:a:0",
         "2", "-ac:a:1", "6", "-ac:a:2", "1"});
}

constexpr int rounds = 50;

// The Backend's player, for what it really does.
QMediaPlayer *playerOf(Backend &b)
{
    return b.findChild<QMediaPlayer *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

// An audio-track switch followed at once by a stop, or by a move to the
// next item, again and again: the window must never freeze in the player.
class SwitchThenStopTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(!channelsClip().isEmpty()); }

    void switchThenStop_data()
    {
        QTest::addColumn<bool>("moveOn");
        QTest::newRow("stop") << false;
        QTest::newRow("next") << true;
    }

    void switchThenStop()
    {
        QFETCH(bool, moveOn);
        PlayerBackend env;
        const QString first = freshCopy(channelsClip(), env.dir.path());
        const QString second = freshCopy(channelsClip(), env.dir.path());
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        Backend &b = env.make();
        Watchdog watchdog(std::chrono::seconds(240));
        b.open({first, second});
        for (int round = 0; round < rounds; ++round) {
            QTRY_VERIFY_WITH_TIMEOUT(b.audioTracks() == 3 && b.playing(), playerWaitMs);
            QMediaPlayer *player = playerOf(b);
            const int track = (player->activeAudioTrack() + 1) % 3;
            // The tracks name no language, so nothing is remembered.
            b.cycleAudio();
            QCOMPARE(player->activeAudioTrack(), track);
            if (moveOn) {
                QVERIFY(round % 2 ? b.previous() : b.next());
            } else {
                b.close();
                QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);
                b.open({round % 2 ? first : second});
            }
            watchdog.next();
        }
    }
};

PELMORA_GUI_TEST_MAIN(SwitchThenStopTest)
#include "tst_switchthenstop.moc"
