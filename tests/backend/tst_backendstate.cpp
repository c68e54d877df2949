#include "backend.h"
#include "backendinternals.h"
#include "fakefilepicker.h"
#include "fakepath.h"
#include "fakeprogram.h"
#include "files.h"
#include "fixtures.h"
#include "guitestmain.h"
#include "markingtranslator.h"
#include "portalfilepicker.h"
#include "probe.h"
#include "processes.h"
#include "signalrecorder.h"
#include "store.h"
#include "task.h"

#include <QAudioOutput>
#include <QFile>
#include <QJsonDocument>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

#include <memory>

using I = BackendInternals;

namespace {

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

    void emitAllChangedEmitsTheSeventeenInOrder();
    void resetMediaCallsOffTheOldMediumsWork();
    void unloadAllLeavesNothing();

    void closeStoresBeforeItReturns();
    void closingTwiceKeepsThePlace();
    void positionIsStoredOnlyForALoadedLocalMedium_data();
    void positionIsStoredOnlyForALoadedLocalMedium();
    void setLanguageReannouncesTheTexts();
    void setLanguageRebuildsTheRowsInTheNewLanguage();

    void taskResultArrivesOnTheGuiThread();
    void resultAfterDestructionIsDropped();
    void destructionKillsAHangingBoostAndFlushes();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_state;
    FakeFilePicker m_picker;
    Backend::Options options() const
    {
        Backend::Options o;
        o.statePath = m_state;
        o.picker = const_cast<FakeFilePicker *>(&m_picker);
        o.audio = false;
        return o;
    }
};

void BackendStateTest::initTestCase()
{
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
}

void BackendStateTest::init()
{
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
    QTest::newRow("boosted volume without wpctl")
        << QByteArray(R"({"preferences":{"volume":1.3}})") << false << 1.0 << false << 1.0;
    QTest::newRow("above the boost") << QByteArray(R"({"preferences":{"volume":7}})") << true << 1.5
                                     << false << 1.5;
    QTest::newRow("negative") << QByteArray(R"({"preferences":{"volume":-0.5}})") << true << 0.0
                              << false << 1.5;
    QTest::newRow("volume as text") << QByteArray(R"({"preferences":{"volume":"0.2","muted":"yes"}})")
                                    << true << 1.0 << false << 1.5;
    QTest::newRow("missing file") << QByteArray() << true << 1.0 << false << 1.5;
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
    if (file == "/")
        QVERIFY(QDir().mkpath(m_state));
    else if (!file.isEmpty())
        QVERIFY(writeFile(m_state, file));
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
    std::vector<std::unique_ptr<FakeProgram>> tools;
    for (const char *tool : {"wpctl", "ffprobe", "ffmpeg", "hyprctl", "wl-copy", "lp"})
        tools.push_back(std::make_unique<FakeProgram>(fake, QString::fromLatin1(tool)));

    Backend backend(options());
    QVERIFY(!backend.playerReady());
    QVERIFY(!I::player(backend));
    QVERIFY(!I::audioOutput(backend));
    QVERIFY(!I::videoSink(backend));
    QVERIFY(!I::cancelFlag(backend));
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
    QPointer<FakeFilePicker> guard(picker.get());
    Backend::Options o = options();
    o.picker = picker.get();
    {
        Backend backend(o);
        QCOMPARE(I::picker(backend), picker.get());
        QVERIFY(backend.findChildren<FilePicker *>().isEmpty());
        backend.openDialog();
    }
    QVERIFY(guard);
}

void BackendStateTest::withoutChooserOwnsAPortalOne()
{
    Backend::Options o = options();
    o.picker = nullptr;
    QPointer<FilePicker> picker;
    {
        Backend backend(o);
        picker = I::picker(backend);
        QVERIFY(qobject_cast<PortalFilePicker *>(picker));
        QVERIFY(!picker->parent());
    }
    QVERIFY(!picker);
}

