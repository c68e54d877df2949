#include "backend.h"
#include "backendinternals.h"
#include "files.h"
#include "fixtures.h"
#include "guitestmain.h"
#include "playerbackend.h"
#include "store.h"

#include <QJsonObject>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include <memory>

using I = BackendInternals;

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

} // namespace

// Audio tracks and subtitle choices of real media on GStreamer: labels, the
// automatic choice, cycling with its remembered languages, and cues.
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
    void sinkTextUntilTheCuesAreIn();
    void sidecarCuesFollowSeeks();
    void unreadableSidecarSaysSoOnce();
    void staleCuesAreDropped();
    void setupOnceWhicheverArrivesFirst_data();
    void setupOnceWhicheverArrivesFirst();
    void switchingKeepsPlaying_data();
    void switchingKeepsPlaying();

private:
    void openAndWait(Backend &b, const QString &path);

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

void TracksTest::openAndWait(Backend &b, const QString &path)
{
    b.open({path});
    QTRY_VERIFY_WITH_TIMEOUT(I::tracksReady(b) && b.seekable(), playerWaitMs);
}

void TracksTest::labels()
{
    Backend &b = m_env->make();
    openAndWait(b, tracksClip());
    QCOMPARE(b.audioTracks(), 2);
    QCOMPARE(I::audioLabels(b), QStringList({QStringLiteral("English · Main · stereo"),
                                             QStringLiteral("Français · stereo")}));
    QCOMPARE(I::audioLanguages(b), QStringList({"en", "fr"}));
    QCOMPARE(b.subtitleChoices(), 2);
    QCOMPARE(I::subtitleTracks(b).at(0).label, QStringLiteral("English"));
    QCOMPARE(I::subtitleTracks(b).at(1).label, QStringLiteral("Deutsch"));
    QCOMPARE(I::subtitleTracks(b).at(1).embeddedIndex, 1);
    // The medium's title is the container's, which GStreamer also hands to
    // every track as if it were the track's own.
    QTRY_COMPARE_WITH_TIMEOUT(b.title(), QStringLiteral("The Film"), playerWaitMs);
}

void TracksTest::automaticChoice_data()
{
    QTest::addColumn<QString>("audioPreference");
    QTest::addColumn<QString>("subtitlePreference");
    QTest::addColumn<int>("audio");
    QTest::addColumn<int>("subtitle");
    QTest::newRow("nothing remembered, English audio") << "" << "" << 0 << -1;
    QTest::newRow("French audio brings English subtitles") << "fr" << "" << 1 << 0;
    QTest::newRow("subtitles remembered off") << "fr" << "off" << 1 << -1;
    QTest::newRow("German subtitles remembered") << "" << "de" << 0 << 1;
    QTest::newRow("remembered subtitles missing") << "" << "it" << 0 << -1;
    QTest::newRow("remembered audio missing") << "it" << "" << 0 << -1;
}

void TracksTest::automaticChoice()
{
    QFETCH(QString, audioPreference);
    QFETCH(QString, subtitlePreference);
    QFETCH(int, audio);
    QFETCH(int, subtitle);
    QJsonObject preferences;
    if (!audioPreference.isEmpty())
        preferences.insert(QStringLiteral("audioLanguage"), audioPreference);
    if (!subtitlePreference.isEmpty())
        preferences.insert(QStringLiteral("subtitleLanguage"), subtitlePreference);
    savePreferences(m_env->statePath(), preferences);

    Backend &b = m_env->make();
    openAndWait(b, tracksClip());
    QCOMPARE(I::audioIndex(b), audio);
    QCOMPARE(I::player(b)->activeAudioTrack(), audio);
    QCOMPARE(I::subtitleIndex(b), subtitle);
    // Automatic choices are not remembered.
    b.close();
    QCOMPARE(loadPreferences(m_env->statePath()), preferences);
}

void TracksTest::cyclingRemembersLater()
{
    Backend &b = m_env->make();
    openAndWait(b, tracksClip());
    QSignalSpy tracks(&b, &Backend::tracksChanged);

    b.cycleSubtitles();
    QCOMPARE(I::subtitleIndex(b), 0);
    QCOMPARE(b.subtitleLabel(), QStringLiteral("English"));
    QVERIFY(!loadPreferences(m_env->statePath()).contains(QStringLiteral("subtitleLanguage")));
    QTRY_COMPARE(loadPreferences(m_env->statePath()).value(QStringLiteral("subtitleLanguage")).toString(),
                 QStringLiteral("en"));

    b.cycleSubtitles();
    b.cycleSubtitles();
    QCOMPARE(I::subtitleIndex(b), -1);
    QCOMPARE(b.subtitleLabel(), QString());
    QTRY_COMPARE(loadPreferences(m_env->statePath()).value(QStringLiteral("subtitleLanguage")).toString(),
                 QStringLiteral("off"));

    b.cycleAudio();
    QCOMPARE(I::audioIndex(b), 1);
    QCOMPARE(b.audioLabel(), QStringLiteral("Français · stereo"));
    QTRY_COMPARE(I::player(b)->activeAudioTrack(), 1);
    b.cycleAudio();
    QCOMPARE(I::audioIndex(b), 0);
    QTRY_COMPARE(loadPreferences(m_env->statePath()).value(QStringLiteral("audioLanguage")).toString(),
                 QStringLiteral("en"));
    QVERIFY(tracks.size() >= 5);
}

