/*
 * Drives a real Backend against a fake wpctl that records its runs, and checks what a volume
 * change does. The change shows at once in volume() and volumeChanged; a wpctl run follows about
 * 250 ms later and the write to the preferences file after about 500 ms, both driven by timers
 * that need the event loop. Levels up to 1.0 are left to the player's audio output, and wpctl
 * raises the stream above that. Each test gets its own directory and fake programs, and the fake
 * must be in place or hidden before the Backend is made, since maxVolume depends on it.
 */
#include "backend.h"
#include "fakefilepicker.h"
#include "fakepath.h"
#include "fakeprogram.h"
#include "files.h"
#include "fixtures.h"
#include "guitestmain.h"
#include "playerbackend.h"
#include "processes.h"
#include "store.h"

#include <QAudioOutput>
#include <QDateTime>
#include <QFile>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// A song long enough to play through a test.
QString song()
{
    // The arguments ask ffmpeg for 60 seconds of a generated sine tone. Tests that need it check
    // for an empty path first, so a missing fixture fails there and not as a playback timeout.
    return fixture(QStringLiteral("sine-60s.mka"), {"-f", "lavfi", "-i", "sine=duration=60"});
}

// The audio output the Backend hands its player.
QAudioOutput *audioOutput(Backend &backend)
{
    // The player is looked up among the Backend's QObject children, so it has to stay in that
    // tree. Before the player is made the result is null.
    auto *player = backend.findChild<QMediaPlayer *>();
    return player ? player->audioOutput() : nullptr;
}

// The command line expected of one run, with the level as text in two decimals: for process 4242,
// levelArgs("1.50") gives "set-volume -p 4242 1.50".
QString levelArgs(const char *level)
{
    return QStringLiteral("set-volume -p %1 %2")
        .arg(QCoreApplication::applicationPid())
        .arg(QLatin1String(level));
}


} // namespace

class BackendVolumeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void boostRunsOnceAfterTheLastChange();
    void changesDuringARunEndInOneMoreRun();
    void hangingWpctlIsKilled();
    void playbackStartSetsTheLevelTwice();
    void fullVolumeIsSetOnceThenLeftAlone();
    void missingWpctlCostsNothing();

    void volumeIsLimited_data();
    void volumeIsLimited();
    void nonFiniteVolumeIsIgnored_data();
    void nonFiniteVolumeIsIgnored();
    void storedVolumeIsRounded();
    void unchangedVolumeWritesOnce();
    void muteWritesOnlyMuted();
    void raisingTheVolumeUnmutes();
    void preferencesSurviveARestart();

private:
    // A Backend whose player and audio output exist, as in the window
    // before its first video; unprepared, they come with the first song.
    std::unique_ptr<Backend> makeBackend(bool prepared = true);
    // Plays the song until the player says it plays; again after a pause.
    void startPlaying(Backend &backend);

    // QtTest runs all test functions on one object, so init() replaces these members to keep one
    // test's files and programs out of the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakePath> m_fake;
    // Shared by the Backends a test makes one after another, which is how a restart is played: the
    // second reads what the first wrote.
    QString m_state;
    FakeFilePicker m_picker;
};

void BackendVolumeTest::initTestCase()
{
    // Qt Multimedia picks its backend once per process, so this has to be set before the first
    // player exists.
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
}

void BackendVolumeTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_fake = std::make_unique<FakePath>();
    m_state = m_dir->filePath(QStringLiteral("positions.json"));
}

void BackendVolumeTest::cleanup()
{
    // The tests hold their Backend in a local variable, so it is gone by now and its last write
    // still found the directory.
    m_fake.reset();
    m_dir.reset();
}

// Preparing the player also creates the audio output, which by itself leads to a wpctl run at the
// current volume. Tests that count runs from the start of playback therefore pass false.
std::unique_ptr<Backend> BackendVolumeTest::makeBackend(bool prepared)
{
    Backend::Options options;
    options.statePath = m_state;
    options.picker = &m_picker;
    auto backend = std::make_unique<Backend>(options);
    if (prepared)
        backend->preparePlayer();
    return backend;
}

void BackendVolumeTest::startPlaying(Backend &backend)
{
    if (backend.source().isEmpty())
        backend.open({song()});
    else
        backend.play();
    QTRY_VERIFY_WITH_TIMEOUT(backend.playing(), playerWaitMs);
}

