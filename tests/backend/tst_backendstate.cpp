/*
 * Checks what a Backend keeps and announces over its life: the volume it starts with, its error
 * and title texts, the order of its signals, the positions it stores and the work it calls off.
 * Each test row gets a new temporary folder and a state path inside it, and options() points the
 * backend at that path with a fake file picker and no audio. Stored state is prepared before the
 * backend is built or the item opened, and is read back after close() or destruction. Fake
 * programs on the search path stand in for the external tools, and their recorded runs and process
 * ids show what was started and what was killed.
 */
#include "backend.h"
#include "fakefilepicker.h"
#include "fakepath.h"
#include "fakeprogram.h"
#include "files.h"
#include "fixtures.h"
#include "envvar.h"
#include "guitestmain.h"
#include "markingtranslator.h"
#include "portalfilepicker.h"
#include "probe.h"
#include "processes.h"
#include "signalrecorder.h"
#include "store.h"
#include "task.h"
#include "testhome.h"

#include <QAudioOutput>
#include <QFile>
#include <QJsonDocument>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

namespace {

// GStreamer opens a file in a second or two here, much longer under the
// sanitizers.
constexpr int playerWaitMs = 30000;

// 301 s, the shortest length whose positions are remembered, at one frame a
// second so that it is small and quick to make.
QString longClip()
{
    // With -g 1 every frame is a key frame, so a seek can land on the wanted second without
    // decoding from an earlier one. Callers check for an empty path before they use the clip.
    return fixture(QStringLiteral("long-301s.mp4"),
                   {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=1:duration=301", "-g", "1",
                    "-pix_fmt", "yuv420p"});
}

// The order counts, because the list is compared with the recorded signals as a whole.
const QStringList allChanged = {
    "mediaChanged",    "metadataChanged", "errorChanged",      "positionChanged",
    "durationChanged", "seekableChanged", "hasVideoChanged",   "statusChanged",
    "playingChanged",  "subtitleTextChanged", "tracksChanged", "chapterChanged",
    "infoChanged",     "playlistChanged", "previewsChanged",   "pictureChanged",
    "rotationChanged",
};

} // namespace

class BackendStateTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void constructionReadsTheStoredVolume_data();
    void constructionReadsTheStoredVolume();
    void constructionStartsNothing();
    void givenChooserIsUsedAndNotOwned();
    void withoutChooserOwnsAPortalOne();

    void errorTextPerKind_data();
    void errorTextPerKind();
    void errorSignalsOnlyOnChange();
    void fileNameAndTitleFallBack_data();
    void fileNameAndTitleFallBack();

    void unloadAllEmitsTheSeventeenInOrder();
    void newMediumCallsOffTheOldMediumsWork();
    void closeCallsOffTheMediumsWork();

    void closeStoresBeforeItReturns();
    void leavingStoresOnlyAPlayedLocalMedium_data();
    void leavingStoresOnlyAPlayedLocalMedium();
    void setLanguageReannouncesTheTexts();
    void setLanguageRebuildsTheRowsInTheNewLanguage();

    void taskResultArrivesOnTheGuiThread();
    void resultAfterDestructionIsDropped();
    void destructionKillsAHangingBoostAndFlushes();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_state;
    // Shared by all tests and not reset by init(), so its count of openings stays 0 only while no
    // test opens a dialog through it.
    FakeFilePicker m_picker;
    Backend::Options options() const
    {
        Backend::Options o;
        o.statePath = m_state;
        // options() is const, which makes the member const here too, while the backend needs a
        // picker it can call.
        o.picker = const_cast<FakeFilePicker *>(&m_picker);
        // Off by default; the test of the hanging boost turns it on for itself.
        o.audio = false;
        return o;
    }
};

void BackendStateTest::initTestCase()
{
    // Qt picks its media backend when multimedia is first used, so the variable has to be set
    // before any test creates a player.
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
}

void BackendStateTest::init()
{
    // Replacing the pointer deletes the previous row's folder along with its state file. The state
    // subfolder is not created here.
    m_dir = std::make_unique<QTemporaryDir>();
    m_state = m_dir->filePath(QStringLiteral("state/positions.json"));
}

