#include "fakepath.h"
#include "files.h"
#include "fixtures.h"
#include "programleaks.h"
#include "testhome.h"
#include "xvfbdisplay.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A window that says on standard output what main handed it, and quits once
// openAt came or after %1 ms, saying when by the wall clock.
const char *windowQml = R"(
import QtQuick
Window {
    id: window
    required property QtObject backend
    required property bool opening
    required property bool holding
    visible: !holding
    width: 200; height: 150
    function openAt(w, h, song) {
        console.info("openAt", w, h, song)
        visible = true
        Qt.callLater(Qt.quit)
    }
    Component.onCompleted: console.info("start", opening, holding,
                                        typeof backend, typeof theme, typeof translator, typeof idle)
    Timer {
        interval: %1; running: true
        onTriggered: {
            console.info("quit at", Date.now())
            Qt.quit()
        }
    }
}
)";

// Shown at once; once the picture is read it is sent to the printer and
// the window closes while that task is still running.
const char *closingQml = R"(
import QtQuick
Window {
    id: window
    required property QtObject backend
    required property bool opening
    required property bool holding
    visible: true
    width: 200; height: 150
    function openAt(w, h, song) {}
    Timer {
        interval: 50; repeat: true; running: true
        onTriggered: if (backend.pictureSource.toString() !== "") {
            running = false
            backend.print()
            console.info("closing")
            window.close()
        }
    }
}
)";

// Shows nothing by itself. Once the picture's info rows are there it says
// what main handed it and waits for a new language: the texts of the QML
// and the backend's rows must both follow it. Then it asks the backend to
// raise the window, which main must show and activate.
const char *liveQml = R"(
import QtQuick
Window {
    id: window
    required property QtObject backend
    required property bool opening
    required property bool holding
    visible: false
    width: 200; height: 150
    function openAt(w, h, song) {}
    readonly property string greeting: qsTr("Media Viewer")
    readonly property string labels: backend.info.map(row => row.label).join("|")
    property bool ready: false
    onLabelsChanged: if (ready) console.info("labels", labels)
    onGreetingChanged: {
        console.info("greeting", greeting)
        backend.raiseRequested()
    }
    onVisibleChanged: console.info("visible", visible)
    onActiveChanged: if (active) {
        console.info("active")
        Qt.callLater(Qt.quit)
    }
    Timer {
        interval: 50; repeat: true; running: true
        onTriggered: if (window.labels !== "") {
            running = false
            window.ready = true
            console.info("ready", idle.window === window, window.labels)
        }
    }
    Timer { interval: 30000; running: true; onTriggered: Qt.quit() }
}
)";

// Held until the probe's answer, as the real window is, so that main opens
// the file after the first frame that follows it; says what the backend's
// probe found once it is in, and quits.
const char *probedQml = R"(
import QtQuick
Window {
    required property QtObject backend
    required property bool opening
    required property bool holding
    visible: !holding
    width: 200; height: 150
    function openAt(w, h, song) {
        console.info("openAt", w, h, song)
        holding = false
    }
    Timer {
        interval: 50; repeat: true; running: true
        onTriggered: if (backend.info.length > 0) {
            running = false
            console.info("probed", backend.info.map(row => row.value).join("|"))
            Qt.quit()
        }
    }
    Timer { interval: 30000; running: true; onTriggered: Qt.quit() }
}
)";

struct Run
{
    int exitCode = -1;
    QString log;
    qint64 ms = 0;
};

} // namespace

class WindowRoadTest : public QObject
{
    Q_OBJECT

    TestHome m_home;
    QTemporaryDir m_dir;

    Run run(const QStringList &files, int quitAfterMs, const QString &qmlUrl = QString(),
            const QStringList &unset = {}, const QByteArray &qmlText = QByteArray())
    {
        const QString qml = writeIn(m_dir, QStringLiteral("window.qml"),
                                    qmlText.isEmpty() ? QString::fromLatin1(windowQml).arg(quitAfterMs).toUtf8()
                                                      : qmlText);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PELMORA_TEST_QML"),
                   qmlUrl.isEmpty() ? QUrl::fromLocalFile(qml).toString() : qmlUrl);
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qml.info=true"));
        for (const QString &name : unset)
            env.remove(name);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer clock;
        clock.start();
        process.start(QStringLiteral(WINDOW_RUNNER), files);
        // A program that does not end on its own is a failure, not a result.
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished(5000);
            return {-1, QString::fromUtf8(process.readAll()), clock.elapsed()};
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAll()), clock.elapsed()};
    }