void BackendVolumeTest::boostRunsOnceAfterTheLastChange()
{
    FakeProgram wpctl(*m_fake, QStringLiteral("wpctl"));
    auto backend = makeBackend();
    QCOMPARE(backend->maxVolume(), 1.5);
    // Taken before the first change, so the measured spans can only come out longer than the
    // timers. The limits are 250 ms × 0.95 = 237.5 for the run and 500 ms × 0.95 = 475 for the
    // write.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    backend->setVolume(1.2);
    backend->setVolume(2.0);
    QCOMPARE(backend->volume(), 1.5);
    // Nothing has run the event loop since the changes, so the delayed write cannot have happened
    // yet.
    QVERIFY(!QFile::exists(m_state));

    QTRY_COMPARE(wpctl.runs().size(), 1);
    QCOMPARE(wpctl.commandLines().at(0), levelArgs("1.50"));
    // Qt's coarse timers may fire up to 5 % early.
    QVERIFY(wpctl.runs().at(0).startedMs - before >= 237);
    QTRY_COMPARE(loadPreferences(m_state).value(QStringLiteral("volume")).toDouble(), 1.5);
    QVERIFY(QFileInfo(m_state).lastModified().toMSecsSinceEpoch() - before >= 475);
    // Twice the 250 ms delay, so a second run for the first change, 1.2, would show up by now.
    QTest::qWait(500);
    QCOMPARE(wpctl.runs().size(), 1);
}

void BackendVolumeTest::changesDuringARunEndInOneMoreRun()
{
    FakeProgram wpctl(*m_fake, QStringLiteral("wpctl"));
    wpctl.sleepMs(1000);
    auto backend = makeBackend();
    backend->setVolume(1.1);
    // The first run must have started before the next changes; otherwise they would be gathered
    // into it and no second run would follow.
    QTRY_COMPARE(wpctl.runs().size(), 1);
    for (const double volume : {1.21, 1.22, 1.23, 1.24, 1.25})
        backend->setVolume(volume);

    QTRY_COMPARE(wpctl.runs().size(), 2);
    // Long enough for the second run to end and a third to show up.
    QTest::qWait(1600);
    QCOMPARE(wpctl.commandLines(), QStringList({levelArgs("1.10"), levelArgs("1.25")}));
    // Each run takes a second: overlapping, the second would have started
    // 250 ms after the last change, well within the first.
    const QList<FakeProgram::Run> runs = wpctl.runs();
    QVERIFY(runs.at(1).startedMs - runs.at(0).startedMs >= 1000);
}

void BackendVolumeTest::hangingWpctlIsKilled()
{
    FakeProgram wpctl(*m_fake, QStringLiteral("wpctl"));
    // The fake sleeps longer than the 30 s allowed below, so its process can only disappear in
    // time by being killed.
    wpctl.sleepMs(60000);
    auto backend = makeBackend();
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    backend->setVolume(1.2);
    QTRY_COMPARE(wpctl.runs().size(), 1);
    const FakeProgram::Run run = wpctl.runs().at(0);
    // Shows that the process was alive to begin with; without this the wait below would also pass
    // for a run that ended by itself.
    QVERIFY(!processGone(run.pid));
    QTRY_VERIFY_WITH_TIMEOUT(processGone(run.pid), 30000);
    // 250 ms to the run, then 5000 ms of watchdog, each up to 5 % early.
    QVERIFY(QDateTime::currentMSecsSinceEpoch() - before >= 4987);

    // The kill freed the way for the next run.
    backend->setVolume(1.3);
    QTRY_COMPARE(wpctl.runs().size(), 2);
    QCOMPARE(wpctl.commandLines().at(1), levelArgs("1.30"));
}

void BackendVolumeTest::playbackStartSetsTheLevelTwice()
{
    QVERIFY(!song().isEmpty());
    FakeProgram wpctl(*m_fake, QStringLiteral("wpctl"));
    // The player and its audio output come with the song, which plays at once.
    auto backend = makeBackend(false);
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    startPlaying(*backend);
    // One start of playback sets the level twice: 250 ms after it and again 1500 ms later. The
    // lower limit below is (250 + 1500) × 0.95 = 1662.5 ms.
    QTRY_COMPARE_WITH_TIMEOUT(wpctl.runs().size(), 2, 15000);
    const QList<FakeProgram::Run> runs = wpctl.runs();
    QCOMPARE(wpctl.commandLines(), QStringList({levelArgs("1.00"), levelArgs("1.00")}));
    // 250 ms and then 1500 ms, each up to 5 % early on Qt's coarse timers.
    QVERIFY(runs.at(1).startedMs - before >= 1662);

    // At full volume or below the level is now 1.00 and stays untouched.
    backend->pause();
    QTRY_VERIFY(!backend->playing());
    startPlaying(*backend);
    backend->setVolume(0.8);
    QTest::qWait(800);
    QCOMPARE(wpctl.runs().size(), 2);

    // Above it, every start sets it again.
    backend->setVolume(1.2);
    QTRY_COMPARE(wpctl.runs().size(), 3);
    backend->pause();
    QTRY_VERIFY(!backend->playing());
    startPlaying(*backend);
    // Three runs so far, the third from setVolume(1.2), and two more for this start make five.
    QTRY_COMPARE_WITH_TIMEOUT(wpctl.runs().size(), 5, 15000);
    QCOMPARE(wpctl.commandLines().at(4), levelArgs("1.20"));
}