void BackendStateTest::constructionReadsTheStoredVolume_data()
{
    QTest::addColumn<QByteArray>("file");  // empty: no file; "/": a folder in its place
    QTest::addColumn<bool>("wpctl");
    QTest::addColumn<double>("volume");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<double>("maxVolume");
    QTest::newRow("boosted volume with wpctl")
        << QByteArray(R"({"preferences":{"volume":1.3,"muted":true}})") << true << 1.3 << true << 1.5;
    // The upper limit depends on wpctl: 1.5 with it and 1.0 without, so a stored 1.3 comes back as
    // 1.0 here.
    QTest::newRow("boosted volume without wpctl")
        << QByteArray(R"({"preferences":{"volume":1.3}})") << false << 1.0 << false << 1.0;
    // Numbers out of range are brought to the nearest limit, 7 to 1.5 and -0.5 to 0, whereas
    // values of the wrong type give the defaults, 1.0 and not muted.
    QTest::newRow("above the boost") << QByteArray(R"({"preferences":{"volume":7}})") << true << 1.5
                                     << false << 1.5;
    QTest::newRow("negative") << QByteArray(R"({"preferences":{"volume":-0.5}})") << true << 0.0
                              << false << 1.5;
    QTest::newRow("volume as text") << QByteArray(R"({"preferences":{"volume":"0.2","muted":"yes"}})")
                                    << true << 1.0 << false << 1.5;
    QTest::newRow("missing file") << QByteArray() << true << 1.0 << false << 1.5;
    // The text breaks off after 0.4. Nothing is saved from the readable part, so the volume is the
    // default 1.0.
    QTest::newRow("malformed file") << QByteArray("{\"preferences\":{\"volume\":0.4") << true << 1.0
                                    << false << 1.5;
    QTest::newRow("unreadable file") << QByteArray("/") << false << 1.0 << false << 1.0;
}

void BackendStateTest::constructionReadsTheStoredVolume()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, wpctl);
    QFETCH(double, volume);
    QFETCH(bool, muted);
    QFETCH(double, maxVolume);
    // A folder at the state file's own path makes reading it fail whatever the user's rights are,
    // unlike a file with its permissions removed.
    if (file == "/")
        QVERIFY(QDir().mkpath(m_state));
    else if (!file.isEmpty())
        QVERIFY(writeFile(m_state, file));
    // The search path is arranged before the backend is built, because the limits are checked
    // straight after construction.
    FakePath fake;
    if (wpctl)
        fake.addScript(QStringLiteral("wpctl"), "exit 0");
    else
        fake.hide(QStringLiteral("wpctl"));

    Backend backend(options());
    QCOMPARE(backend.volume(), volume);
    QCOMPARE(backend.muted(), muted);
    QCOMPARE(backend.maxVolume(), maxVolume);
}

void BackendStateTest::constructionStartsNothing()
{
    FakePath fake;
    // Held by pointer so that each fake stays alive, and can be asked for its runs, until the end
    // of the test.
    std::vector<std::unique_ptr<FakeProgram>> tools;
    for (const char *tool : {"wpctl", "ffprobe", "ffmpeg", "hyprctl", "wl-copy", "lp"})
        tools.push_back(std::make_unique<FakeProgram>(fake, QString::fromLatin1(tool)));

    Backend backend(options());
    QVERIFY(!backend.playerReady());
    // No player, audio output or sink: they would be children.
    QVERIFY(backend.findChildren<QObject *>().isEmpty());
    // A boost would run 250 ms after the first volume is applied; give any
    // scheduled run well over that to show itself.
    QTest::qWait(800);
    for (const auto &tool : tools)
        QVERIFY2(tool->runs().isEmpty(), qPrintable(tool->path()));
}

void BackendStateTest::givenChooserIsUsedAndNotOwned()
{
    auto picker = std::make_unique<FakeFilePicker>();
    // Becomes null if the picker is deleted. The picker outlives the inner block, so a null guard
    // after it would mean that the backend had deleted what it was only lent.
    QPointer<FakeFilePicker> guard(picker.get());
    Backend::Options o = options();
    o.picker = picker.get();
    {
        Backend backend(o);
        QVERIFY(backend.findChildren<FilePicker *>().isEmpty());
        backend.openDialog();
        QCOMPARE(picker->opens, 1);
        // The default picker stays unused, which shows that the opening went to the one given in
        // the options.
        QCOMPARE(m_picker.opens, 0);
    }
    QVERIFY(guard);
}