private slots:
    void missingQmlExitsWithOne_data();
    void missingQmlExitsWithOne();
    void startHandsOverState_data();
    void startHandsOverState();
    void openAtFromTheProbe_data();
    void openAtFromTheProbe();
    void quitWhileProbingEndsCleanly();
    void oneProbeServesTheWindowAndTheBackend();
    void runsWithoutBusOrWayland();
    void closingWaitsForRunningTasks();
    void liveLanguageIdleAndRaise();
};

void WindowRoadTest::missingQmlExitsWithOne_data()
{
    QTest::addColumn<bool>("probing");
    QTest::newRow("no files") << false;
    // The probe starts before the QML loads; it is called off on the way out.
    QTest::newRow("while probing") << true;
}

void WindowRoadTest::missingQmlExitsWithOne()
{
    QFETCH(bool, probing);
    FakePath fakes;
    fakes.addScript(QStringLiteral("ffprobe"), "sleep 2\n");
    QStringList files;
    if (probing)
        files << writeIn(m_dir, QStringLiteral("slow.mkv"), "x");
    const Run result = run(files, 100, QStringLiteral("qrc:/no/such/window.qml"));
    QCOMPARE(result.exitCode, 1);
}

void WindowRoadTest::startHandsOverState_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("start");
    QTest::newRow("no files") << QStringList() << "start false false object object object object";
    QTest::newRow("open alone") << QStringList{"open"} << "start false false object object object object";
    QTest::newRow("a picture") << QStringList{"missing.jpg"} << "start true true object object object object";
    QTest::newRow("a video") << QStringList{"missing.mkv"} << "start true true object object object object";
    QTest::newRow("a web address") << QStringList{"https://example.org/a.mkv"}
                                   << "start true false object object object object";
}

void WindowRoadTest::startHandsOverState()
{
    QFETCH(QStringList, files);
    QFETCH(QString, start);
    const Run result = run(files, 300);
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.log.contains(start), qPrintable(result.log));
}

void WindowRoadTest::openAtFromTheProbe_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("openAt");
    const QString wide = fixture(QStringLiteral("wide.mp4"),
                                 {"-f", "lavfi", "-i", "color=c=blue:size=320x180:rate=5", "-t", "1"});
    const QString song = fixture(QStringLiteral("tone.mp3"), {"-f", "lavfi", "-i", "sine", "-t", "1"});
    QTest::newRow("a video") << wide << "openAt 320 180 false";
    QTest::newRow("a song") << song << "openAt -1 -1 true";
    QTest::newRow("not media") << QStringLiteral("notes.txt") << "openAt -1 -1 false";
}

void WindowRoadTest::openAtFromTheProbe()
{
    QFETCH(QString, file);
    QFETCH(QString, openAt);
    if (!QFileInfo(file).isAbsolute())
        file = writeIn(m_dir, file, "just text");
    const Run result = run({file}, 10000);
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.log.contains(openAt), qPrintable(result.log));
}

void WindowRoadTest::quitWhileProbingEndsCleanly()
{
    // The probe is still running when the loop ends: it must neither keep
    // the program waiting nor post to an application object that is gone.
    // The fake never answers, so only the probe's own 3 s time-out could end
    // it before the quit; a window slower than that to load (a sanitizer
    // build on a busy machine) leaves nothing to test.
    FakePath fakes;
    const QString started = m_dir.filePath(QStringLiteral("probe-started"));
    fakes.addScript(QStringLiteral("ffprobe"),
                    "date +%s%3N > '" + started.toLocal8Bit() + "'\nexec sleep 60\n");
    const QString clip = writeIn(m_dir, QStringLiteral("slow.mkv"), "x");
    const Run result = run({clip}, 0);
    QCOMPARE(result.exitCode, 0);
    const QRegularExpressionMatch quit =
        QRegularExpression(QStringLiteral("quit at (\\d+)")).match(result.log);
    QVERIFY2(quit.hasMatch(), qPrintable(result.log));
    QFile startedFile(started);
    QVERIFY(startedFile.open(QIODevice::ReadOnly));
    const qint64 probingMs = quit.captured(1).toLongLong() - startedFile.readAll().trimmed().toLongLong();
    if (probingMs > 2500)
        QSKIP("the window loaded after the probe could have timed out");
    QVERIFY2(!result.log.contains(QStringLiteral("openAt")), qPrintable(result.log));
}

