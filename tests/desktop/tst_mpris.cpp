/*
 * Plays real media through a Backend and checks the MPRIS service that an Mpris object puts on the
 * session bus for it. Service and test share one thread, so requests go out asynchronously over a
 * second connection, or through the playerctl program, while the event loop runs to let the
 * service answer. Results are compared with the Backend's own state, which counts in milliseconds
 * where the bus counts in microseconds. Each test gets a new Backend and Mpris, and its cleanup
 * waits until the bus name is free again.
 */
#include "backend.h"
#include "fakefilepicker.h"
#include "fixtures.h"
#include "guitestmain.h"
#include "mpris.h"
#include "mprisplayer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

const QString path = QStringLiteral("/org/mpris/MediaPlayer2");
const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// Properties of both MPRIS interfaces are read, written and announced through this one.
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// The process id keeps two running programs apart on one bus; playerctl still finds the service
// under the part before ".instance".
QString serviceName()
{
    return QStringLiteral("org.mpris.MediaPlayer2.pelmora.instance%1").arg(QCoreApplication::applicationPid());
}

// A second connection to the same bus, as another program would have. Every
// call through it is asynchronous: the service answers on this thread.
QDBusConnection client()
{
    // Asking again for the same connection name returns the connection already open, so all
    // helpers and listeners share one.
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
}

// A blocking call would wait for a service that cannot run until this thread returns to its event
// loop; the spy's wait() runs that loop. After 10 seconds without an answer the reply is an
// invalid message, which callers tell from success by its type.
QDBusMessage callAndWait(const QDBusMessage &message)
{
    QDBusPendingCallWatcher watcher(client().asyncCall(message));
    if (!watcher.isFinished()) {
        QSignalSpy done(&watcher, &QDBusPendingCallWatcher::finished);
        done.wait(10000);
    }
    return watcher.reply();
}

QDBusMessage call(const QString &interface, const QString &member, const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(serviceName(), path, interface, member);
    message.setArguments(arguments);
    return callAndWait(message);
}

// An error reply gives an empty map, so a test can check with isEmpty() whether the interface is
// served at all.
QVariantMap getAll(const QString &interface)
{
    const QDBusMessage reply = call(propertiesInterface, QStringLiteral("GetAll"), {interface});
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {};
    // The dictionary arrives still in D-Bus form, and a plain variant conversion would not unpack
    // it.
    return qdbus_cast<QVariantMap>(reply.arguments().value(0));
}

// Asks the service anew each time, so a polling check sees fresh values. An unknown name gives an
// invalid variant.
QVariant playerProperty(const QString &name)
{
    return getAll(playerInterface).value(name);
}

bool setPlayerProperty(const QString &name, const QVariant &value)
{
    return call(propertiesInterface, QStringLiteral("Set"),
                {playerInterface, name, QVariant::fromValue(QDBusVariant(value))})
               .type()
           == QDBusMessage::ReplyMessage;
}

QVariantMap metadata()
{
    // A dictionary nested in the one from GetAll, so it needs unpacking of its own.
    return qdbus_cast<QVariantMap>(playerProperty(QStringLiteral("Metadata")));
}

// This call does block, but the bus daemon answers it and not the service on this thread.
bool onBus(const QString &name)
{
    return client().interface()->isServiceRegistered(name).value();
}