void BackendStateTest::errorTextPerKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0 << "";
    QTest::newRow("missing") << 1 << "clip 100% %2.mkv doesn't exist.";
    QTest::newRow("unreadable") << 2 << "clip 100% %2.mkv can't be read.";
    QTest::newRow("not playable") << 3 << "This file could not be played.";
    QTest::newRow("format") << 4 << "Its format or codec isn't one ffmpeg can play.";
    QTest::newRow("denied") << 5 << "Permission to open it was denied.";
    QTest::newRow("picture format") << 6 << "Its format isn't one Pelmora can show.";
    QTest::newRow("picture not shown") << 7 << "This picture could not be shown.";
}

void BackendStateTest::errorTextPerKind()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    Backend backend(options());
    I::source(backend) = QUrl::fromLocalFile(QStringLiteral("/videos/clip 100% %2.mkv"));
    I::setErrorKind(backend, kind);
    QCOMPARE(backend.error(), text);
    QCOMPARE(backend.property("error").toString(), text);

    I::resetMedia(backend);
    QCOMPARE(backend.error(), QString());
}

void BackendStateTest::errorSignalsOnlyOnChange()
{
    Backend backend(options());
    QSignalSpy changed(&backend, &Backend::errorChanged);
    I::setErrorKind(backend, 0);
    QCOMPARE(changed.size(), 0);
    I::setErrorKind(backend, 3);
    I::setErrorKind(backend, 3);
    QCOMPARE(changed.size(), 1);
}

void BackendStateTest::fileNameAndTitleFallBack_data()
{
    QTest::addColumn<QUrl>("source");
    QTest::addColumn<QString>("metadataTitle");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("title");
    QTest::newRow("nothing") << QUrl() << "" << "" << "";
    QTest::newRow("local file") << QUrl::fromLocalFile("/films/<b>clip&amp;<i>.mkv") << ""
                                << "<b>clip&amp;<i>.mkv" << "<b>clip&amp;<i>.mkv";
    QTest::newRow("remote stream") << QUrl("https://example.org/live/stream.m3u8") << ""
                                   << "https://example.org/live/stream.m3u8"
                                   << "https://example.org/live/stream.m3u8";
    QTest::newRow("tagged title") << QUrl::fromLocalFile("/films/clip.mkv") << "Holiday"
                                  << "clip.mkv" << "Holiday";
}

void BackendStateTest::fileNameAndTitleFallBack()
{
    QFETCH(QUrl, source);
    QFETCH(QString, metadataTitle);
    QFETCH(QString, fileName);
    QFETCH(QString, title);
    Backend backend(options());
    I::source(backend) = source;
    I::title(backend) = metadataTitle;
    QCOMPARE(backend.fileName(), fileName);
    QCOMPARE(backend.title(), title);
    QCOMPARE(backend.property("hasMedia").toBool(), !source.isEmpty());
}

void BackendStateTest::emitAllChangedEmitsTheSeventeenInOrder()
{
    Backend backend(options());
    SignalRecorder recorder(&backend);
    I::emitAllChanged(backend);
    QCOMPARE(recorder.names(), allChanged);
}

void BackendStateTest::resetMediaCallsOffTheOldMediumsWork()
{
    FakePath fake;
    FakeProgram ffprobe(fake, QStringLiteral("ffprobe"));
    ffprobe.sleepMs(60000);
    Backend backend(options());
    QVERIFY(!I::cancelFlag(backend));
    I::resetMedia(backend);
    const CancelFlag first = I::cancelFlag(backend);
    QVERIFY(first);
    QVERIFY(!first->load());

    const QString video = testVideo();
    QFuture<MediaInfo> probe = QtConcurrent::run(
        [video, first] { return probeMedia(video, 15000, first.get()); });
    QTRY_COMPARE(ffprobe.runs().size(), 1);
    const qint64 pid = ffprobe.runs().at(0).pid;

    I::resetMedia(backend);
    QVERIFY(first->load());
    QVERIFY(I::cancelFlag(backend) != first);
    QVERIFY(!I::cancelFlag(backend)->load());
    QTRY_VERIFY(probe.isFinished());
    QVERIFY(!probe.result().error.isEmpty());
    QVERIFY(processGone(pid));
}

