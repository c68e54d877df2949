/*
 * Drives a TrackState by hand, in place of the player and the probe, and watches its getters, its
 * signals and the preferences it leaves in the StateWriter. A test gets its object from make(),
 * then hands over the probe's report with setProbe() and the player's with setPlayerTracks(); only
 * when both are in are the choices set up. After that it cycles, moves the position or feeds
 * player text. Subtitle conversions run on the global thread pool, and their results arrive
 * through the event loop, so tests decide when to let events run and cleanup() has to wait for
 * both.
 */
#include "trackstate.h"

#include "files.h"
#include "fixtures.h"
#include "statewriter.h"
#include "store.h"

#include <QJsonObject>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <memory>

namespace {

// Long enough for an ffmpeg conversion on a busy machine under the sanitizers.
constexpr int convertWaitMs = 60000;

// "Hello" covers 500 to 2000 ms and "World" 2800 to 4000 ms. The tests rely on 1000 and 3000 lying
// inside a cue and on 2200 lying in the gap.
const QByteArray helloWorld = "1\n00:00:00,500 --> 00:00:02,000\nHello\n\n"
                              "2\n00:00:02,800 --> 00:00:04,000\nWorld\n";

// A player track as GStreamer reports it: a language, and the container's
// title handed to every track.
QMediaMetaData playerTrack(const QString &language)
{
    QMediaMetaData track;
    // The metadata holds the QLocale language, not its code, so "en" is stored as
    // QLocale::English. With an empty code the key is left out, as for a track that names no
    // language.
    if (!language.isEmpty())
        track.insert(QMediaMetaData::Language, QVariant::fromValue(QLocale(language).language()));
    // No probed title is "The Film", so a label that shows it must have taken it from the player.
    track.insert(QMediaMetaData::Title, QStringLiteral("The Film"));
    return track;
}

QList<QMediaMetaData> playerTracks(const QStringList &languages)
{
    QList<QMediaMetaData> tracks;
    for (const QString &language : languages)
        tracks << playerTrack(language);
    return tracks;
}

// A probed stream from "language|title|channels" (audio) or
// "language|title|codec" (subtitle); empty parts are unknown.
MediaStream probeStream(const QString &type, const QString &description)
{
    // "eng|Main|2" gives language, title and two channels, while "fre||2" leaves the title empty.
    // An empty channel part reads as 0, which is unknown. The codec falls back to subrip only when
    // the third part is missing, not when it is empty, since value() uses its default only past
    // the end of the list.
    const QStringList parts = description.split(QLatin1Char('|'));
    MediaStream stream;
    stream.type = type;
    stream.language = parts.value(0);
    stream.title = parts.value(1);
    if (type == QLatin1String("audio"))
        stream.channels = parts.value(2).toInt();
    else
        stream.codec = parts.value(2, QStringLiteral("subrip"));
    return stream;
}

MediaInfo probeInfo(const QStringList &audio, const QStringList &subtitles = {})
{
    MediaInfo info;
    for (const QString &description : audio)
        info.streams << probeStream(QStringLiteral("audio"), description);
    for (const QString &description : subtitles)
        info.streams << probeStream(QStringLiteral("subtitle"), description);
    return info;
}

// A video with one English SubRip stream of helloWorld.
QString embeddedSubtitlesClip()
{
    // The subtitle file has to be written before fixture() is called, because the arguments name
    // it as the second input.
    const QString subs = fixtureFolder() + QStringLiteral("/trackstate.srt");
    writeFile(subs, helloWorld);
    return fixture(QStringLiteral("trackstate.mkv"),
                   {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=5", "-i", subs,
                    "-map", "0", "-map", "1", "-c:v", "mpeg4", "-c:s", "srt",
                    "-metadata:s:s:0", "language=eng"});
}

} // namespace

// The track state alone, with the player's reports as plain values: labels,
// the automatic choice made once, what is remembered, the text shown, and
// conversions that come back late.
class TrackStateTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void audioLabels_data();
    void audioLabels();
    void subtitleLabels_data();
    void subtitleLabels();
    void automaticChoice_data();
    void automaticChoice();
    void setupOnceWhicheverArrivesFirst_data();
    void setupOnceWhicheverArrivesFirst();
    void cyclingRemembers();
    void sidecarTextFollowsThePosition_data();
    void sidecarTextFollowsThePosition();
    void playerTextUntilTheCuesAreIn();
    void unreadableFileSaysSoOnce();
    void staleCuesAreDropped();