void BackendStateTest::withoutChooserOwnsAPortalOne()
{
    // Without a session bus the portal chooser can only fail, and says so.
    EnvVar bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + m_dir->filePath("no-bus").toUtf8());
    Backend::Options o = options();
    o.picker = nullptr;
    Backend backend(o);
    QSignalSpy notices(&backend, &Backend::notice);
    backend.openDialog();
    // The failure may be reported after openDialog() has returned, so the notice is awaited.
    QTRY_COMPARE(notices.size(), 1);
    QVERIFY(!notices.first().first().toString().isEmpty());
}

void BackendStateTest::errorTextPerKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    // The name holds a bare percent sign and a %2, which a later QString::arg() call would take
    // for a placeholder. The text must carry the name unchanged.
    QTest::newRow("missing") << "missing" << "clip 100% %2.mkv doesn't exist.";
    QTest::newRow("named pipe") << "pipe" << "clip 100% %2.mkv is a named pipe, not a file.";
    QTest::newRow("picture format") << "picture format" << "Its format isn't one Pelmora can show.";
    QTest::newRow("picture not shown") << "picture not shown" << "This picture could not be shown.";
}

void BackendStateTest::errorTextPerKind()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    // The name's ending follows the kind of item, since the picture errors can only arise for
    // something taken as a picture. The kind "missing" creates no file at all.
    const QString name = kind.startsWith(QLatin1String("picture")) ? QStringLiteral("clip 100% %2.png")
                                                                    : QStringLiteral("clip 100% %2.mkv");
    const QString path = m_dir->filePath(name);
    // Opening a named pipe for reading blocks while it has no writer, so it has to be recognised
    // by its type before anything tries to read it.
    if (kind == QLatin1String("pipe"))
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    else if (kind == QLatin1String("picture format"))
        QVERIFY(writeFile(path, QByteArray(512, 'g')));
    else if (kind == QLatin1String("picture not shown"))
        QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(path));
    const QString fine = m_dir->filePath(QStringLiteral("fine.png"));
    QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(fine));

    Backend backend(options());
    backend.open({path});
    if (kind == QLatin1String("picture not shown"))
        backend.pictureFailed();
    QTRY_COMPARE(backend.error(), text);
    QCOMPARE(backend.property("error").toString(), text);

    // A new item starts without the old one's error.
    backend.open({fine});
    // Compared without waiting: the old error must be gone by the time open() returns.
    QCOMPARE(backend.error(), QString());
}

void BackendStateTest::errorSignalsOnlyOnChange()
{
    const QString picture = m_dir->filePath(QStringLiteral("a.png"));
    QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(picture));
    Backend backend(options());
    backend.open({picture});
    QSignalSpy changed(&backend, &Backend::errorChanged);
    backend.pictureFailed();
    backend.pictureFailed();
    // The second report leads to the same text, so it sends no signal.
    QCOMPARE(changed.size(), 1);
}

void BackendStateTest::fileNameAndTitleFallBack_data()
{
    QTest::addColumn<QString>("name");  // empty: nothing opened
    QTest::addColumn<QString>("tag");   // the clip's title tag; empty: a missing file
    QTest::addColumn<QString>("title");
    QTest::newRow("nothing") << "" << "" << "";
    // Markup characters in a file name reach the title as they are, neither escaped nor dropped.
    QTest::newRow("local file") << "<b>clip&amp;<i>.mkv" << "" << "<b>clip&amp;<i>.mkv";
    QTest::newRow("tagged title") << "clip.mkv" << "Holiday" << "Holiday";
}

void BackendStateTest::fileNameAndTitleFallBack()
{
    QFETCH(QString, name);
    QFETCH(QString, tag);
    QFETCH(QString, title);
    Backend backend(options());
    // Only the tagged row has a real file. The local file row opens a path that doesn't exist, so
    // no tag can ever replace the file name as its title.
    if (!tag.isEmpty()) {
        const QString clip = fixture(QStringLiteral("titled.mkv"),
                                     {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=2",
                                      "-metadata", "title=" + tag});
        QVERIFY(!clip.isEmpty());
        QVERIFY(QFile::copy(clip, m_dir->filePath(name)));
    }
    if (!name.isEmpty())
        backend.open({m_dir->filePath(name)});
    QCOMPARE(backend.fileName(), name);
    // The file name is known at once, but a tagged title comes only after the file has been read.
    // The other rows already match at the first check.
    QTRY_COMPARE_WITH_TIMEOUT(backend.title(), title, playerWaitMs);
    // Having a medium means that something was opened, not that it could be read: a missing file
    // counts too.
    QCOMPARE(backend.property("hasMedia").toBool(), !name.isEmpty());
}