// Debian's playerctl, the way media keys and panels drive players. It runs
// while this thread keeps serving the bus.
QString playerctl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("playerctl"), QStringList{QStringLiteral("-p"), QStringLiteral("pelmora")} + arguments);
    QSignalSpy finished(&process, &QProcess::finished);
    // A program that cannot be started never finishes, so a missing playerctl ends here too. The
    // text returned then matches no expected output.
    if (!finished.wait(10000))
        return QStringLiteral("<no answer>");
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Records PropertiesChanged and Seeked as a client sees them.
class BusListener : public QObject
{
    Q_OBJECT

public:
    // Only signals sent after this point are recorded, so tests create the listener once playback
    // has settled. The slots are given as text because the bus connection matches them to the
    // signal's arguments by signature.
    BusListener()
    {
        client().connect(serviceName(), path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                         SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
        client().connect(serviceName(), path, playerInterface, QStringLiteral("Seeked"), this,
                         SLOT(onSeeked(qlonglong)));
    }

    // The interface that each announcement named, with the new values it carried.
    QList<QPair<QString, QVariantMap>> changes;
    // Positions in microseconds, in order of arrival.
    QList<qlonglong> seeks;

    // Looks at the names only and through everything recorded so far; clear the list first to ask
    // about one particular action.
    bool changed(const QString &name) const
    {
        for (const auto &change : changes)
            if (change.second.contains(name))
                return true;
        return false;
    }

public slots:
    // The third argument lists properties announced without a value. It is ignored, so changed()
    // is true only for those sent with one.
    void onPropertiesChanged(const QString &interface, const QVariantMap &values, const QStringList &)
    {
        changes.append({interface, values});
    }
    void onSeeked(qlonglong position) { seeks.append(position); }
};

} // namespace

class MprisTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Lent by address to every Backend, so it lives as long as the test object.
    FakeFilePicker m_picker;
    std::unique_ptr<Backend> m_backend;
    // Holds a plain pointer to the Backend and has to go before it.
    std::unique_ptr<Mpris> m_mpris;
    QString m_video;
    QString m_video2;

    Backend &backend() { return *m_backend; }

    // Writes a small red picture whose format follows from the suffix of the name, and returns its
    // path.
    QString picture(const QString &name)
    {
        QImage image(16, 12, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString file = m_dir.filePath(name);
        image.save(file);
        return file;
    }

    // Opens videos as a playlist of their own and waits until the first plays.
    void playVideos(const QStringList &videos)
    {
        backend().open(videos);
        // Playing alone is not enough: tests go on to compare the length and to seek, so the
        // duration must be known too.
        QTRY_VERIFY_WITH_TIMEOUT(backend().playing() && backend().seekable() && backend().duration() > 0,
                                 15000);
    }

private slots:
    void initTestCase()
    {
        // Without a session bus nothing here can work, and failing at this point keeps the
        // remaining tests from running.
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "runs inside dbus-run-session");
        // Has to be in the environment before Qt Multimedia is first used in this process.
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
        m_video = testVideo(6.0, QStringLiteral("160x120"), 25);
        QVERIFY(!m_video.isEmpty());
        // The same content under another path, so the tests tell the two playlist items apart by
        // their URL.
        m_video2 = m_dir.filePath(QStringLiteral("second.mkv"));
        QVERIFY(QFile::copy(m_video, m_video2));
    }
    void init()
    {
        m_backend = std::make_unique<Backend>(Backend::Options{
            .statePath = m_dir.filePath(QStringLiteral("positions.json")), .audio = false,
            .picker = &m_picker, .previews = false});
        m_mpris = std::make_unique<Mpris>(m_backend.get(), nullptr, QDBusConnection::sessionBus());
    }
    void cleanup()
    {
        // The service first, then the Backend it points to.
        m_mpris.reset();
        m_backend.reset();
        // The next test would use the same name, since the process is the same; a name still
        // registered would make its checks for an absent service fail.
        QTRY_VERIFY(!onBus(serviceName()));
    }

    void publishesWithTheFirstPlayer();
    void stayOffWithoutABus();
    void rootConstants();
    void playingVideo();
    void pictureShown();
    void endedIsStopped();
    void playerctlDrives();
    void seeking();
    void setPosition_data();
    void setPosition();
    void volumeAndRate();
    void nonFiniteWritesChangeNothing();
    void openUri();
    void trackIds();
    void microsecondsSaturate();
};