// The window's start-up probe and the backend's load job read the same
// unchanged file: ffprobe runs once for both.
void WindowRoadTest::oneProbeServesTheWindowAndTheBackend()
{
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    QVERIFY(!ffprobe.isEmpty());
    const QString clip = fixture(QStringLiteral("wide.mp4"),
                                 {"-f", "lavfi", "-i", "color=c=blue:size=320x180:rate=5", "-t", "1"});
    FakePath fakes;
    const QString runs = m_dir.filePath(QStringLiteral("ffprobe-runs"));
    QFile::remove(runs);
    fakes.addScript(QStringLiteral("ffprobe"),
                    "echo run >> '" + runs.toLocal8Bit() + "'\nexec '" + ffprobe.toLocal8Bit() + "' \"$@\"\n");
    const Run result = run({clip}, 0, QString(), {}, probedQml);
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.log.contains(QStringLiteral("openAt 320 180 false")), qPrintable(result.log));
    QVERIFY2(result.log.contains(QStringLiteral("probed")), qPrintable(result.log));
    QCOMPARE(readFile(runs), QByteArray("run\n"));
}

void WindowRoadTest::runsWithoutBusOrWayland()
{
    const Run result = run({}, 300, QString(),
                           {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("WAYLAND_DISPLAY")});
    QCOMPARE(result.exitCode, 0);
}

void WindowRoadTest::closingWaitsForRunningTasks()
{
    // A print still running holds the program after its window closed, and
    // the job ends whole.
    FakePath fakes;
    const QString log = m_dir.filePath(QStringLiteral("lp.log"));
    fakes.addScript(QStringLiteral("lp"), "sleep 2\necho done >> '" + log.toLocal8Bit() + "'\n");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString path = m_dir.filePath(QStringLiteral("print.png"));
    QVERIFY(picture.save(path));
    const Run result = run({path, path}, 0, QString(), {}, closingQml);
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.log.contains(QStringLiteral("closing")), qPrintable(result.log));
    QCOMPARE(readFile(log), QByteArray("done\n"));
}

// The connections main makes, seen from the running window on a real X
// server (where a window is active only once it asked to be).
void WindowRoadTest::liveLanguageIdleAndRaise()
{
    XvfbDisplay display;
    QVERIFY2(display.isRunning(), "Xvfb did not start");
    const QString languageFile = m_home.path() + QStringLiteral("/.config/tellurn/language");
    QVERIFY(QDir().mkpath(QFileInfo(languageFile).path()));
    QVERIFY(writeFile(languageFile, "en"));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString path = m_dir.filePath(QStringLiteral("live.png"));
    QVERIFY(picture.save(path));

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELMORA_TEST_QML"),
               QUrl::fromLocalFile(writeIn(m_dir, QStringLiteral("live.qml"), liveQml)).toString());
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qml.info=true"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    // A real GL driver is loaded here, which the program's leak check must
    // keep until the end.
    checkProgramLeaks(env);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(WINDOW_RUNNER), {path});
    QString log;
    const auto logged = [&](const QString &text) {
        log += QString::fromUtf8(process.readAll());
        return log.contains(text);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(logged(QStringLiteral("ready ")), qPrintable(log), 30000);
    // main handed the window to the idle inhibitor.
    QVERIFY2(log.contains(QStringLiteral("ready true")), qPrintable(log));
    // The rows come in as the picture's facts do: the file first, its size
    // once the picture is read.
    QTRY_VERIFY2_WITH_TIMEOUT(logged(QStringLiteral("Size")), qPrintable(log), 30000);

    QVERIFY(writeFile(languageFile, "de"));
    QTRY_VERIFY2_WITH_TIMEOUT(logged(QStringLiteral("greeting Medienbetrachter")), qPrintable(log), 30000);
    QTRY_VERIFY2_WITH_TIMEOUT(logged(QStringLiteral("Größe")), qPrintable(log), 30000);
    QTRY_VERIFY2_WITH_TIMEOUT(logged(QStringLiteral("visible true")), qPrintable(log), 30000);
    QTRY_VERIFY2_WITH_TIMEOUT(logged(QStringLiteral("active")), qPrintable(log), 30000);
    // The program quits once active, and may have ended while the waits
    // above ran the event loop: waiting on an ended process reports failure.
    QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(30000));
    // A crash or a leak report at exit says why in its last lines.
    log += QString::fromUtf8(process.readAll());
    QVERIFY2(process.exitCode() == 0, qPrintable(log.right(6000)));
}

QTEST_GUILESS_MAIN(WindowRoadTest)
#include "tst_windowroad.moc"