void BackendVolumeTest::fullVolumeIsSetOnceThenLeftAlone()
{
    FakeProgram wpctl(*m_fake, QStringLiteral("wpctl"));
    // The player's audio output takes the volume once it is made.
    auto backend = makeBackend();
    QTRY_COMPARE(wpctl.runs().size(), 1);
    QCOMPARE(wpctl.commandLines().at(0), levelArgs("1.00"));
    backend->setVolume(0.5);
    backend->toggleMute();
    QTest::qWait(800);
    QCOMPARE(wpctl.runs().size(), 1);
}

void BackendVolumeTest::missingWpctlCostsNothing()
{
    QVERIFY(!song().isEmpty());
    m_fake->hide(QStringLiteral("wpctl"));
    auto backend = makeBackend(false);
    QCOMPARE(backend->maxVolume(), 1.0);
    startPlaying(*backend);
    // Outlasts both attempts of a playback start, 250 + 1500 = 1750 ms, so they have failed before
    // the fake appears.
    QTest::qWait(2000);

    // The failed starts count as runs: at full volume there is nothing left
    // to set, so a wpctl that turns up later is not run for it.
    FakeProgram wpctl(*m_fake, QStringLiteral("wpctl"));
    QSignalSpy changed(backend.get(), &Backend::volumeChanged);
    backend->pause();
    QTRY_VERIFY(!backend->playing());
    startPlaying(*backend);
    backend->setVolume(0.4);
    // Pausing and playing again do not count as volume changes; the one signal comes from
    // setVolume(0.4).
    QCOMPARE(changed.size(), 1);
    QTest::qWait(800);
    QVERIFY(wpctl.runs().isEmpty());
}

void BackendVolumeTest::volumeIsLimited_data()
{
    QTest::addColumn<bool>("wpctl");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("delta");  // NaN: setVolume(value) instead
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("volume");
    // NaN works as the marker because no row needs it as a real step. It has to be tested with
    // isnan(), since NaN compares unequal even to itself.
    const double set = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("above the boost") << true << 1.0 << set << 2.0 << 1.5;
    QTest::newRow("above full without wpctl") << false << 1.0 << set << 1.2 << 1.0;
    QTest::newRow("negative") << true << 0.5 << set << -0.2 << 0.0;
    QTest::newRow("step over full with wpctl") << true << 0.97 << 0.05 << 0.0 << 1.02;
    QTest::newRow("step over full without wpctl") << false << 0.97 << 0.05 << 0.0 << 1.0;
    QTest::newRow("step below zero") << true << 0.03 << -0.05 << 0.0 << 0.0;
    // A step rounds its result, 0.456 + 0.05 = 0.506 to 0.51, whereas setVolume() keeps 0.456 as
    // given.
    QTest::newRow("step rounds to hundredths") << true << 0.456 << 0.05 << 0.0 << 0.51;
}

void BackendVolumeTest::volumeIsLimited()
{
    QFETCH(bool, wpctl);
    QFETCH(double, start);
    QFETCH(double, delta);
    QFETCH(double, value);
    QFETCH(double, volume);
    // An empty script is enough, as only the presence of wpctl matters here. Hiding the name keeps
    // one installed on the machine from being found.
    if (wpctl)
        m_fake->addScript(QStringLiteral("wpctl"), "exit 0");
    else
        m_fake->hide(QStringLiteral("wpctl"));
    auto backend = makeBackend();
    backend->setVolume(start);
    QSignalSpy changed(backend.get(), &Backend::volumeChanged);
    if (std::isnan(delta))
        backend->setVolume(value);
    else
        backend->changeVolume(delta);
    // The signal comes even where the limit leaves the value as it was, as with 1.2 held at 1.0
    // without wpctl.
    QCOMPARE(changed.size(), 1);
    QVERIFY2(std::abs(backend->volume() - volume) < 1e-9, qPrintable(QString::number(backend->volume())));
}

void BackendVolumeTest::nonFiniteVolumeIsIgnored_data()
{
    QTest::addColumn<bool>("change");
    QTest::addColumn<double>("value");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("set NaN") << false << nan;
    QTest::newRow("set infinity") << false << inf;
    QTest::newRow("set minus infinity") << false << -inf;
    QTest::newRow("change by NaN") << true << nan;
    QTest::newRow("change by infinity") << true << inf;
}