void MprisTest::publishesWithTheFirstPlayer()
{
    backend().open({picture(QStringLiteral("a.png")), picture(QStringLiteral("b.png"))});
    QTRY_VERIFY(!backend().pictureSource().isEmpty());
    // Checked after the picture has loaded, so the absence is not just a matter of being early.
    QVERIFY(!onBus(serviceName()));
    QVERIFY(m_mpris->service().isEmpty());

    playVideos({m_video});
    QTRY_VERIFY(onBus(serviceName()));
    QCOMPARE(m_mpris->service(), serviceName());
    QVERIFY(!getAll(rootInterface).isEmpty());
    QVERIFY(!getAll(playerInterface).isEmpty());

    // A service made after the player exists goes on the bus at once.
    m_mpris.reset();
    QTRY_VERIFY(!onBus(serviceName()));
    m_mpris = std::make_unique<Mpris>(m_backend.get(), nullptr, QDBusConnection::sessionBus());
    // No polling here, unlike above: the name must be registered by the time the constructor
    // returns.
    QVERIFY(onBus(serviceName()));
}

void MprisTest::stayOffWithoutABus()
{
    // A connection that could not be made is still an object and can be handed to Mpris.
    const QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                               QStringLiteral("none"));
    QVERIFY(!none.isConnected());
    // The fixture's own service would be published by the playback below and would spoil the last
    // check.
    m_mpris.reset();
    Mpris offline(m_backend.get(), nullptr, none);
    playVideos({m_video});
    QVERIFY(offline.service().isEmpty());
    QVERIFY(!onBus(serviceName()));
}

void MprisTest::rootConstants()
{
    // Playback comes first because the service is not on the bus before a player exists.
    playVideos({m_video});
    const QVariantMap root = getAll(rootInterface);
    QCOMPARE(root.value("CanQuit").toBool(), true);
    QCOMPARE(root.value("CanRaise").toBool(), true);
    QCOMPARE(root.value("CanSetFullscreen").toBool(), false);
    QCOMPARE(root.value("HasTrackList").toBool(), false);
    QCOMPARE(root.value("Identity").toString(), QStringLiteral("Media Viewer"));
    QCOMPARE(root.value("DesktopEntry").toString(), QStringLiteral("pelmora"));
    QCOMPARE(root.value("SupportedUriSchemes").toStringList(), QStringList{"file"});
    QCOMPARE(root.value("SupportedMimeTypes").toStringList(),
             QStringList({"video/mp4", "video/x-matroska", "video/webm", "audio/mpeg"}));

    QSignalSpy raised(&backend(), &Backend::raiseRequested);
    QCOMPARE(call(rootInterface, QStringLiteral("Raise")).type(), QDBusMessage::ReplyMessage);
    // The reply comes after the handler has run, so the signal can be counted without waiting.
    QCOMPARE(raised.size(), 1);
}

void MprisTest::playingVideo()
{
    // With the first of two items playing there is a next one but no previous one.
    playVideos({m_video, m_video2});
    const QVariantMap player = getAll(playerInterface);
    QCOMPARE(player.value("PlaybackStatus").toString(), QStringLiteral("Playing"));
    QCOMPARE(player.value("CanPlay").toBool(), true);
    QCOMPARE(player.value("CanPause").toBool(), true);
    QCOMPARE(player.value("CanSeek").toBool(), true);
    QCOMPARE(player.value("CanControl").toBool(), true);
    QCOMPARE(player.value("CanGoNext").toBool(), true);
    QCOMPARE(player.value("CanGoPrevious").toBool(), false);
    QCOMPARE(player.value("MinimumRate").toDouble(), 0.25);
    QCOMPARE(player.value("MaximumRate").toDouble(), 4.0);
    QCOMPARE(player.value("Rate").toDouble(), 1.0);
    QVERIFY(player.value("Position").toLongLong() >= 0);

    const QVariantMap meta = metadata();
    // The id is a D-Bus object path and not a string, so it is taken out as that type.
    const QString id = qvariant_cast<QDBusObjectPath>(meta.value("mpris:trackid")).path();
    QVERIFY2(id.startsWith(QStringLiteral("/org/mpris/MediaPlayer2/pelmora/track/t")), qPrintable(id));
    QCOMPARE(meta.value("xesam:title").toString(), backend().title());
    QCOMPARE(meta.value("xesam:url").toString(), QUrl::fromLocalFile(m_video).toString());
    // Milliseconds to microseconds: a duration of 6000 becomes 6000000.
    QCOMPARE(meta.value("mpris:length").toLongLong(), backend().duration() * 1000);
    QVERIFY(!meta.contains("xesam:artist"));

    // Lets playback leave zero, so that the position compared below is not 0 on both sides.
    QTRY_VERIFY(backend().position() > 0);
    backend().pause();
    QTRY_COMPARE(playerProperty("PlaybackStatus").toString(), QStringLiteral("Paused"));
    // Two separate reads can be equal only because playback is paused.
    QCOMPARE(playerProperty("Position").toLongLong(), backend().position() * 1000);

    // The last item has no next one.
    backend().next();
    QTRY_COMPARE(backend().playlistIndex(), 1);
    QCOMPARE(playerProperty("CanGoNext").toBool(), false);
    QCOMPARE(playerProperty("CanGoPrevious").toBool(), true);
}

