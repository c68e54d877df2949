#include "backend.h"
#include "fakepath.h"
#include "ffmpeglog.h"
#include "files.h"
#include "fixtures.h"
#include "guitestmain.h"
#include "playerbackend.h"
#include "store.h"
#include "waitfor.h"

#include <QAudioOutput>
#include <QJsonObject>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include <memory>

namespace {

// Well inside each cue, since the player's positions after a seek need not
// be the sought ones exactly.
const QByteArray helloWorld = "1\n00:00:00,500 --> 00:00:02,000\nHello\n\n"
                              "2\n00:00:02,800 --> 00:00:04,000\nWorld\n";

// Video titled "The Film"; English audio titled "Main" and French audio,
// both stereo, so that a switch between them keeps the audio output; English SubRip and German
// ASS subtitles.
QString tracksClip()
{
    const QString subs = fixtureFolder() + QStringLiteral("/hello.srt");
    writeFile(subs, helloWorld);
    return fixture(
        QStringLiteral("tracks.mkv"),
        {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=6",
         "-f", "lavfi", "-i", "sine=duration=6", "-f", "lavfi", "-i", "sine=f=300:duration=6",
         "-i", subs, "-i", subs,
         "-map", "0", "-map", "1", "-map", "2", "-map", "3", "-map", "4",
         "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2",
         "-c:s:0", "srt", "-c:s:1", "ass", "-metadata", "title=The Film",
         "-metadata:s:a:0", "language=eng", "-metadata:s:a:0", "title=Main",
         "-metadata:s:a:1", "language=fre",
         "-metadata:s:s:0", "language=eng", "-metadata:s:s:1", "language=ger"});
}

// Video with stereo, 5.1, mono and stereo audio, in that order; long enough to play
// through a dozen switches under the sanitizers.
QString channelsClip()
{
    return fixture(
        QStringLiteral("channels.mkv"),
        {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=60",
         "-f", "lavfi", "-i", "sine=duration=60", "-f", "lavfi", "-i", "sine=f=300:duration=60",
         "-f", "lavfi", "-i", "sine=f=500:duration=60",
         "-map", "0", "-map", "1", "-map", "2", "-map", "3", "-map", "1",
         "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
         "-ac:a:0", "2", "-ac:a:1", "6", "-ac:a:2", "1", "-ac:a:3", "2"});
}

// The Backend's player, for what it really plays: the Backend says what it
// chose, the player what it does.
QMediaPlayer *playerOf(Backend &b)
{
    return b.findChild<QMediaPlayer *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

// Audio tracks and subtitle choices of real media on GStreamer, through the
// Backend as the window sees it: labels, the automatic choice, cycling with
// its remembered languages, and cues. The rules alone are in tst_trackstate.
class TracksTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void labels();
    void automaticChoice_data();
    void automaticChoice();
    void cyclingRemembersLater();
    void embeddedCuesReplaceThePlayersRendering();
    void sidecarCuesFollowSeeks();
    void unreadableSidecarSaysSoOnce();
    void switchingKeepsPlaying_data();
    void switchingKeepsPlaying();

private:
    // Opens path and waits until its tracks are set up and it can seek.
    void openAndWait(Backend &b, const QString &path, int audioTracks, int subtitleChoices);

    std::unique_ptr<PlayerBackend> m_env;
};

void TracksTest::initTestCase()
{
    QVERIFY(!tracksClip().isEmpty());
}

void TracksTest::init()
{
    m_env = std::make_unique<PlayerBackend>();
}

void TracksTest::cleanup()
{
    m_env.reset();
}

void TracksTest::openAndWait(Backend &b, const QString &path, int audioTracks, int subtitleChoices)
{
    b.open({path});
    QTRY_VERIFY_WITH_TIMEOUT(b.audioTracks() == audioTracks && b.subtitleChoices() == subtitleChoices
                                 && b.seekable(),
                             playerWaitMs);
}

void TracksTest::labels()
{
    Backend &b = m_env->make();
    openAndWait(b, tracksClip(), 2, 2);
    QCOMPARE(b.audioLabel(), QStringLiteral("English · Main · stereo"));
    QCOMPARE(b.subtitleLabel(), QString());
    b.cycleAudio();
    QCOMPARE(b.audioLabel(), QStringLiteral("Français · stereo"));
    b.cycleSubtitles();
    QCOMPARE(b.subtitleLabel(), QStringLiteral("English"));
    b.cycleSubtitles();
    QCOMPARE(b.subtitleLabel(), QStringLiteral("Deutsch"));
    // The medium's title is the container's, which GStreamer also hands to
    // every track as if it were the track's own.
    QTRY_COMPARE_WITH_TIMEOUT(b.title(), QStringLiteral("The Film"), playerWaitMs);
}

void TracksTest::automaticChoice_data()
{
    QTest::addColumn<QString>("audioPreference");
    QTest::addColumn<QString>("subtitlePreference");
    QTest::addColumn<int>("audio");
    QTest::addColumn<QString>("audioLabel");
    QTest::addColumn<QString>("subtitleLabel");
    const QString english = QStringLiteral("English · Main · stereo");
    const QString french = QStringLiteral("Français · stereo");
    QTest::newRow("nothing remembered, English audio") << "" << "" << 0 << english << "";
    QTest::newRow("French audio brings English subtitles") << "fr" << "" << 1 << french << "English";
    QTest::newRow("subtitles remembered off") << "fr" << "off" << 1 << french << "";
    QTest::newRow("German subtitles remembered") << "" << "de" << 0 << english << "Deutsch";
    QTest::newRow("remembered subtitles missing") << "" << "it" << 0 << english << "";
    QTest::newRow("remembered audio missing") << "it" << "" << 0 << english << "";
}

void TracksTest::automaticChoice()
{
    QFETCH(QString, audioPreference);
    QFETCH(QString, subtitlePreference);
    QFETCH(int, audio);
    QFETCH(QString, audioLabel);
    QFETCH(QString, subtitleLabel);
    QJsonObject preferences;
    if (!audioPreference.isEmpty())
        preferences.insert(QStringLiteral("audioLanguage"), audioPreference);
    if (!subtitlePreference.isEmpty())
        preferences.insert(QStringLiteral("subtitleLanguage"), subtitlePreference);
    savePreferences(m_env->statePath(), preferences);

    Backend &b = m_env->make();
    openAndWait(b, tracksClip(), 2, 2);
    QCOMPARE(b.audioLabel(), audioLabel);
    // The player takes the chosen track once its clock runs.
    QTRY_COMPARE_WITH_TIMEOUT(playerOf(b)->activeAudioTrack(), audio, playerWaitMs);
    QCOMPARE(b.subtitleLabel(), subtitleLabel);
    // Automatic choices are not remembered.
    b.close();
    QCOMPARE(loadPreferences(m_env->statePath()), preferences);
}

void TracksTest::cyclingRemembersLater()
{
    Backend &b = m_env->make();
    openAndWait(b, tracksClip(), 2, 2);
    QSignalSpy tracks(&b, &Backend::tracksChanged);

    b.cycleSubtitles();
    QCOMPARE(b.subtitleLabel(), QStringLiteral("English"));
    QVERIFY(!loadPreferences(m_env->statePath()).contains(QStringLiteral("subtitleLanguage")));
    QTRY_COMPARE(loadPreferences(m_env->statePath()).value(QStringLiteral("subtitleLanguage")).toString(),
                 QStringLiteral("en"));

    b.cycleSubtitles();
    b.cycleSubtitles();
    QCOMPARE(b.subtitleLabel(), QString());
    QTRY_COMPARE(loadPreferences(m_env->statePath()).value(QStringLiteral("subtitleLanguage")).toString(),
                 QStringLiteral("off"));

    b.cycleAudio();
    QCOMPARE(b.audioLabel(), QStringLiteral("Français · stereo"));
    QTRY_COMPARE(playerOf(b)->activeAudioTrack(), 1);
    b.cycleAudio();
    QCOMPARE(b.audioLabel(), QStringLiteral("English · Main · stereo"));
    QTRY_COMPARE(loadPreferences(m_env->statePath()).value(QStringLiteral("audioLanguage")).toString(),
                 QStringLiteral("en"));
    QVERIFY(tracks.size() >= 5);
}

void TracksTest::embeddedCuesReplaceThePlayersRendering()
{
    savePreferences(m_env->statePath(), {{QStringLiteral("subtitleLanguage"), QStringLiteral("en")}});
    Backend &b = m_env->make();
    openAndWait(b, tracksClip(), 2, 2);
    QCOMPARE(b.subtitleLabel(), QStringLiteral("English"));
    // The player draws the stream until our own cues of it are in.
    QTRY_COMPARE_WITH_TIMEOUT(playerOf(b)->activeSubtitleTrack(), -1, playerWaitMs);
    b.pause();
    QTRY_VERIFY(!b.playing());
    // The player's text would come later; the cues' comes with the seek.
    // The player may not have drawn the stream at all before the cues came
    // (it takes a track only once its clock runs), so the cues are waited
    // for by what two seeks bring: text the player drew stays as it is
    // through both, while the cues change it at once.
    const auto cuesAreIn = [&] {
        b.seek(1000);
        const bool hello = b.subtitleText() == QStringLiteral("Hello");
        b.seek(3000);
        return hello && b.subtitleText() == QStringLiteral("World");
    };
    // ffmpeg reads the cues out of the file at a low priority, and a busy
    // machine under ThreadSanitizer gives it little time.
    QVERIFY2(waitFor(cuesAreIn, 4 * playerWaitMs), "the cues never came");
    const QList<QPair<qint64, QString>> points{
        {1000, "Hello"}, {2200, ""}, {3000, "World"}, {1000, "Hello"}};
    for (const auto &[at, text] : points) {
        b.seek(at);
        QCOMPARE(b.subtitleText(), text);
    }
}

void TracksTest::sidecarCuesFollowSeeks()
{
    const QString video = m_env->dir.filePath(QStringLiteral("film.mp4"));
    QVERIFY(QFile::copy(testVideo(6.0, QStringLiteral("64x48"), 10), video));
    writeIn(m_env->dir, QStringLiteral("film.srt"), helloWorld);
    Backend &b = m_env->make();
    openAndWait(b, video, 0, 1);
    QCOMPARE(b.subtitleLabel(), QString());  // no audio, so no known foreign language
    b.pause();
    QTRY_VERIFY(!b.playing());
    b.cycleSubtitles();
    b.seek(1000);
    QTRY_COMPARE_WITH_TIMEOUT(b.subtitleText(), QStringLiteral("Hello"), playerWaitMs);
    b.seek(2200);
    QCOMPARE(b.subtitleText(), QString());
    b.seek(3000);
    QCOMPARE(b.subtitleText(), QStringLiteral("World"));
}

void TracksTest::unreadableSidecarSaysSoOnce()
{
    const QString video = m_env->dir.filePath(QStringLiteral("film.mp4"));
    QVERIFY(QFile::copy(testVideo(6.0, QStringLiteral("64x48"), 10), video));
    const QString sidecar =
        writeIn(m_env->dir, QStringLiteral("film.srt"), QByteArray("\x00\xff\x13garbage\x00\x01", 12));
    // The real ffmpeg, each run logged.
    FakePath fake;
    FfmpegLog ffmpeg(fake);
    const auto conversions = [&] {
        int count = 0;
        for (const FakeProgram::Run &run : ffmpeg.runs())
            count += run.args.contains(sidecar) ? 1 : 0;
        return count;
    };
    Backend &b = m_env->make();
    QSignalSpy notices(&b, &Backend::notice);
    openAndWait(b, video, 0, 1);
    b.cycleSubtitles();
    QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, playerWaitMs);
    QVERIFY(notices.first().first().toString().contains(QStringLiteral("film.srt")));
    QCOMPARE(b.subtitleText(), QString());
    const QString label = b.subtitleLabel();
    b.cycleSubtitles();  // off
    b.cycleSubtitles();  // the same file again
    QCOMPARE(b.subtitleLabel(), label);
    // Whatever a second conversion would say has come once every job has
    // ended and its result has been handed over.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(playerWaitMs));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(conversions(), 1);
}