void BackendVolumeTest::nonFiniteVolumeIsIgnored()
{
    QFETCH(bool, change);
    QFETCH(double, value);
    FakeProgram wpctl(*m_fake, QStringLiteral("wpctl"));
    auto backend = makeBackend();
    backend->setVolume(0.6);
    // The write for 0.6 has to land and be removed first, so that a file found at the end can only
    // come from the ignored value.
    QTRY_VERIFY(QFile::exists(m_state));
    QVERIFY(QFile::remove(m_state));
    QSignalSpy changed(backend.get(), &Backend::volumeChanged);
    if (change)
        backend->changeVolume(value);
    else
        backend->setVolume(value);
    QCOMPARE(backend->volume(), 0.6);
    QCOMPARE(changed.size(), 0);
    // Destroying the Backend writes what is still pending, so a write wrongly scheduled would show
    // without waiting for its timer.
    backend.reset();
    QVERIFY(!QFile::exists(m_state));
}

void BackendVolumeTest::storedVolumeIsRounded()
{
    auto backend = makeBackend();
    backend->setVolume(0.456);
    QCOMPARE(backend->volume(), 0.456);
    QTRY_COMPARE(loadPreferences(m_state).value(QStringLiteral("volume")).toDouble(), 0.46);
    QVERIFY(readFile(m_state).contains("0.46"));
}

void BackendVolumeTest::unchangedVolumeWritesOnce()
{
    auto backend = makeBackend();
    QSignalSpy changed(backend.get(), &Backend::volumeChanged);
    backend->setVolume(0.7);
    QTRY_VERIFY(QFile::exists(m_state));
    QVERIFY(QFile::remove(m_state));
    backend->setVolume(0.7);
    // Setting the same volume again still emits volumeChanged; it is the write that is left out.
    QCOMPARE(changed.size(), 2);
    QTest::qWait(800);
    backend.reset();
    QVERIFY(!QFile::exists(m_state));
}

void BackendVolumeTest::muteWritesOnlyMuted()
{
    auto backend = makeBackend();
    backend->setVolume(0.4);
    // The first Backend must be gone before the file is replaced, or its pending write could land
    // on top of the prepared contents.
    backend.reset();
    QVERIFY(writeFile(m_state, R"({"preferences":{"volume":0.4,"muted":false}})"));
    backend = makeBackend();
    QSignalSpy changed(backend.get(), &Backend::volumeChanged);
    backend->toggleMute();
    QVERIFY(backend->muted());
    QCOMPARE(backend->volume(), 0.4);
    QCOMPARE(changed.size(), 1);
    // With the old file removed before the delayed write is due, the new one holds just what this
    // Backend changed. A volume key in it would mean that unchanged preferences are written too.
    QVERIFY(QFile::remove(m_state));
    backend.reset();
    QCOMPARE(loadPreferences(m_state).keys(), QStringList{"muted"});
    QCOMPARE(loadPreferences(m_state).value(QStringLiteral("muted")).toBool(), true);
}

void BackendVolumeTest::raisingTheVolumeUnmutes()
{
    auto backend = makeBackend();
    backend->toggleMute();
    // Limited to 0.0, this does not raise the volume, so the mute stays. The next call goes from
    // 0.0 to 0.3 and lifts it.
    backend->setVolume(-0.2);
    QCOMPARE(backend->volume(), 0.0);
    QVERIFY(backend->muted());
    QVERIFY(audioOutput(*backend)->isMuted());

    backend->setVolume(0.3);
    QVERIFY(!backend->muted());
    QVERIFY(!audioOutput(*backend)->isMuted());
    // The Backend's volume is on a logarithmic scale while QAudioOutput takes a linear factor, so
    // the two numbers differ for the same loudness.
    QCOMPARE(audioOutput(*backend)->volume(),
             QAudio::convertVolume(0.3f, QAudio::LogarithmicVolumeScale, QAudio::LinearVolumeScale));
    // Compared as a JSON value because toBool() would also give false for a missing key; here the
    // key must really be stored.
    QTRY_COMPARE(loadPreferences(m_state).value(QStringLiteral("muted")), QJsonValue(false));
}

void BackendVolumeTest::preferencesSurviveARestart()
{
    auto backend = makeBackend();
    backend->setVolume(0.3);
    backend->toggleMute();
    // Ending the old Backend first makes it write its preferences. Assigning the new one directly
    // would construct it, and read the file, before the old one was destroyed.
    backend.reset();
    backend = makeBackend();
    QCOMPARE(backend->volume(), 0.3);
    QVERIFY(backend->muted());
}

PELMORA_GUI_TEST_MAIN(BackendVolumeTest)
#include "tst_backendvolume.moc"