void BackendStateTest::unloadAllLeavesNothing()
{
    Backend backend(options());
    I::source(backend) = QUrl::fromLocalFile(QStringLiteral("/films/a.mkv"));
    I::playlist(backend) = {QStringLiteral("/films/a.mkv")};
    I::playlistIndex(backend) = 0;
    SignalRecorder recorder(&backend);
    I::unloadAll(backend);
    QCOMPARE(recorder.names(), QStringList{"pictureCleared"} + allChanged);
    QVERIFY(!backend.hasMedia());
    QVERIFY(backend.playlist().isEmpty());
    QCOMPARE(backend.playlistIndex(), -1);
    QCOMPARE(backend.playlistCount(), 0);
}

void BackendStateTest::closeStoresBeforeItReturns()
{
    const QString video = freshCopy(testVideo(), m_dir->path());
    QVERIFY(!video.isEmpty());
    Backend backend(options());
    I::player(backend) = new QMediaPlayer(&backend);
    I::source(backend) = QUrl::fromLocalFile(video);
    I::loaded(backend) = true;
    I::duration(backend) = 600000;
    I::position(backend) = 120000;
    backend.setVolume(0.5);
    I::resetMedia(backend);  // the medium's own cancel flag, and what the reset clears
    I::loaded(backend) = true;
    I::position(backend) = 120000;
    const CancelFlag flag = I::cancelFlag(backend);
    I::previewTimer(backend).start();

    backend.close();
    QVERIFY(flag->load());
    QVERIFY(!I::previewTimer(backend).isActive());
    QVERIFY(!I::loaded(backend));
    QCOMPARE(loadPosition(m_state, video), 120000);
    QCOMPARE(loadPreferences(m_state).value(QStringLiteral("volume")).toDouble(), 0.5);

    QVERIFY(QFile::remove(m_state));
    backend.close();
    QVERIFY(!QFile::exists(m_state));
}

// An ordinary quit closes twice (the window, then the application). The
// player stopped by the first close reports its medium loaded once more; that
// must not make the second close store the start over the place left.
void BackendStateTest::closingTwiceKeepsThePlace()
{
    const QString video = freshCopy(testVideo(301, QStringLiteral("64x48"), 1), m_dir->path());
    QVERIFY(!video.isEmpty());
    Backend::Options o = options();
    o.previews = true;
    o.previewDelay = 100;
    Backend backend(o);
    backend.open({video});
    QTRY_VERIFY_WITH_TIMEOUT(I::loaded(backend) && backend.seekable(), 30000);
    backend.pause();
    backend.seek(200000);
    QTRY_VERIFY_WITH_TIMEOUT(I::player(backend)->position() >= 199000, 30000);
    I::previewTimer(backend).stop();

    backend.close();
    QCOMPARE(loadPosition(m_state, video), 200000);
    // The stopped player calls its medium loaded; whether that report comes
    // before or after the close depends on the player's threads, so it is
    // also handed over here as the player gives it.
    QTRY_COMPARE_WITH_TIMEOUT(I::player(backend)->mediaStatus(), QMediaPlayer::LoadedMedia, 30000);
    I::onMediaStatusChanged(backend);
    QCoreApplication::processEvents();
    QVERIFY(!I::loaded(backend));
    QVERIFY(!I::previewTimer(backend).isActive());
    backend.close();
    QCOMPARE(loadPosition(m_state, video), 200000);
}

void BackendStateTest::positionIsStoredOnlyForALoadedLocalMedium_data()
{
    QTest::addColumn<bool>("player");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("local");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<int>("errorKind");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<qint64>("stored");  // -1: the entry is gone
    QTest::newRow("playing video") << true << false << true << true << 0 << false << qint64(400000);
    QTest::newRow("ended: forgotten") << true << false << true << true << 0 << true << qint64(-1);
    QTest::newRow("picture") << true << true << true << true << 0 << false << qint64(200000);
    QTest::newRow("remote stream") << true << false << false << true << 0 << false << qint64(200000);
    QTest::newRow("never loaded") << true << false << true << false << 0 << false << qint64(200000);
    QTest::newRow("failed") << true << false << true << true << 3 << false << qint64(200000);
    QTest::newRow("no player") << false << false << true << true << 0 << false << qint64(200000);
}

