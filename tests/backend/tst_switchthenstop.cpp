#include "backend.h"
#include "files.h"
#include "fixtures.h"
#include "guitestmain.h"
#include "playerbackend.h"
#include "store.h"

#include <QJsonObject>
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

// English and French stereo audio, English SubRip and German ASS
// subtitles. With French remembered, the automatic choice on every load
// switches the audio track and has the player draw the English subtitles
// until their cues are in.
QString languagesClip()
{
    const QString subs = fixtureFolder() + QStringLiteral("/switchlanguages.srt");
    writeFile(subs, "1\n00:00:00,500 --> 00:00:02,000\nHello\n\n"
                    "2\n00:00:02,800 --> 00:00:04,000\nWorld\n");
    return fixture(
        QStringLiteral("switchlanguages.mkv"),
        {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=30", "-f", "lavfi", "-i",
         "sine=duration=30", "-f", "lavfi", "-i", "sine=f=300:duration=30", "-i", subs, "-i", subs,
         "-map", "0", "-map", "1", "-map", "2", "-map", "3", "-map", "4", "-c:v", "libx264",
         "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2", "-c:s:0", "srt", "-c:s:1", "ass",
         "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=fre",
         "-metadata:s:s:0", "language=eng", "-metadata:s:s:1", "language=ger"});
}

constexpr int rounds = 50;

// Returns as soon as the automatic choice has been made: French audio and
// English subtitles. A polling wait would leave the player tens of
// milliseconds to settle first.
bool waitForChoice(Backend &b)
{
    const auto chosen = [&b] { return b.subtitleLabel() == QStringLiteral("English"); };
    if (chosen())
        return true;
    QEventLoop loop;
    QObject::connect(&b, &Backend::tracksChanged, &loop, [&] {
        if (chosen())
            loop.quit();
    });
    QTimer::singleShot(playerWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return chosen();
}

// The Backend's player, for what it really does.
QMediaPlayer *playerOf(Backend &b)
{
    return b.findChild<QMediaPlayer *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

// An audio-track switch, cycled by hand or chosen on load, followed at once
// by a stop or by a move to the next item, again and again: the window must
// never freeze in the player.
class SwitchThenStopTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(!channelsClip().isEmpty());
        QVERIFY(!languagesClip().isEmpty());
    }

    void switchThenStop_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("moveOn");
        QTest::newRow("cycled audio, stop") << false << false << false;
        QTest::newRow("cycled audio, next") << false << false << true;
        // The choice made on load, while the player still starts, asks for
        // a new audio track and the player's own subtitles at once.
        QTest::newRow("automatic audio and subtitles, stop") << true << false << false;
        QTest::newRow("automatic audio and subtitles, next") << true << false << true;
        // Paused as it opens, the player would make that switch with its
        // sinks held, and the new track's sound could not get through.
        QTest::newRow("automatic, paused, stop") << true << true << false;
        QTest::newRow("automatic, paused, next") << true << true << true;
    }

    void switchThenStop()
    {
        QFETCH(bool, automatic);
        QFETCH(bool, paused);
        QFETCH(bool, moveOn);
        PlayerBackend env;
        const QString clip = automatic ? languagesClip() : channelsClip();
        const QString first = freshCopy(clip, env.dir.path());
        const QString second = freshCopy(clip, env.dir.path());
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        if (automatic)
            savePreferences(env.statePath(), {{QStringLiteral("audioLanguage"), QStringLiteral("fr")}});
        Backend &b = env.make();
        Watchdog watchdog(std::chrono::seconds(240));
        b.open({first, second});
        if (paused)
            b.pause();
        for (int round = 0; round < rounds; ++round) {
            QMediaPlayer *player = playerOf(b);
            if (automatic) {
                // Stopped the moment the choice is made, while the player
                // still settles it.
                QVERIFY(waitForChoice(b));
                // Paused, the player switches only once its clock runs.
                if (paused)
                    QCOMPARE(player->activeAudioTrack(), 0);
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(b.audioTracks() == 3 && b.playing(), playerWaitMs);
                const int track = (player->activeAudioTrack() + 1) % 3;
                // The tracks name no language, so nothing is remembered.
                b.cycleAudio();
                // Stopped the moment the player takes the new track.
                QTRY_COMPARE_WITH_TIMEOUT(player->activeAudioTrack(), track, playerWaitMs);
            }
            if (moveOn) {
                QVERIFY(round % 2 ? b.previous() : b.next());
            } else {
                b.close();
                QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);
                b.open({round % 2 ? first : second});
            }
            if (paused)
                b.pause();
            watchdog.next();
        }
        if (paused) {
            QVERIFY(waitForChoice(b));
            b.play();
            QTRY_COMPARE_WITH_TIMEOUT(playerOf(b)->activeAudioTrack(), 1, playerWaitMs);
        }
    }
};

PELMORA_GUI_TEST_MAIN(SwitchThenStopTest)
#include "tst_switchthenstop.moc"