// Trashing the only item forgets everything, and says so with every signal
// in the order QML expects.
void BackendStateTest::unloadAllEmitsTheSeventeenInOrder()
{
    TestHome home;
    const QString picture = m_dir->filePath(QStringLiteral("a.png"));
    QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(picture));
    Backend backend(options());
    backend.open({picture});
    QTRY_COMPARE(backend.playlist(), QStringList{picture});  // the folder listing is in
    // Delivers what the opening left in the queue, so that the recorder made next sees only the
    // signals of the trashing.
    QCoreApplication::processEvents();
    SignalRecorder recorder(&backend);
    QVERIFY(backend.trash());
    // One signal comes before the seventeen, so the full record has eighteen names.
    QCOMPARE(recorder.names(), QStringList{"pictureCleared"} + allChanged);
    QVERIFY(!backend.hasMedia());
    QVERIFY(backend.playlist().isEmpty());
    QCOMPARE(backend.playlistIndex(), -1);
    QCOMPARE(backend.playlistCount(), 0);
    QCOMPARE(backend.fileName(), QString());
}

void BackendStateTest::newMediumCallsOffTheOldMediumsWork()
{
    FakePath fake;
    FakeProgram ffprobe(fake, QStringLiteral("ffprobe"));
    // Far longer than the waits below, so the process can only be gone in time if it was killed.
    ffprobe.sleepMs(60000);
    const QString first = freshCopy(testVideo(), m_dir->path());
    const QString second = writeIn(*m_dir, QStringLiteral("second.mkv"), "x");
    Backend backend(options());
    backend.open({first});
    // The probe must really be running before the item changes, otherwise there would be nothing
    // to call off.
    QTRY_COMPARE(ffprobe.runs().size(), 1);
    // The id of the first run is kept, because opening the second item may start a run of its own.
    const qint64 pid = ffprobe.runs().at(0).pid;
    QVERIFY(!processGone(pid));

    backend.open({second});
    QTRY_VERIFY(processGone(pid));
}

void BackendStateTest::closeCallsOffTheMediumsWork()
{
    FakePath fake;
    FakeProgram ffprobe(fake, QStringLiteral("ffprobe"));
    ffprobe.sleepMs(60000);
    Backend backend(options());
    backend.open({freshCopy(testVideo(), m_dir->path())});
    QTRY_COMPARE(ffprobe.runs().size(), 1);
    const qint64 pid = ffprobe.runs().at(0).pid;
    // The backend stays alive after this call, so the end of the process is due to close() and not
    // to the destructor.
    backend.close();
    QTRY_VERIFY(processGone(pid));
}

// An ordinary quit closes twice (the window, then the application). The
// player stopped by the first close reports its medium loaded once more;
// that must not make the second close store the start over the place left.
void BackendStateTest::closeStoresBeforeItReturns()
{
    // 301 s: the shortest length whose positions are kept.
    const QString video = freshCopy(longClip(), m_dir->path());
    QVERIFY(!video.isEmpty());
    // The place is stored before the item is opened, since it is read for the resume jump.
    // Playback resumes three seconds earlier: 100000 - 3000 = 97000.
    rememberPosition(m_state, video, 100000, 301000);
    Backend backend(options());
    backend.setVolume(0.5);
    QSignalSpy seeks(&backend, &Backend::seeked);
    backend.open({video});
    // The resume jump is the sign that the medium is ready.
    QTRY_COMPARE_WITH_TIMEOUT(seeks.size(), 1, playerWaitMs);
    QCOMPARE(seeks.first().first().toLongLong(), qint64(97000));
    // Playing, as a viewer quits: the player's pipeline is at its busiest.
    backend.seek(200000);
    auto *player = backend.findChild<QMediaPlayer *>();
    QVERIFY(player);
    // Waits for the player itself and not just for the seek request, so that the place stored is
    // one that was really reached.
    QTRY_VERIFY_WITH_TIMEOUT(player->position() >= 200000 && backend.playing(), playerWaitMs);

    // Read before closing, because the stopped player goes back to 0.
    const qint64 left = backend.position();
    backend.close();
    // The upper bound leaves room for up to 40 s of playing after the seek while staying well
    // short of the end at 301 s.
    QVERIFY2(left >= 200000 && left < 240000, qPrintable(QString::number(left)));
    // Compared without waiting, so both the position and the volume must be on disk when close()
    // returns.
    QCOMPARE(loadPosition(m_state, video), left);
    QCOMPARE(loadPreferences(m_state).value(QStringLiteral("volume")).toDouble(), 0.5);
    // Let the stopped player say what it says.
    QTRY_COMPARE_WITH_TIMEOUT(player->mediaStatus(), QMediaPlayer::LoadedMedia, playerWaitMs);
    // This is the state that could mislead the second close: a loaded medium at position 0.
    QTRY_COMPARE_WITH_TIMEOUT(player->position(), qint64(0), playerWaitMs);
    QCoreApplication::processEvents();
    backend.close();
    QCOMPARE(loadPosition(m_state, video), left);

    // Nothing new to write: the second close leaves the file alone.
    QVERIFY(QFile::remove(m_state));
    backend.close();
    QVERIFY(!QFile::exists(m_state));
}

