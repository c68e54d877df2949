#include "fixtures.h"
#include "headlesssway.h"
#include "guitestmain.h"
#include "screenpixels.h"
#include "xvfbdisplay.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString playerctl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("playerctl"), QStringList{QStringLiteral("-p"), QStringLiteral("pelmora")} + arguments);
    if (!process.waitForFinished(10000))
        return QStringLiteral("<no answer>");
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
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
        // GStreamer unloads its plugins at exit, so what they keep for the
        // process shows as leaks of no module that a suppression could name.
        // Our own code's leaks are checked in the backend's unit tests.
        // Nor does the program need the slow unwinder that the suppressions
        // of the test processes need: with it, every allocation of the whole
        // window program costs a full unwind.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        const QString ours = QStringLiteral("detect_leaks=0:fast_unwind_on_malloc=1");
        env.insert(QStringLiteral("ASAN_OPTIONS"), asan.isEmpty() ? ours : asan + QLatin1Char(':') + ours);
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
