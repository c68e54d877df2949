#include "accessibles.h"
#include "busservice.h"
#include "coverwindow.h"
#include "fixtures.h"
#include "headlesssway.h"
#include "guitestmain.h"
#include "playerctl.h"
#include "programleaks.h"
#include "screenpixels.h"
#include "waitfor.h"
#include "xvfbdisplay.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

// Seconds, as playerctl reports the position; -1 when there is no answer.
double playerSeconds()
{
    bool ok = false;
    const double seconds = playerctl({QStringLiteral("position")}).toDouble(&ok);
    return ok ? seconds : -1;
}

bool playerAt(double low, double high)
{
    const double seconds = playerSeconds();
    return seconds >= low && seconds < high;
}

// Asks for a position until the player reports it: a medium that is still
// loading is not yet seekable and drops the request.
bool moveTo(double seconds)
{
    playerctl({QStringLiteral("position"), QString::number(seconds)});
    return playerAt(seconds - 1, seconds + 8);
}

bool playingFile(const QString &name)
{
    return playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:url")}).endsWith(QLatin1Char('/') + name);
}

} // namespace

// The real program in a real X session with a private session bus, driven
// from outside as a user's desktop would.
class ProgramTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<XvfbDisplay> m_display;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display->name());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_MEDIA_BACKEND"), QStringLiteral("gstreamer"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        checkProgramLeaks(env);
        return env;
    }

    void start(QProcess &program, const QStringList &arguments,
               const QProcessEnvironment &env = QProcessEnvironment())
    {
        program.setProcessEnvironment(env.isEmpty() ? environment() : env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(PELMORA_BIN), arguments);
        QVERIFY(program.waitForStarted());
    }

    static QString serviceOf(const QProcess &program)
    {
        return QStringLiteral("org.mpris.MediaPlayer2.pelmora.instance%1").arg(program.processId());
    }

    static bool onBus(const QString &name)
    {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value();
    }

    // The environment with a state folder of its own, so that what one test
    // remembers does not reach another.
    QProcessEnvironment stateEnvironment(const QString &name) const
    {
        QProcessEnvironment env = environment();
        const QString state = m_dir.filePath(name);
        QDir().mkpath(state);
        env.insert(QStringLiteral("XDG_STATE_HOME"), state);
        return env;
    }

    // Where "pelmora info" says the file resumes, in seconds; -1 for nowhere.
    static double resumeOf(const QString &file, const QProcessEnvironment &env)
    {
        QProcess info;
        info.setProcessEnvironment(env);
        info.start(QStringLiteral(PELMORA_BIN), {QStringLiteral("info"), file, QStringLiteral("--json")});
        if (!info.waitForFinished(60000))
            return -2;
        const QJsonValue resume = QJsonDocument::fromJson(info.readAllStandardOutput()).object().value("resume");
        return resume.isDouble() ? resume.toDouble() : -1;
    }

    QString xdotool(const QStringList &arguments) const { return m_display->xdotool(arguments); }

    QString windowOf(const QProcess &program) const { return m_display->windowOf(program.processId()); }

    QSize windowSize(const QString &window) const
    {
        return m_display->geometryOf(window).size();
    }

    static void callPlayer(const QString &service, const QString &interface, const QString &method,
                           const QVariantList &arguments = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/mpris/MediaPlayer2"),
                                                           interface, method);
        call.setArguments(arguments);
        QDBusConnection::sessionBus().asyncCall(call);
    }

    static void quitOverBus(QProcess &program)
    {
        callPlayer(serviceOf(program), QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Quit"));
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), 0);
    }

    // Waits until the program is on the bus and playing.
    void waitPlaying(const QProcess &program)
    {
        QTRY_VERIFY_WITH_TIMEOUT(onBus(serviceOf(program)), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"), 60000);
    }

    QString longClip(const QString &name)
    {
        // Just over the five minutes below which nothing is remembered.
        const QString video = testVideo(301, QStringLiteral("160x120"), 5);
        const QString path = m_dir.filePath(name);
        if (video.isEmpty() || !(QFileInfo::exists(path) || QFile::copy(video, path)))
            return QString();
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "runs inside dbus-run-session");
        m_display = std::make_unique<XvfbDisplay>();
        QVERIFY2(m_display->isRunning(), "Xvfb did not start");
    }

    void showsAPicture()
    {
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(QColor(220, 30, 40));
        const QString path = m_dir.filePath(QStringLiteral("photo.png"));
        QVERIFY(picture.save(path));
        QProcess program;
        start(program, {path});
        QTRY_VERIFY_WITH_TIMEOUT(pixelsNear(m_display->grab(), QColor(220, 30, 40)) > 50000, 20000);
        // Only a video or a song puts the viewer on the bus.
        QVERIFY(!onBus(serviceOf(program)));
        program.terminate();
        program.waitForFinished(5000);
    }

    void playsAVideoDrivenOverTheBus()
    {
        const QString clip = fixture(QStringLiteral("blue.mkv"),
                                     {"-f", "lavfi", "-i", "color=c=0x2850d0:size=640x360:rate=25", "-t", "120",
                                      "-c:v", "libx264", "-pix_fmt", "yuv420p"});
        QVERIFY(!clip.isEmpty());
        QProcess program;
        start(program, {QStringLiteral("open"), clip});
        QTRY_VERIFY_WITH_TIMEOUT(pixelsNear(m_display->grab(), QColor(0x28, 0x50, 0xd0)) > 20000, 30000);
        const QString service = serviceOf(program);
        QTRY_VERIFY_WITH_TIMEOUT(onBus(service), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"), 10000);
        playerctl({QStringLiteral("pause")});
        QTRY_COMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"));

        const QDBusMessage quit = QDBusMessage::createMethodCall(
            service, QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("org.mpris.MediaPlayer2"),
            QStringLiteral("Quit"));
        QDBusConnection::sessionBus().asyncCall(quit);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QTRY_VERIFY(!onBus(service));
    }

    // A long and a short clip: the place left in the long one survives
    // moving on and back, a quit with Q and a quit over the bus, and the
    // next start resumes there.
    void remembersAcrossQuitNextAndPrevious()
    {
        const QString film = longClip(QStringLiteral("film.mkv"));
        const QString shortClip = m_dir.filePath(QStringLiteral("short.mkv"));
        QVERIFY(!film.isEmpty());
        QVERIFY(QFile::copy(testVideo(6, QStringLiteral("160x120"), 25), shortClip));
        const QProcessEnvironment env = stateEnvironment(QStringLiteral("state-quit"));

        QProcess program;
        start(program, {film, shortClip}, env);
        waitPlaying(program);
        QTRY_VERIFY_WITH_TIMEOUT(moveTo(120), 60000);
        playerctl({QStringLiteral("next")});
        QTRY_VERIFY_WITH_TIMEOUT(playingFile(QStringLiteral("short.mkv")), 60000);
        playerctl({QStringLiteral("previous")});
        QTRY_VERIFY_WITH_TIMEOUT(playingFile(QStringLiteral("film.mkv")), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(playerAt(116, 130), 60000);

        QTRY_VERIFY_WITH_TIMEOUT(moveTo(150), 60000);
        playerctl({QStringLiteral("pause")});
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"), 30000);
        const QString window = windowOf(program);
        QVERIFY(!window.isEmpty());
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window, QStringLiteral("key"),
                 QStringLiteral("q")});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), 0);
        double resume = resumeOf(film, env);
        QVERIFY2(resume >= 149 && resume < 152, qPrintable(QString::number(resume)));

        // The next start goes on from three seconds before; a quit over the
        // bus keeps the place as well.
        QProcess again;
        start(again, {film}, env);
        waitPlaying(again);
        QTRY_VERIFY_WITH_TIMEOUT(playerAt(146, 160), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(moveTo(150), 60000);
        playerctl({QStringLiteral("pause")});
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"), 30000);
        quitOverBus(again);
        resume = resumeOf(film, env);
        QVERIFY2(resume >= 149 && resume < 152, qPrintable(QString::number(resume)));
    }

    // A video that follows a video resumes where it was left, and keeps
    // that place in the store.
    void videoAfterVideoResumes()
    {
        const QString first = longClip(QStringLiteral("first.mkv"));
        const QString second = longClip(QStringLiteral("second.mkv"));
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        const QProcessEnvironment env = stateEnvironment(QStringLiteral("state-videos"));
        QProcess program;
        start(program, {first, second}, env);
        waitPlaying(program);
        playerctl({QStringLiteral("next")});
        QTRY_VERIFY_WITH_TIMEOUT(playingFile(QStringLiteral("second.mkv")), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(moveTo(100), 60000);
        playerctl({QStringLiteral("previous")});
        QTRY_VERIFY_WITH_TIMEOUT(playingFile(QStringLiteral("first.mkv")) && playerAt(0.5, 60), 60000);
        playerctl({QStringLiteral("next")});
        QTRY_VERIFY_WITH_TIMEOUT(playingFile(QStringLiteral("second.mkv")), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(playerAt(96, 115), 60000);
        quitOverBus(program);
        const double resume = resumeOf(second, env);
        QVERIFY2(resume >= 96, qPrintable(QString::number(resume)));
    }

    // Opening the video that plays starts it afresh, and its frames show:
    // the clip is red for three seconds, then blue, so red on screen after
    // the blue can only come from the reopened clip. The controls shade the
    // picture, so colours are told by which channel leads.
    void reopeningThePlayingVideoShowsIt()
    {
        const QString clip = fixture(QStringLiteral("redthenblue.mkv"),
                                     {"-f", "lavfi", "-i", "color=c=0xd03020:s=640x360:r=25:d=3", "-f", "lavfi", "-i",
                                      "color=c=0x2850d0:s=640x360:r=25:d=57", "-filter_complex",
                                      "[0][1]concat=n=2:v=1:a=0", "-c:v", "libx264", "-pix_fmt", "yuv420p"});
        QVERIFY(!clip.isEmpty());
        const auto shows = [this](auto leads) {
            const QImage screen = m_display->grab();
            int count = 0;
            for (int y = 0; y < screen.height(); y += 2)
                for (int x = 0; x < screen.width(); x += 2)
                    count += leads(screen.pixel(x, y));
            return count > 10000;
        };
        const auto red = [](QRgb p) { return qRed(p) > 60 && qRed(p) > 2 * qGreen(p) && qRed(p) > 2 * qBlue(p); };
        const auto blue = [](QRgb p) { return qBlue(p) > 60 && qBlue(p) > 2 * qRed(p) && qBlue(p) > qGreen(p) * 3 / 2; };
        QProcess program;
        start(program, {clip}, stateEnvironment(QStringLiteral("state-reopen")));
        waitPlaying(program);
        QVERIFY(waitFor([&] { return shows(blue); }, 60000));
        playerctl({QStringLiteral("open"), QUrl::fromLocalFile(clip).toString()});
        QVERIFY2(waitFor([&] { return shows(red); }, 60000), "the reopened clip shows no frame");
        QVERIFY(waitFor([&] { return shows(blue); }, 60000));
        quitOverBus(program);
    }

    // A clip filmed upright keeps an upright window, every time.
    void portraitStaysPortrait()
    {
        // ffmpeg writes the turn only when it copies the stream.
        const QString upright = fixture(QStringLiteral("upright.mp4"), {"-f", "lavfi", "-i", "testsrc=s=480x270:r=25:d=30",
                                                                        "-c:v", "libx264", "-pix_fmt", "yuv420p"});
        QVERIFY(!upright.isEmpty());
        const QString clip = fixture(QStringLiteral("portrait.mp4"),
                                     {"-i", upright, "-c", "copy", "-metadata:s:v:0", "rotate=90"});
        QVERIFY(!clip.isEmpty());
        for (int run = 0; run < 10; ++run) {
            QProcess program;
            start(program, {clip}, stateEnvironment(QStringLiteral("state-portrait")));
            waitPlaying(program);
            // Well into playback, every size report of the start is in.
            QTRY_VERIFY_WITH_TIMEOUT(playerSeconds() > 2, 60000);
            QString window;
            QTRY_VERIFY_WITH_TIMEOUT(!(window = windowOf(program)).isEmpty(), 30000);
            const QSize size = windowSize(window);
            QVERIFY2(size.height() > size.width(),
                     qPrintable(QStringLiteral("run %1: %2x%3").arg(run).arg(size.width()).arg(size.height())));
            quitOverBus(program);
        }
    }

    // The window shows the file's own title, not the title of its sound;
    // the audio track button shows each track's own title, or only its
    // language, never the file's. The button is read as a screen reader
    // reads it: its name is its text, and it is on screen.
    void titlesAreEachTheirOwn()
    {
        const QString clip = fixture(
            QStringLiteral("titled.mkv"),
            {"-f", "lavfi", "-i", "testsrc=s=960x540:r=10:d=60", "-f", "lavfi", "-i", "sine=duration=60", "-f",
             "lavfi", "-i", "sine=f=300:duration=60", "-map", "0", "-map", "1", "-map", "2", "-c:v", "libx264",
             "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2", "-metadata", "title=The Film", "-metadata:s:a:0",
             "title=Director's Commentary", "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=fre"});
        QVERIFY(!clip.isEmpty());
        BusService screenReader(QStringLiteral("/usr/bin/python3"), {supportScript(QStringLiteral("fakea11ybus.py"))},
                                QStringLiteral("org.a11y.Bus"));
        QVERIFY(screenReader.waitReady());
        QProcess program;
        start(program, {clip}, stateEnvironment(QStringLiteral("state-title")));
        waitPlaying(program);
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = windowOf(program)).isEmpty(), 30000);
        const auto windowName = [&] { return xdotool({QStringLiteral("getwindowname"), window}); };
        QString name;
        QVERIFY2(waitFor([&] { return (name = windowName()) == QLatin1String("The Film"); }, 60000), qPrintable(name));
        // Still so once the player has said all it has to say.
        QTRY_VERIFY_WITH_TIMEOUT(playerSeconds() > 2, 60000);
        QCOMPARE(windowName(), QStringLiteral("The Film"));

        // Only a roomy window shows the track button.
        if (windowSize(window).width() < 1000)
            xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), window, QStringLiteral("1000"),
                     QStringLiteral("600")});
        QVERIFY(windowSize(window).width() >= 1000);
        QStringList buttons;
        const auto buttonNamed = [&](const QString &label) {
            buttons.clear();
            for (const Accessible &object : accessiblesOf(program.processId())) {
                if (object.role == QLatin1String("push button") && object.showing)
                    buttons << object.name;
            }
            return buttons.contains(label);
        };
        QVERIFY2(waitFor([&] { return buttonNamed(QStringLiteral("English · Director's Commentary · stereo")); },
                         60000),
                 qPrintable(buttons.join(QLatin1String(" | "))));
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window, QStringLiteral("key"),
                 QStringLiteral("a")});
        QVERIFY2(waitFor([&] { return buttonNamed(QStringLiteral("Français · stereo")); }, 60000),
                 qPrintable(buttons.join(QLatin1String(" | "))));
        // The switch has settled before the quit.
        const double switchedAt = playerSeconds();
        QVERIFY(waitFor([&] { return playerSeconds() > switchedAt + 1; }, 60000));
        QCOMPARE(windowName(), QStringLiteral("The Film"));
        quitOverBus(program);
    }

    // Asked to come forward (as a desktop's player applet asks over the
    // bus), the window rises above another program's window that lay over
    // it. No window manager runs, so only the program's own raise can do it.
    void raisedAboveAnotherWindow()
    {
        const QColor magenta(0xc0, 0x20, 0xc0);
        const QString clip = fixture(QStringLiteral("green.mkv"),
                                     {"-f", "lavfi", "-i", "color=c=0x30b050:size=480x270:rate=10", "-t", "120",
                                      "-c:v", "libx264", "-pix_fmt", "yuv420p"});
        QVERIFY(!clip.isEmpty());
        QProcess program;
        start(program, {clip}, stateEnvironment(QStringLiteral("state-raise")));
        waitPlaying(program);
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = windowOf(program)).isEmpty(), 30000);
        // The controls shade the picture, so the clip's green is told by
        // the channel that leads.
        QRect place;
        const auto showsTheClip = [&](const QImage &screen) {
            int count = 0;
            for (int y = place.top(); y <= place.bottom(); y += 2)
                for (int x = place.left(); x <= place.right(); x += 2) {
                    const QRgb p = screen.pixel(x, y);
                    count += qGreen(p) > 60 && qGreen(p) > qRed(p) * 3 / 2 && qGreen(p) > qBlue(p) * 3 / 2;
                }
            return count * 4 > place.width() * place.height() / 3;
        };
        // Once the picture shows, the window has its size for the clip.
        QVERIFY(waitFor(
            [&] {
                const QImage screen = m_display->grab();
                place = m_display->geometryOf(window) & screen.rect();
                return !place.isEmpty() && showsTheClip(screen);
            },
            60000));

        CoverWindow cover(m_display->name(), place, magenta);
        QVERIFY(cover.waitShown());
        const auto covered = [&] {
            return pixelsNear(m_display->grab(), magenta, place) * 2 > place.width() * place.height();
        };
        QVERIFY2(waitFor(covered, 30000), "the cover never showed");
        callPlayer(serviceOf(program), QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Raise"));
        const auto raised = [&] {
            const QImage screen = m_display->grab();
            return showsTheClip(screen) && pixelsNear(screen, magenta, place) * 100 < place.width() * place.height();
        };
        QVERIFY2(waitFor(raised, 60000), "the window stayed under the cover");
        quitOverBus(program);
    }

    void startsAndQuitsOnWayland()
    {
        HeadlessSway sway;
        QString error;
        QVERIFY2(sway.start(&error), qPrintable(error));
        const QString clip = fixture(QStringLiteral("blue.mkv"),
                                     {"-f", "lavfi", "-i", "color=c=0x2850d0:size=640x360:rate=25", "-t", "120",
                                      "-c:v", "libx264", "-pix_fmt", "yuv420p"});
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), sway.display());
        env.remove(QStringLiteral("DISPLAY"));
        QProcess program;
        start(program, {clip}, env);
        QTRY_VERIFY_WITH_TIMEOUT(!sway.view(QStringLiteral("blue.mkv")).isEmpty(), 30000);
        const QString service = serviceOf(program);
        QTRY_VERIFY_WITH_TIMEOUT(onBus(service), 15000);
        QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
            service, QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("org.mpris.MediaPlayer2"),
            QStringLiteral("Quit")));
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QTRY_VERIFY(sway.view(QStringLiteral("blue.mkv")).isEmpty());
    }
};

PELMORA_GUI_TEST_MAIN(ProgramTest)
#include "tst_program.moc"