void BackendStateTest::leavingStoresOnlyAPlayedLocalMedium_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<qint64>("stored");  // -1: the entry is gone
    QTest::newRow("played video") << "video" << qint64(150000);
    // The item is left while its position is still 0; storing that would lose the 200000 from the
    // earlier visit.
    QTest::newRow("left before it was ready") << "unready" << qint64(200000);
    QTest::newRow("failed") << "garbage" << qint64(200000);
    QTest::newRow("picture") << "picture" << qint64(200000);
}

void BackendStateTest::leavingStoresOnlyAPlayedLocalMedium()
{
    QFETCH(QString, item);
    QFETCH(qint64, stored);
    QString path;
    if (item == QLatin1String("picture")) {
        path = m_dir->filePath(QStringLiteral("a.png"));
        QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(path));
    } else if (item == QLatin1String("garbage")) {
        path = writeIn(*m_dir, QStringLiteral("x.mkv"), QByteArray(4096, 'g'));
        // Has to be set before the warning appears. QtTest also fails the test if an expected
        // message never comes, so this makes the warning a requirement.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^pelmora: .+")));
    } else {
        path = freshCopy(longClip(), m_dir->path());
    }
    QVERIFY(!path.isEmpty());
    const QString next = m_dir->filePath(QStringLiteral("next.png"));
    QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(next));
    rememberPosition(m_state, path, 200000, 301000);
    // Confirms the starting point, so that an unchanged 200000 at the end means the entry was left
    // alone.
    QCOMPARE(loadPosition(m_state, path), 200000);
    {
        Backend backend(options());
        QSignalSpy seeks(&backend, &Backend::seeked);
        // The second entry gives next() somewhere to go; leaving the first item is what triggers
        // the storing.
        backend.open({path, next});
        if (item == QLatin1String("video")) {
            QTRY_COMPARE_WITH_TIMEOUT(seeks.size(), 1, playerWaitMs);
            // No events are handled between this seek and the move to the next item, so exactly
            // 150000 is expected. The three seconds taken off on resuming are not taken off when
            // storing.
            backend.seek(150000);
        } else if (item == QLatin1String("garbage")) {
            QTRY_VERIFY_WITH_TIMEOUT(!backend.error().isEmpty(), playerWaitMs);
        }
        QVERIFY(backend.next());
    }  // the destructor waits for the writes
    QCOMPARE(loadPosition(m_state, path), stored);
}

void BackendStateTest::setLanguageReannouncesTheTexts()
{
    Backend backend(options());
    SignalRecorder recorder(&backend);
    backend.setLanguage(QStringLiteral("de-AT"));
    // The list is compared whole, so an extra signal or a changed order fails even with nothing
    // open.
    QCOMPARE(recorder.names(),
             QStringList({"tracksChanged", "infoChanged", "metadataChanged", "errorChanged"}));
}