private:
    // A fresh TrackState for a new medium, its preferences from prefs.
    TrackState &make(const QJsonObject &prefs = {});
    QString write(const QString &name, const QByteArray &bytes) { return writeIn(*m_dir, name, bytes); }

    // Each member needs the one before it: the writer's file lies in the folder, and TrackState is
    // built on the writer. Members are destroyed in reverse, which keeps that order even without
    // cleanup().
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StateWriter> m_writer;
    std::unique_ptr<TrackState> m_tracks;
};

void TrackStateTest::init()
{
    // Qt Test calls this before every row as well as every test, so no row sees the files or
    // preferences of another.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TrackStateTest::cleanup()
{
    // The order matters. TrackState goes before the writer it was given. Then the pool is waited
    // for, since a conversion may still be reading a file in the folder, and the events it posted
    // are run. Only then is the folder removed.
    m_tracks.reset();
    m_writer.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    m_dir.reset();
}

TrackState &TrackStateTest::make(const QJsonObject &prefs)
{
    // The preferences are saved before the writer is built, so that it has them from the start.
    // Each test calls make() once, and the reference it returns is good until cleanup().
    const QString state = m_dir->filePath(QStringLiteral("positions.json"));
    if (!prefs.isEmpty())
        savePreferences(state, prefs);
    m_writer = std::make_unique<StateWriter>(state);
    m_tracks = std::make_unique<TrackState>(*m_writer);
    m_tracks->newMedium(makeCancelFlag());
    return *m_tracks;
}

void TrackStateTest::audioLabels_data()
{
    QTest::addColumn<QStringList>("player");
    QTest::addColumn<QStringList>("probe");
    QTest::addColumn<QStringList>("labels");
    // A label joins language, title and channels and skips whatever is unknown, so the French
    // track, which has no title, becomes "Français · stereo".
    QTest::newRow("the probe's titles, not the container's")
        << QStringList{"en", "fr"} << QStringList{"eng|Main|2", "fre||2"}
        << QStringList{"English · Main · stereo", "Français · stereo"};
    QTest::newRow("the probe's language where the player names none")
        << QStringList{"", ""} << QStringList{"ger||1", "||6"} << QStringList{"Deutsch · mono", "6"};
    // With nothing probed for the track, even the container's title is better than none.
    QTest::newRow("no probed stream: the player's title")
        << QStringList{"it"} << QStringList{} << QStringList{"Italiano · The Film"};
    // The numbers in labels start at 1, although the indexes start at 0.
    QTest::newRow("nothing known: numbered")
        << QStringList{"", ""} << QStringList{"||0", "||0"} << QStringList{"Track 1", "Track 2"};
}

void TrackStateTest::audioLabels()
{
    QFETCH(QStringList, player);
    QFETCH(QStringList, probe);
    QFETCH(QStringList, labels);
    TrackState &tracks = make();
    tracks.setProbe(QString(), probeInfo(probe), {});
    // The three parts are audio tracks, subtitle tracks and the active audio track. With 0 active
    // and nothing remembered, the current label has to be the first.
    tracks.setPlayerTracks({playerTracks(player), {}, 0});
    QCOMPARE(tracks.audioLabels(), labels);
    QCOMPARE(tracks.audioLabel(), labels.first());
}

void TrackStateTest::subtitleLabels_data()
{
    QTest::addColumn<QStringList>("player");
    QTest::addColumn<QStringList>("probe");
    QTest::addColumn<QStringList>("labels");
    // The player's track carries "The Film" as its title; "Forced" shows that the probe's title is
    // used instead.
    QTest::newRow("the stream's own title")
        << QStringList{"en"} << QStringList{"eng|Forced|subrip"} << QStringList{"English · Forced"};
    QTest::newRow("the probe's language")
        << QStringList{""} << QStringList{"ger||ass"} << QStringList{"Deutsch", "Film (fr)"};
    QTest::newRow("nothing known: numbered")
        << QStringList{"", ""} << QStringList{"||subrip", "||subrip"}
        << QStringList{"Subtitles 1", "Subtitles 2", "Film (fr)"};
    // The picture stream gives no label, and German, the player's second track, comes first. A
    // label is therefore not at its player track's index.
    QTest::newRow("pictures left out, files after the streams")
        << QStringList{"en", "de"} << QStringList{"eng||hdmv_pgs_subtitle", "ger||subrip"}
        << QStringList{"Deutsch", "Film (fr)"};
}

void TrackStateTest::subtitleLabels()
{
    QFETCH(QStringList, player);
    QFETCH(QStringList, probe);
    QFETCH(QStringList, labels);
    TrackState &tracks = make();
    QList<subtitles::SubtitleFile> files;
    // The expected labels also steer the setup: a row ending in "Film (fr)" gets the file. It is
    // never written to disk, since only its name and language matter here.
    if (labels.last() == QLatin1String("Film (fr)"))
        files << subtitles::SubtitleFile{m_dir->filePath(QStringLiteral("film.fr.srt")),
                                         QStringLiteral("fr"), QStringLiteral("Film (fr)")};
    tracks.setProbe(QString(), probeInfo({}, probe), files);
    tracks.setPlayerTracks({{}, playerTracks(player), -1});
    QCOMPARE(tracks.subtitleLabels(), labels);
}

void TrackStateTest::automaticChoice_data()
{
    QTest::addColumn<QString>("audioPreference");
    QTest::addColumn<QString>("subtitlePreference");
    QTest::addColumn<QString>("language");
    // "subtitle" counts the choices, with the English stream at 0 and the German file at 1.
    // "playerSubtitle" is the track the player is asked to draw, and -1 asks for none.
    QTest::addColumn<int>("audio");
    QTest::addColumn<int>("subtitle");
    QTest::addColumn<int>("playerSubtitle");
    // English and French audio; an English stream and a German file.
    QTest::newRow("nothing remembered, audio in the interface's language") << "" << "" << "en" << 0 << -1 << -1;
    // English audio is foreign to a German interface, so the German file at 1 is chosen. The
    // player cannot draw a file's text for us, hence -1.
    QTest::newRow("audio foreign to the interface brings its subtitles") << "" << "" << "de" << 0 << 1 << -1;
    // French audio with an English interface picks the embedded stream, and the player is asked to
    // draw its track 0 until the cues have been converted.
    QTest::newRow("remembered audio, English subtitles") << "fr" << "" << "en" << 1 << 0 << 0;
    QTest::newRow("remembered off") << "fr" << "off" << "en" << 1 << -1 << -1;
    QTest::newRow("remembered subtitles") << "" << "de" << "en" << 0 << 1 << -1;
    QTest::newRow("remembered audio missing: the player's") << "it" << "" << "en" << 0 << -1 << -1;
}

void TrackStateTest::automaticChoice()
{
    QFETCH(QString, audioPreference);
    QFETCH(QString, subtitlePreference);
    QFETCH(QString, language);
    QFETCH(int, audio);
    QFETCH(int, subtitle);
    QFETCH(int, playerSubtitle);
    QJsonObject prefs;
    if (!audioPreference.isEmpty())
        prefs.insert(QStringLiteral("audioLanguage"), audioPreference);
    if (!subtitlePreference.isEmpty())
        prefs.insert(QStringLiteral("subtitleLanguage"), subtitlePreference);
    TrackState &tracks = make(prefs);
    // The language and the spies have to be in place before the reports, because the choice is
    // made and announced inside the second of the two calls below.
    tracks.setLanguage(language);
    QSignalSpy audioWanted(&tracks, &TrackState::audioTrackWanted);
    QSignalSpy subtitleWanted(&tracks, &TrackState::playerSubtitleWanted);
    QSignalSpy ready(&tracks, &TrackState::choicesReady);
    // The file is really written, since the rows that choose it have it converted.
    const QString file = write(QStringLiteral("film.de.srt"), helloWorld);
    tracks.setProbe(QString(), probeInfo({"eng||2", "fre||2"}, {"eng||subrip"}),
                    {{file, QStringLiteral("de"), QStringLiteral("Deutsch (film.de.srt)")}});
    tracks.setPlayerTracks({playerTracks({"en", "fr"}), playerTracks({"en"}), 0});

    QCOMPARE(ready.size(), 1);
    QCOMPARE(tracks.audioIndex(), audio);
    // If no signal came, value(0).value(0) is an invalid QVariant and reads as 0. Rows expecting
    // track 0 thus hold with or without a request, while those expecting 1 need one.
    QCOMPARE(audioWanted.value(0).value(0).toInt(), audio);
    QCOMPARE(tracks.subtitleIndex(), subtitle);
    // No events have run since the reports, so a finished conversion cannot have changed the
    // request to -1 yet.
    QCOMPARE(subtitleWanted.last().first().toInt(), playerSubtitle);
    // Automatic choices are not remembered.
    QCOMPARE(m_writer->preference(QStringLiteral("audioLanguage")).toString(), audioPreference);
    QCOMPARE(m_writer->preference(QStringLiteral("subtitleLanguage")).toString(), subtitlePreference);
}

void TrackStateTest::setupOnceWhicheverArrivesFirst_data()
{
    QTest::addColumn<bool>("probeFirst");
    QTest::newRow("probe first") << true;
    QTest::newRow("player first") << false;
}

void TrackStateTest::setupOnceWhicheverArrivesFirst()
{
    QFETCH(bool, probeFirst);
    TrackState &tracks = make();
    const MediaInfo info = probeInfo({"eng||2", "fre||2"}, {"eng||subrip", "ger||ass"});
    const TrackState::PlayerTracks player{playerTracks({"en", "fr"}), playerTracks({"en", "de"}), 0};
    QSignalSpy changes(&tracks, &TrackState::tracksChanged);
    QSignalSpy ready(&tracks, &TrackState::choicesReady);
    if (probeFirst)
        tracks.setProbe(QString(), info, {});
    else
        tracks.setPlayerTracks(player);
    // One report alone must show nothing: no signal, no labels and not ready, whichever it was.
    QCOMPARE(changes.size(), 0);
    QVERIFY(!tracks.ready());
    QCOMPARE(tracks.audioLabels(), QStringList());
    if (probeFirst)
        tracks.setPlayerTracks(player);
    else
        tracks.setProbe(QString(), info, {});
    QVERIFY(tracks.ready());
    QCOMPARE(ready.size(), 1);
    QCOMPARE(tracks.audioLabels().size(), 2);
    QCOMPARE(tracks.subtitleLabels().size(), 2);

    // Later reports of either kind leave the choices as they are.
    tracks.chooseAudio(1, false);
    tracks.chooseSubtitle(1, false);
    // Counted after both choices, so that their own signals do not matter. Both now stand at 1
    // while the player's report still names audio track 0, so a second setup would show as a jump
    // back.
    const qsizetype afterChoice = changes.size();
    tracks.setPlayerTracks(player);
    tracks.setProbe(QString(), info, {});
    QCOMPARE(ready.size(), 1);
    QCOMPARE(changes.size(), afterChoice);
    QCOMPARE(tracks.audioIndex(), 1);
    QCOMPARE(tracks.subtitleIndex(), 1);
}

void TrackStateTest::cyclingRemembers()
{
    TrackState &tracks = make();
    // The second audio track has no language in either report, which is what the audio half of
    // this test needs.
    tracks.setProbe(QString(), probeInfo({"eng||2", "||2"}, {"eng||subrip"}), {});
    tracks.setPlayerTracks({playerTracks({"en", ""}), playerTracks({"en"}), 0});
    // Created after the setup, the spy sees only what the cycling asks for.
    QSignalSpy audioWanted(&tracks, &TrackState::audioTrackWanted);

    // English audio leaves subtitles off at first. With a single choice the cycle runs from -1 to
    // 0 and back to -1.
    tracks.cycleSubtitles();
    QCOMPARE(tracks.subtitleLabel(), QStringLiteral("English"));
    QCOMPARE(m_writer->preference(QStringLiteral("subtitleLanguage")).toString(), QStringLiteral("en"));
    tracks.cycleSubtitles();
    QCOMPARE(tracks.subtitleIndex(), -1);
    // Turning subtitles off is remembered as a word of its own, which keeps it apart from having
    // no preference at all.
    QCOMPARE(m_writer->preference(QStringLiteral("subtitleLanguage")).toString(), QStringLiteral("off"));

    // A track without a language is played but leaves the remembered one.
    tracks.cycleAudio();
    QCOMPARE(tracks.audioIndex(), 1);
    QCOMPARE(audioWanted.last().first().toInt(), 1);
    QVERIFY(m_writer->preference(QStringLiteral("audioLanguage")).isUndefined());
    // From the last track, 1, the cycle wraps round to 0, whose language is known and is therefore
    // stored.
    tracks.cycleAudio();
    QCOMPARE(tracks.audioIndex(), 0);
    QCOMPARE(m_writer->preference(QStringLiteral("audioLanguage")).toString(), QStringLiteral("en"));
    // Out of range is no choice at all.
    tracks.chooseAudio(2, true);
    // With two tracks the valid indexes are 0 and 1. Asking for 2 moves nothing and sends no
    // request, so the count stays at the two made by cycling.
    QCOMPARE(tracks.audioIndex(), 0);
    QCOMPARE(audioWanted.size(), 2);
}

void TrackStateTest::sidecarTextFollowsThePosition_data()
{
    QTest::addColumn<qint64>("at");
    QTest::addColumn<QString>("text");
    // A cue includes its start and excludes its end: 500 shows "Hello" and 499 does not, 1999
    // still shows it and 2000 no longer does.
    QTest::newRow("before the first cue") << qint64(499) << "";
    QTest::newRow("first cue's start") << qint64(500) << "Hello";
    QTest::newRow("first cue's last millisecond") << qint64(1999) << "Hello";
    QTest::newRow("between the cues") << qint64(2000) << "";
    QTest::newRow("second cue") << qint64(3000) << "World";
    QTest::newRow("after the last cue") << qint64(5000) << "";
}

void TrackStateTest::sidecarTextFollowsThePosition()
{
    QFETCH(qint64, at);
    QFETCH(QString, text);
    TrackState &tracks = make({{QStringLiteral("subtitleLanguage"), QStringLiteral("en")}});
    const QString file = write(QStringLiteral("film.en.srt"), helloWorld);
    tracks.setProbe(QString(), MediaInfo(), {{file, QStringLiteral("en"), QStringLiteral("English")}});
    // The player has nothing to report here, but the call is still needed, since the choices wait
    // for both reports.
    tracks.setPlayerTracks({});
    QCOMPARE(tracks.subtitleIndex(), 0);
    // First wait inside a cue until its text appears. Several rows expect an empty text, which
    // would also be seen while the cues are still missing and would prove nothing.
    tracks.setPosition(1000);
    QTRY_COMPARE_WITH_TIMEOUT(tracks.subtitleText(), QStringLiteral("Hello"), convertWaitMs);
    tracks.setPosition(at);
    // Compared without waiting: once the cues are in, setPosition() brings the text up to date
    // before it returns.
    QCOMPARE(tracks.subtitleText(), text);
}

void TrackStateTest::playerTextUntilTheCuesAreIn()
{
    const QString clip = embeddedSubtitlesClip();
    QVERIFY(!clip.isEmpty());
    TrackState &tracks = make({{QStringLiteral("subtitleLanguage"), QStringLiteral("en")}});
    QSignalSpy subtitleWanted(&tracks, &TrackState::playerSubtitleWanted);
    QSignalSpy texts(&tracks, &TrackState::subtitleTextChanged);
    // The clip's real path is given because the cues are converted out of the file itself.
    tracks.setProbe(clip, probeInfo({}, {"eng||subrip"}), {});
    tracks.setPlayerTracks({{}, playerTracks({"en"}), -1});
    // Set inside the first cue, so that "Hello" shows as soon as the cues arrive, with no further
    // move.
    tracks.setPosition(1000);
    // The conversion's result is only taken in when events run.
    QCOMPARE(subtitleWanted.last().first().toInt(), 0);
    tracks.setPlayerText(QStringLiteral("drawn by the player"));
    QCOMPARE(tracks.subtitleText(), QStringLiteral("drawn by the player"));
    tracks.setPlayerText(QStringLiteral("drawn by the player"));
    QCOMPARE(texts.size(), 1);  // only changes are announced

    // Our own cues are in: the player draws nothing, and its text is ignored.
    QTRY_COMPARE_WITH_TIMEOUT(subtitleWanted.last().first().toInt(), -1, convertWaitMs);
    QCOMPARE(tracks.subtitleText(), QStringLiteral("Hello"));
    tracks.setPlayerText(QStringLiteral("still drawn"));
    QCOMPARE(tracks.subtitleText(), QStringLiteral("Hello"));
    // In the gap the text must be empty, not fall back to what the player last sent.
    tracks.setPosition(2200);
    QCOMPARE(tracks.subtitleText(), QString());
}

void TrackStateTest::unreadableFileSaysSoOnce()
{
    TrackState &tracks = make();
    // The length is given because the data starts with a zero byte, at which a QByteArray made
    // from the bare literal would stop.
    const QString file = write(QStringLiteral("film.srt"), QByteArray("\x00\xff\x13garbage\x00\x01", 12));
    tracks.setProbe(QString(), MediaInfo(), {{file, QString(), QStringLiteral("film.srt")}});
    tracks.setPlayerTracks({});
    QSignalSpy notices(&tracks, &TrackState::notice);
    // Without audio or a remembered language nothing is chosen at setup, so this first step
    // selects the file and starts its conversion.
    tracks.cycleSubtitles();
    QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, convertWaitMs);
    QVERIFY(notices.first().first().toString().contains(QStringLiteral("film.srt")));
    QCOMPARE(tracks.subtitleText(), QString());
    tracks.cycleSubtitles();  // off
    tracks.cycleSubtitles();  // the same file again
    // The file is selected again, so the count below shows that choosing it anew brings no second
    // notice.
    QCOMPARE(tracks.subtitleIndex(), 0);
    // Whatever a second conversion would say has come once every job has
    // ended and its result has been handed over.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(notices.size(), 1);
}