void MprisTest::pictureShown()
{
    // A video has to come first to get the service published; the pictures then replace it while
    // the service stays on the bus.
    playVideos({m_video});
    backend().open({picture(QStringLiteral("p.png")), picture(QStringLiteral("q.png"))});
    QTRY_VERIFY(!backend().pictureSource().isEmpty());
    const QVariantMap player = getAll(playerInterface);
    QCOMPARE(player.value("PlaybackStatus").toString(), QStringLiteral("Stopped"));
    QCOMPARE(player.value("CanPlay").toBool(), false);
    QCOMPARE(player.value("CanPause").toBool(), false);
    const QVariantMap meta = metadata();
    QVERIFY(meta.contains("mpris:trackid"));
    QCOMPARE(meta.value("xesam:title").toString(), QStringLiteral("p.png"));
    // A picture has no duration, and the key is left out instead of being sent as 0.
    QVERIFY(!meta.contains("mpris:length"));
}

void MprisTest::endedIsStopped()
{
    playVideos({m_video});
    // Starts 300 ms before the end so that the test does not have to play the whole video.
    backend().seek(backend().duration() - 300);
    QTRY_VERIFY_WITH_TIMEOUT(backend().ended(), 10000);
    QCOMPARE(playerProperty("PlaybackStatus").toString(), QStringLiteral("Stopped"));
}

void MprisTest::playerctlDrives()
{
    playVideos({m_video, m_video2});
    BusListener listener;
    QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"));
    QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:url")}),
             QUrl::fromLocalFile(m_video).toString());

    playerctl({QStringLiteral("play-pause")});
    QTRY_VERIFY(!backend().playing());
    // The Backend changes before the signal has travelled over the bus, so the listener needs a
    // wait of its own.
    QTRY_VERIFY(listener.changed(QStringLiteral("PlaybackStatus")));
    QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"));
    for (const auto &change : listener.changes)
        QCOMPARE(change.first, playerInterface);

    playerctl({QStringLiteral("play")});
    QTRY_VERIFY(backend().playing());
    playerctl({QStringLiteral("pause")});
    QTRY_VERIFY(!backend().playing());
    playerctl({QStringLiteral("stop")});
    QTRY_VERIFY(backend().stopped());
    QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Stopped"));

    // Leaves the stopped state and pauses, so that the position set below stays where it was put.
    playerctl({QStringLiteral("play")});
    QTRY_VERIFY(backend().playing());
    playerctl({QStringLiteral("pause")});
    QTRY_VERIFY(!backend().playing());
    // Drops any Seeked from the steps before, so that exactly one is expected.
    listener.seeks.clear();
    // playerctl takes seconds: 2 must reach the listener as 2000000 microseconds.
    playerctl({QStringLiteral("position"), QStringLiteral("2")});
    QTRY_COMPARE(listener.seeks.size(), 1);
    QCOMPARE(listener.seeks.first(), 2000000);
    QTRY_COMPARE(playerctl({QStringLiteral("position")}).toDouble(), 2.0);

    listener.changes.clear();
    playerctl({QStringLiteral("volume"), QStringLiteral("0.4")});
    QTRY_COMPARE(backend().volume(), 0.4);
    QTRY_VERIFY(listener.changed(QStringLiteral("Volume")));

    listener.changes.clear();
    playerctl({QStringLiteral("next")});
    QTRY_COMPARE(backend().playlistIndex(), 1);
    QTRY_VERIFY(listener.changed(QStringLiteral("Metadata")));
    QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:url")}),
             QUrl::fromLocalFile(m_video2).toString());
    playerctl({QStringLiteral("previous")});
    QTRY_COMPARE(backend().playlistIndex(), 0);
}