void BackendStateTest::setLanguageRebuildsTheRowsInTheNewLanguage()
{
    Backend backend(options());
    // Starts from a known language, so that the later switch to another one is a real change.
    backend.setLanguage(QStringLiteral("en"));
    QVERIFY(backend.info().isEmpty());

    // A file the probe cannot read: a row for the file and one for the error.
    FakePath fake;
    FakeProgram ffprobe(fake, QStringLiteral("ffprobe"));
    // The probe fails with this text on its error output, and that text becomes the value of the
    // second row.
    ffprobe.errorText("moov atom not found\n").exitCode(1);
    backend.open({freshCopy(testVideo(), m_dir->path())});
    QTRY_COMPARE_WITH_TIMEOUT(backend.info().size(), 2, playerWaitMs);
    const QString probeError = QStringLiteral("moov atom not found");
    QCOMPARE(backend.info().at(1).toMap().value("value").toString(), probeError);
    MarkingTranslator translator;
    // Installed before the language is set, because the rows are built anew during that call.
    QCoreApplication::installTranslator(&translator);
    backend.setLanguage(QStringLiteral("de"));
    // Removed before the rows are read. The label still carries its mark, which shows that it was
    // translated while the language was being set and not on reading.
    QCoreApplication::removeTranslator(&translator);
    const QVariantList rows = backend.info();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).toMap().value("label").toString(), QStringLiteral("[Backend] File"));
    // The probe's own words pass unchanged.
    QCOMPARE(rows.at(1).toMap().value("value").toString(), probeError);
}

void BackendStateTest::taskResultArrivesOnTheGuiThread()
{
    Backend backend(options());
    QThread *worker = nullptr;
    QThread *receiver = nullptr;
    QString result;
    // The first function runs on a worker thread, and its result is passed to the second on the
    // backend's thread, along with the backend itself.
    runTask(&backend,
            [&worker] {
                worker = QThread::currentThread();
                return QStringLiteral("done");
            },
            [&](Backend &self, const QString &value) {
                QCOMPARE(&self, &backend);
                receiver = QThread::currentThread();
                result = value;
            });
    QTRY_COMPARE(result, QStringLiteral("done"));
    QVERIFY(worker && worker != QThread::currentThread());
    QCOMPARE(receiver, QThread::currentThread());

    bool ran = false;
    // Work that returns nothing is allowed too; the second function then receives only the
    // backend.
    runTask(&backend, [] {}, [&ran](Backend &) { ran = true; });
    QTRY_VERIFY(ran);
}

void BackendStateTest::resultAfterDestructionIsDropped()
{
    FakePath fake;
    FakeProgram ffprobe(fake, QStringLiteral("ffprobe"));
    // Long enough for the backend to be destroyed during the probe, and well under the probe's 15
    // s limit, so the work ends by itself.
    ffprobe.sleepMs(2000);
    const QString video = testVideo();
    auto backend = std::make_unique<Backend>(options());
    SignalRecorder recorder(backend.get());
    bool delivered = false;
    // The path is captured by value, so the worker thread has a copy of its own.
    runTask(backend.get(), [video] { return probeMedia(video, 15000, nullptr); },
            [&delivered](Backend &self, const MediaInfo &) {
                delivered = true;
                emit self.notice(QStringLiteral("late"));
            });
    backend.reset();
    // The work has to finish first and the queue be emptied after it; in any other order a late
    // result could arrive after the checks and go unseen.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QVERIFY(!delivered);
    // The recorder was attached before the destruction, so this also shows that the destructor
    // sends no signals of its own.
    QVERIFY(recorder.names().isEmpty());
}

void BackendStateTest::destructionKillsAHangingBoostAndFlushes()
{
    FakePath fake;
    FakeProgram wpctl(fake, QStringLiteral("wpctl"));
    wpctl.sleepMs(60000);
    Backend::Options o = options();
    o.audio = true;
    auto backend = std::make_unique<Backend>(o);
    backend->preparePlayer();
    // Above 1.0 the volume needs wpctl. The fake on the search path raises the limit to 1.5, so
    // 1.2 is kept as it is.
    backend->setVolume(1.2);
    QTRY_COMPARE(wpctl.runs().size(), 1);
    const qint64 pid = wpctl.runs().at(0).pid;
    QVERIFY(!processGone(pid));

    backend.reset();
    // Checked once and without waiting: the process must already be gone when the destructor
    // returns.
    QVERIFY(processGone(pid));
    // The volume is stored although the boost for it never finished.
    QCOMPARE(loadPreferences(m_state).value(QStringLiteral("volume")).toDouble(), 1.2);
}

PELMORA_GUI_TEST_MAIN(BackendStateTest)
#include "tst_backendstate.moc"