// A conversion started by one medium's automatic choice comes back after
// the next medium has set up its own choices at the same number.
void TrackStateTest::staleCuesAreDropped()
{
    // This cue also covers 1000 ms, the position checked at the end, so cues taken from the wrong
    // film would show a different text there.
    const QString oldFile = write(QStringLiteral("old.en.srt"),
                                  "1\n00:00:00,500 --> 00:00:02,000\nFrom the old film\n");
    const QString newFile = write(QStringLiteral("new.en.srt"), helloWorld);
    TrackState &tracks = make();
    QSignalSpy notices(&tracks, &TrackState::notice);

    // French audio brings English subtitles with it.
    tracks.setProbe(QString(), MediaInfo(), {{oldFile, QStringLiteral("en"), QStringLiteral("English")}});
    tracks.setPlayerTracks({playerTracks({"fr"}), {}, 0});
    QCOMPARE(tracks.subtitleIndex(), 0);
    // Waiting for the pool runs no events on this thread, which keeps the finished result queued
    // until processEvents() further down.
    QThreadPool::globalInstance()->waitForDone();  // the old film's cues are posted...

    tracks.newMedium(makeCancelFlag());  // ...but the next film came first
    // English audio: its subtitles start off.
    tracks.setProbe(QString(), MediaInfo(), {{newFile, QStringLiteral("en"), QStringLiteral("English")}});
    tracks.setPlayerTracks({playerTracks({"en"}), {}, 0});
    QCOMPARE(tracks.subtitleIndex(), -1);
    // Now the old result is delivered, with the new film's choices already set up. It must neither
    // fill in cues nor raise a notice.
    QCoreApplication::processEvents();

    tracks.setPosition(1000);
    // This selects index 0, the number the old film's file had. Cues kept by number alone would be
    // mistaken for this file's.
    tracks.cycleSubtitles();
    QTRY_COMPARE_WITH_TIMEOUT(tracks.subtitleText(), QStringLiteral("Hello"), convertWaitMs);
    QCOMPARE(notices.size(), 0);
}

QTEST_GUILESS_MAIN(TrackStateTest)
#include "tst_trackstate.moc"