void MprisTest::seeking()
{
    playVideos({m_video});
    backend().pause();
    BusListener listener;
    // Seek takes an offset from the present position. 100 seconds back from anywhere in this short
    // video stops at 0.
    call(playerInterface, QStringLiteral("Seek"), {qlonglong(-100000000)});
    QTRY_COMPARE(listener.seeks.size(), 1);
    QCOMPARE(listener.seeks.last(), 0);
    QCOMPARE(backend().position(), 0);

    // 1000 seconds forward stops at the duration and stays on the same item.
    call(playerInterface, QStringLiteral("Seek"), {qlonglong(1000000000)});
    QTRY_COMPARE(listener.seeks.size(), 2);
    QCOMPARE(listener.seeks.last(), backend().duration() * 1000);
    QCOMPARE(backend().playlistIndex(), 0);

    // 999 µs is no whole millisecond, but it is still a seek.
    backend().seek(1500);
    // A seek made by the program itself is announced as well; it has to arrive before the next
    // count starts.
    QTRY_COMPARE(listener.seeks.size(), 3);
    // From 1500 ms, 999 microseconds add no whole millisecond, so the announced position is still
    // 1500000.
    call(playerInterface, QStringLiteral("Seek"), {qlonglong(999)});
    QTRY_COMPARE(listener.seeks.size(), 4);
    QCOMPARE(listener.seeks.last(), 1500000);
}

void MprisTest::setPosition_data()
{
    QTest::addColumn<bool>("staleTrack");
    QTest::addColumn<qlonglong>("position");
    QTest::addColumn<bool>("applied");
    QTest::newRow("within") << false << qlonglong(2500000) << true;
    QTest::newRow("stale track") << true << qlonglong(2500000) << false;
    // Dividing -1 by 1000 gives 0 in integers, so a sign test made after conversion to
    // milliseconds would let this row through.
    QTest::newRow("negative") << false << qlonglong(-1) << false;
    QTest::newRow("past the duration") << false << qlonglong(60000000) << false;
    // The largest value the argument can hold, far beyond any duration.
    QTest::newRow("huge") << false << std::numeric_limits<qlonglong>::max() << false;
}

void MprisTest::setPosition()
{
    QFETCH(bool, staleTrack);
    QFETCH(qlonglong, position);
    QFETCH(bool, applied);
    playVideos({m_video});
    backend().pause();
    BusListener listener;
    QDBusObjectPath track = qvariant_cast<QDBusObjectPath>(metadata().value("mpris:trackid"));
    if (staleTrack)
        track = QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/pelmora/track/t0"));
    // The track id goes along so that a request meant for an earlier item can be told apart and
    // ignored.
    call(playerInterface, QStringLiteral("SetPosition"), {QVariant::fromValue(track), position});
    // A marker seek after it: its Seeked arrives after any the call made.
    backend().seek(1000);
    // Signals from one sender arrive in the order sent. Once the marker is in, a refused request
    // is known to have caused none, without waiting for something that does not come.
    QTRY_VERIFY(!listener.seeks.isEmpty() && listener.seeks.last() == 1000000);
    QCOMPARE(listener.seeks.size(), applied ? 2 : 1);
    // Positions are kept in whole milliseconds, so the remainder is cut off: 2500000 stays
    // 2500000.
    if (applied)
        QCOMPARE(listener.seeks.first(), position / 1000 * 1000);
}