void TracksTest::switchingKeepsPlaying_data()
{
    QTest::addColumn<bool>("paused");
    QTest::newRow("playing") << false;
    QTest::newRow("paused") << true;
}

// Twice round the four tracks (stereo, 5.1, mono, stereo), since the crash
// it guards against comes from a race in the player's streaming thread.
void TracksTest::switchingKeepsPlaying()
{
    QFETCH(bool, paused);
    const QString clip = channelsClip();
    QVERIFY(!clip.isEmpty());
    Backend &b = m_env->make();
    openAndWait(b, clip, 4, 0);
    QMediaPlayer *player = playerOf(b);
    QAudioOutput *output = b.findChild<QAudioOutput *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(player && output);
    QTRY_VERIFY_WITH_TIMEOUT(b.playing() && b.position() > 1000, playerWaitMs);
    for (int i = 0; i < 8; ++i) {
        const int active = player->activeAudioTrack();
        const int track = (active + 1) % 4;
        if (paused) {
            b.pause();
            QTRY_VERIFY(!b.playing());
        }
        QSignalSpy outputs(player, &QMediaPlayer::audioOutputChanged);
        const qint64 before = b.position();
        b.cycleAudio();
        QCOMPARE(b.playing(), !paused);
        // Paused, the player takes the track once its clock runs again.
        if (paused) {
            QCOMPARE(player->activeAudioTrack(), active);
            b.play();
        }
        QTRY_COMPARE_WITH_TIMEOUT(player->activeAudioTrack(), track, playerWaitMs);
        QCOMPARE(player->audioOutput(), output);
        // Only the change from stereo to stereo keeps the output as it is.
        QCOMPARE(outputs.isEmpty(), track == 0);
        // Playing on from where it was, not from the start.
        QTRY_VERIFY_WITH_TIMEOUT(b.playing() && b.position() > before + 500, playerWaitMs);
    }
}

PELMORA_GUI_TEST_MAIN(TracksTest)
#include "tst_tracks.moc"