void BackendStateTest::positionIsStoredOnlyForALoadedLocalMedium()
{
    QFETCH(bool, player);
    QFETCH(bool, picture);
    QFETCH(bool, local);
    QFETCH(bool, loaded);
    QFETCH(int, errorKind);
    QFETCH(bool, ended);
    QFETCH(qint64, stored);
    const QString video = freshCopy(testVideo(), m_dir->path());
    QVERIFY(!video.isEmpty());
    rememberPosition(m_state, video, 200000, 600000);
    QCOMPARE(loadPosition(m_state, video), 200000);
    {
        Backend backend(options());
        if (player)
            I::player(backend) = new QMediaPlayer(&backend);
        I::isPicture(backend) = picture;
        I::source(backend) = local ? QUrl::fromLocalFile(video) : QUrl("https://example.org" + video);
        I::loaded(backend) = loaded;
        I::errorKind(backend) = errorKind;
        I::ended(backend) = ended;
        I::duration(backend) = 600000;
        I::position(backend) = 400000;
        I::savePosition(backend);
    }  // the destructor waits for the writes
    QCOMPARE(loadPosition(m_state, video), stored);
}

void BackendStateTest::setLanguageReannouncesTheTexts()
{
    Backend backend(options());
    SignalRecorder recorder(&backend);
    backend.setLanguage(QStringLiteral("de-AT"));
    QCOMPARE(I::uiLanguage(backend), QStringLiteral("de"));
    QCOMPARE(recorder.names(),
             QStringList({"tracksChanged", "infoChanged", "metadataChanged", "errorChanged"}));
    backend.setLanguage(QStringLiteral("fr"));
    QCOMPARE(I::uiLanguage(backend), QStringLiteral("fr"));
}

void BackendStateTest::setLanguageRebuildsTheRowsInTheNewLanguage()
{
    Backend backend(options());
    backend.setLanguage(QStringLiteral("en"));
    QVERIFY(backend.info().isEmpty());

    I::source(backend) = QUrl::fromLocalFile(QStringLiteral("/films/a.mkv"));
    I::mediaInfo(backend).error = QStringLiteral("moov atom not found");
    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    backend.setLanguage(QStringLiteral("de"));
    QCoreApplication::removeTranslator(&translator);
    const QVariantList rows = backend.info();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).toMap().value("label").toString(), QStringLiteral("[Backend] File"));
    QCOMPARE(rows.at(1).toMap().value("value").toString(), QStringLiteral("moov atom not found"));
}

void BackendStateTest::taskResultArrivesOnTheGuiThread()
{
    Backend backend(options());
    QThread *worker = nullptr;
    QThread *receiver = nullptr;
    QString result;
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
    runTask(&backend, [] {}, [&ran](Backend &) { ran = true; });
    QTRY_VERIFY(ran);
}

void BackendStateTest::resultAfterDestructionIsDropped()
{
    FakePath fake;
    FakeProgram ffprobe(fake, QStringLiteral("ffprobe"));
    ffprobe.sleepMs(2000);
    const QString video = testVideo();
    auto backend = std::make_unique<Backend>(options());
    SignalRecorder recorder(backend.get());
    bool delivered = false;
    runTask(backend.get(), [video] { return probeMedia(video, 15000, nullptr); },
            [&delivered](Backend &self, const MediaInfo &) {
                delivered = true;
                emit self.notice(QStringLiteral("late"));
            });
    backend.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QVERIFY(!delivered);
    QVERIFY(recorder.names().isEmpty());
}

void BackendStateTest::destructionKillsAHangingBoostAndFlushes()
{
    FakePath fake;
    FakeProgram wpctl(fake, QStringLiteral("wpctl"));
    wpctl.sleepMs(60000);
    auto backend = std::make_unique<Backend>(options());
    I::audioOutput(*backend) = new QAudioOutput(backend.get());
    backend->setVolume(1.2);
    QTRY_COMPARE(wpctl.runs().size(), 1);
    const qint64 pid = wpctl.runs().at(0).pid;
    QVERIFY(!processGone(pid));

    backend.reset();
    QVERIFY(processGone(pid));
    QCOMPARE(loadPreferences(m_state).value(QStringLiteral("volume")).toDouble(), 1.2);
}

PELMORA_GUI_TEST_MAIN(BackendStateTest)
#include "tst_backendstate.moc"