void MprisTest::volumeAndRate()
{
    playVideos({m_video});
    backend().setVolume(0.8);
    backend().toggleMute();
    QVERIFY(backend().muted());
    // While muted the bus shows 0, although the Backend was set to 0.8.
    QCOMPARE(playerProperty("Volume").toDouble(), 0.0);
    // Writing a volume also ends the muting, otherwise the new value could not be heard.
    QVERIFY(setPlayerProperty(QStringLiteral("Volume"), 0.5));
    QTRY_VERIFY(!backend().muted());
    QCOMPARE(backend().volume(), 0.5);
    QCOMPARE(playerProperty("Volume").toDouble(), 0.5);

    BusListener listener;
    QVERIFY(setPlayerProperty(QStringLiteral("Rate"), 1.1));
    QCOMPARE(backend().rate(), 1.0);
    QVERIFY(setPlayerProperty(QStringLiteral("Rate"), 0.0));
    // 0 is raised to 0.25, the value published as MinimumRate.
    QCOMPARE(backend().rate(), 0.25);
    QVERIFY(backend().playing());  // rate 0 is no pause
    QTRY_VERIFY(listener.changed(QStringLiteral("Rate")));
    QCOMPARE(playerProperty("Rate").toDouble(), 0.25);
}

void MprisTest::nonFiniteWritesChangeNothing()
{
    playVideos({m_video});
    // Set before the spies exist, so their counts start at zero.
    backend().setVolume(0.7);
    QSignalSpy volume(&backend(), &Backend::volumeChanged);
    QSignalSpy rate(&backend(), &Backend::rateChanged);
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        // The result is not looked at: an error reply would be as good as silence, as long as the
        // Backend stays untouched.
        setPlayerProperty(QStringLiteral("Volume"), bad);
        setPlayerProperty(QStringLiteral("Rate"), bad);
    }
    QCOMPARE(backend().volume(), 0.7);
    QCOMPARE(backend().rate(), 1.0);
    // The signals are counted as well, since a value that changed and came back would pass the
    // comparison above.
    QCOMPARE(volume.size(), 0);
    QCOMPARE(rate.size(), 0);
}

void MprisTest::openUri()
{
    playVideos({m_video});
    // Only the "file" scheme is announced as supported, so this address must leave the present
    // video in place.
    call(playerInterface, QStringLiteral("OpenUri"), {QStringLiteral("https://example.org/x.mkv")});
    QCOMPARE(backend().source(), QUrl::fromLocalFile(m_video));
    call(playerInterface, QStringLiteral("OpenUri"), {QUrl::fromLocalFile(m_video2).toString()});
    QTRY_COMPARE(backend().source(), QUrl::fromLocalFile(m_video2));
}

void MprisTest::trackIds()
{
    playVideos({m_video, m_video2});
    const QVariant first = metadata().value("mpris:trackid");
    backend().pause();
    backend().seek(1000);
    // The id belongs to the playlist item, so neither pausing nor seeking changes it.
    QCOMPARE(metadata().value("mpris:trackid"), first);
    QVERIFY(backend().next());
    const QVariant second = metadata().value("mpris:trackid");
    QVERIFY(second != first);
    QVERIFY(backend().previous());
    // Going back brings the first id again; it is not made anew for each time an item plays.
    QCOMPARE(metadata().value("mpris:trackid"), first);
}

void MprisTest::microsecondsSaturate()
{
    QCOMPARE(microseconds(1500), 1500000);
    QCOMPARE(microseconds(-2), -2000);
    // The largest value divided by 1000 is 9223372036854775. One more, times 1000, is
    // 9223372036854776000, which is 193 above the limit, so the result stops at the limit. The
    // line below does the same at the negative end.
    QCOMPARE(microseconds(std::numeric_limits<qint64>::max() / 1000 + 1), std::numeric_limits<qint64>::max());
    QCOMPARE(microseconds(std::numeric_limits<qint64>::min() / 1000 - 1), std::numeric_limits<qint64>::min());
}

PELMORA_GUI_TEST_MAIN(MprisTest)
#include "tst_mpris.moc"