void TracksTest::embeddedCuesReplaceThePlayersRendering()
{
    savePreferences(m_env->statePath(), {{QStringLiteral("subtitleLanguage"), QStringLiteral("en")}});
    Backend &b = m_env->make();
    openAndWait(b, tracksClip());
    QCOMPARE(I::subtitleIndex(b), 0);
    QTRY_VERIFY_WITH_TIMEOUT(I::subtitleTracks(b).at(0).cuesLoaded, playerWaitMs);
    QCOMPARE(I::player(b)->activeSubtitleTrack(), -1);
    b.pause();
    QTRY_VERIFY(!b.playing());
    const QList<QPair<qint64, QString>> points{
        {1000, "Hello"}, {2200, ""}, {3000, "World"}, {1000, "Hello"}};
    for (const auto &[at, text] : points) {
        b.seek(at);
        QCOMPARE(b.subtitleText(), text);
    }
}

void TracksTest::sinkTextUntilTheCuesAreIn()
{
    Backend &b = m_env->make();
    I::ensurePlayer(b);
    SubtitleTrack embedded;
    embedded.embeddedIndex = 0;
    embedded.cuesLoading = true;
    I::subtitleTracks(b) = {embedded};
    I::subtitleIndex(b) = 0;
    I::position(b) = 1000;
    QSignalSpy texts(&b, &Backend::subtitleTextChanged);

    emit I::videoSink(b)->subtitleTextChanged(QStringLiteral("drawn by the player"));
    QCOMPARE(b.subtitleText(), QStringLiteral("drawn by the player"));
    emit I::videoSink(b)->subtitleTextChanged(QStringLiteral("drawn by the player"));
    QCOMPARE(texts.size(), 1);  // only changes are announced

    I::subtitleTracks(b)[0].cues = {{500, 2000, QStringLiteral("from the cues"), 2000}};
    I::subtitleTracks(b)[0].cuesLoaded = true;
    I::activeCues(b) = I::subtitleTracks(b).at(0).cues;
    emit I::videoSink(b)->subtitleTextChanged(QStringLiteral("still drawn"));
    QCOMPARE(b.subtitleText(), QStringLiteral("from the cues"));
}

void TracksTest::sidecarCuesFollowSeeks()
{
    const QString video = m_env->dir.filePath(QStringLiteral("film.mp4"));
    QVERIFY(QFile::copy(testVideo(6.0, QStringLiteral("64x48"), 10), video));
    writeIn(m_env->dir, QStringLiteral("film.srt"), helloWorld);
    Backend &b = m_env->make();
    openAndWait(b, video);
    QCOMPARE(b.subtitleChoices(), 1);
    QCOMPARE(I::subtitleIndex(b), -1);  // no audio, so no known foreign language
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
    writeIn(m_env->dir, QStringLiteral("film.srt"), QByteArray("\x00\xff\x13garbage\x00\x01", 12));
    Backend &b = m_env->make();
    QSignalSpy notices(&b, &Backend::notice);
    openAndWait(b, video);
    b.cycleSubtitles();
    QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, playerWaitMs);
    QVERIFY(notices.first().first().toString().contains(QStringLiteral("film.srt")));
    QCOMPARE(b.subtitleText(), QString());
    b.cycleSubtitles();  // off
    b.cycleSubtitles();  // the same file again
    QCOMPARE(I::subtitleIndex(b), 0);
    // Whatever a second conversion would say has come once the pool is idle
    // and its result has been handed over.
    QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount() == 0, playerWaitMs);
    QCoreApplication::processEvents();
    QCOMPARE(notices.size(), 1);
    QVERIFY(I::subtitleTracks(b).at(0).cuesLoaded);
    QVERIFY(!I::subtitleTracks(b).at(0).cuesLoading);
}

void TracksTest::staleCuesAreDropped()
{
    const QString oldFile = writeIn(m_env->dir, QStringLiteral("old.en.srt"),
                                    "1\n00:00:00,500 --> 00:00:02,000\nFrom the old film\n");
    const QString newFile = writeIn(m_env->dir, QStringLiteral("new.en.srt"), helloWorld);
    Backend &b = m_env->make();
    I::ensurePlayer(b);
    I::resetMedia(b);
    SubtitleTrack sidecar;
    sidecar.fileIndex = 0;
    sidecar.language = QStringLiteral("en");
    I::subtitleFiles(b) = {{oldFile, QStringLiteral("en"), QStringLiteral("English")}};
    I::subtitleTracks(b) = {sidecar};
    I::setSubtitleTrack(b, 0, false);  // as the automatic choice turns it on
    QVERIFY(I::subtitleTracks(b).at(0).cuesLoading);
    QThreadPool::globalInstance()->waitForDone();  // the old film's cues are posted...
    I::resetMedia(b);                              // ...but the next film came first

    // The next film's own choice at the same index, its cues already in.
    I::subtitleFiles(b) = {{newFile, QStringLiteral("en"), QStringLiteral("English")}};
    sidecar.cues = {{500, 2000, QStringLiteral("Hello"), 2000}};
    sidecar.cuesLoaded = true;
    I::subtitleTracks(b) = {sidecar};
    I::position(b) = 1000;
    I::setSubtitleTrack(b, 0, false);
    QCOMPARE(b.subtitleText(), QStringLiteral("Hello"));
    QSignalSpy notices(&b, &Backend::notice);

    QCoreApplication::processEvents();
    QCOMPARE(b.subtitleText(), QStringLiteral("Hello"));
    QCOMPARE(I::subtitleTracks(b).at(0).cues.value(0).text, QStringLiteral("Hello"));
    QCOMPARE(notices.size(), 0);
}

void TracksTest::setupOnceWhicheverArrivesFirst_data()
{
    QTest::addColumn<bool>("probeFirst");
    QTest::newRow("probe first") << true;
    QTest::newRow("player first") << false;
}

void TracksTest::setupOnceWhicheverArrivesFirst()
{
    QFETCH(bool, probeFirst);
    Backend &b = m_env->make();
    openAndWait(b, tracksClip());
    const MediaInfo info = I::mediaInfo(b);
    // Back to the moment before either source was in.
    I::probed(b) = false;
    I::playerTracksReady(b) = false;
    I::tracksReady(b) = false;
    I::subtitleTracks(b).clear();
    I::audioLabels(b).clear();

    QSignalSpy tracks(&b, &Backend::tracksChanged);
    if (probeFirst)
        I::applyMediaInfo(b, info);
    else
        I::onPlayerTracksChanged(b);
    QCOMPARE(tracks.size(), 0);
    QCOMPARE(b.audioTracks(), 0);
    if (probeFirst)
        I::onPlayerTracksChanged(b);
    else
        I::applyMediaInfo(b, info);
    QVERIFY(I::tracksReady(b));
    QCOMPARE(b.audioTracks(), 2);
    QCOMPARE(b.subtitleChoices(), 2);
    const int afterSetup = int(tracks.size());
    QVERIFY(afterSetup > 0);
    // Later reports of either source do not build the choices again.
    I::subtitleTracks(b)[0].label = QStringLiteral("kept");
    I::onPlayerTracksChanged(b);
    I::applyMediaInfo(b, info);
    QCOMPARE(tracks.size(), afterSetup);
    QCOMPARE(I::subtitleTracks(b).at(0).label, QStringLiteral("kept"));
}

void TracksTest::switchingKeepsPlaying_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("newOutput");
    QTest::addColumn<bool>("paused");
    QTest::newRow("stereo and 5.1") << 0 << 1 << true << false;
    QTest::newRow("5.1 and mono") << 1 << 2 << true << false;
    QTest::newRow("mono and stereo") << 2 << 0 << true << false;
    QTest::newRow("stereo and stereo") << 0 << 3 << false << false;
    QTest::newRow("stereo and 5.1, paused") << 0 << 1 << true << true;
}

// Back and forth a few times, since the crash it guards against comes from
// a race in the player's streaming thread.
void TracksTest::switchingKeepsPlaying()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, newOutput);
    QFETCH(bool, paused);
    const QString clip = channelsClip();
    QVERIFY(!clip.isEmpty());
    Backend &b = m_env->make();
    openAndWait(b, clip);
    I::setAudioTrack(b, from, false);
    QTRY_VERIFY_WITH_TIMEOUT(b.playing() && b.position() > 1000, playerWaitMs);
    QSignalSpy outputs(I::player(b), &QMediaPlayer::audioOutputChanged);
    for (int i = 0; i < 6; ++i) {
        const int track = i % 2 ? from : to;
        if (paused) {
            b.pause();
            QTRY_VERIFY(!b.playing());
        }
        const qint64 before = b.position();
        I::setAudioTrack(b, track, false);
        QCOMPARE(I::audioIndex(b), track);
        QCOMPARE(I::player(b)->activeAudioTrack(), track);
        QCOMPARE(I::player(b)->audioOutput(), I::audioOutput(b));
        QCOMPARE(b.playing(), !paused);
        if (paused)
            b.play();
        // Playing on from where it was, not from the start.
        QTRY_VERIFY_WITH_TIMEOUT(b.playing() && b.position() > before + 500, playerWaitMs);
    }
    QCOMPARE(!outputs.isEmpty(), newOutput);
}

PELMORA_GUI_TEST_MAIN(TracksTest)
#include "tst_tracks.moc"
