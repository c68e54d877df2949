#include "envvar.h"
#include "fixtures.h"
#include "images.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// What a program had mapped in its last moment: the file names of its shared
// libraries, read from /proc/<pid>/maps while the process is held by ptrace at
// its exit, after everything it loaded on the way (plugins included) and
// before the kernel takes its memory down. Nothing in the program itself
// takes part.
struct ExitMaps
{
    QString failure; // empty when the process was held at its exit
    int exitCode = -1;
    QByteArray out;
    QSet<QString> libraries;
};

QSet<QString> sharedLibraries(const QByteArray &maps)
{
    QSet<QString> names;
    for (const QByteArray &line : maps.split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString name = QFileInfo(QFile::decodeName(line.mid(slash))).fileName();
        if (name.contains(QLatin1String(".so")))
            names.insert(name);
    }
    return names;
}

ExitMaps mapsAtExit(const QString &program, const QStringList &args)
{
    ExitMaps result;
    std::vector<QByteArray> bytes{QFile::encodeName(program)};
    for (const QString &arg : args)
        bytes.push_back(arg.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &arg : bytes)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    QTemporaryFile out;
    if (!out.open()) {
        result.failure = QStringLiteral("no file for the output");
        return result;
    }
    // A leak checker attaches to the process at exit with ptrace itself,
    // which cannot work while the test holds it.
    QByteArray asan = qgetenv("ASAN_OPTIONS");
    EnvVar noLeakCheck("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "detect_leaks=0");

    const pid_t pid = fork();
    if (pid < 0) {
        result.failure = QStringLiteral("fork failed");
        return result;
    }
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        dup2(out.handle(), STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    auto wait = [pid](int *status) {
        pid_t got;
        do
            got = waitpid(pid, status, 0);
        while (got < 0 && errno == EINTR);
        return got == pid;
    };
    int status = 0;
    // The first stop is at the exec.
    if (!wait(&status) || !WIFSTOPPED(status)) {
        result.failure = QStringLiteral("the program did not start under ptrace");
        return result;
    }
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void *>(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    result.failure = QStringLiteral("the program ended without an exit stop");
    while (wait(&status)) {
        if (WIFEXITED(status)) {
            result.exitCode = WEXITSTATUS(status);
            break;
        }
        if (WIFSIGNALED(status)) {
            result.failure = QStringLiteral("the program died of signal %1").arg(WTERMSIG(status));
            break;
        }
        if (!WIFSTOPPED(status))
            continue;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
            if (maps.open(QIODevice::ReadOnly)) {
                result.libraries = sharedLibraries(maps.readAll());
                result.failure.clear();
            } else {
                result.failure = maps.errorString();
            }
            ptrace(PTRACE_CONT, pid, nullptr, nullptr);
        } else {
            // Signals the program gets on its way (a helper program ending)
            // are passed on as they came.
            ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void *>(qintptr(WSTOPSIG(status))));
        }
    }
    out.seek(0);
    result.out = out.readAll();
    return result;
}

// The libraries of the window: Qt Quick and QML (Controls and models too),
// Multimedia, D-Bus, Network, OpenGL, Wayland, and the window module itself.
const QRegularExpression windowLibrary(
    QStringLiteral("^(libQt6(Quick|Qml|Multimedia|DBus|Network|OpenGL|Wayland)|libwayland-|libgst|pelmora-window)"));

// Maps name the file itself (libQt6Gui.so.6.4.2), not the link to it.
bool mapsQtGui(const QSet<QString> &libraries)
{
    return std::any_of(libraries.cbegin(), libraries.cend(),
                       [](const QString &name) { return name.startsWith(QLatin1String("libQt6Gui.so")); });
}

} // namespace

class TestCommandLibraries : public QObject
{
    Q_OBJECT

    TestHome m_home;
    QTemporaryDir m_dir;
    QSet<QString> m_floor;

private slots:
    void initTestCase()
    {
        const ExitMaps floor = mapsAtExit(QStringLiteral(FLOOR_BIN), {});
        QVERIFY2(floor.failure.isEmpty(), qPrintable(floor.failure));
        QCOMPARE(floor.exitCode, 0);
        m_floor = floor.libraries;
        QVERIFY2(mapsQtGui(m_floor), qPrintable(QStringList(m_floor.values()).join(QLatin1Char(' '))));
    }

    void displayLess_data()
    {
        QTest::addColumn<QStringList>("args");
        // What the command may map beyond the bare application: the readers
        // of the files it reads ("*": any, but still none of the window's).
        QTest::addColumn<QStringList>("readers");
        const QString video = testVideo();
        QVERIFY2(!video.isEmpty(), "ffmpeg could not make the video");
        const QString photo = m_dir.filePath(QStringLiteral("photo.jpg"));
        QVERIFY(solidImage(QSize(64, 48), Qt::darkCyan).save(photo, "JPEG"));
        const QString out = m_dir.filePath(QStringLiteral("still.png"));
        const QStringList none;

        QTest::newRow("help") << QStringList{"help"} << none;
        QTest::newRow("help frame") << QStringList{"help", "frame"} << none;
        QTest::newRow("--help") << QStringList{"--help"} << none;
        QTest::newRow("-h") << QStringList{"-h"} << none;
        QTest::newRow("skill") << QStringList{"skill"} << none;
        // One JPEG takes the JPEG reader, not every image plug-in there is.
        QTest::newRow("info photo") << QStringList{"info", photo} << QStringList{"libqjpeg.so", "libjpeg.so"};
        QTest::newRow("info video json") << QStringList{"info", video, "--json"} << none;
        // Qt writes a PNG only after asking every image plug-in whether it
        // would rather write it.
        QTest::newRow("frame") << QStringList{"frame", video, "--at", "1", "-o", out} << QStringList{"*"};
    }

    // At the end of each display-less command, no library of the window is
    // mapped beyond what the bare offscreen application maps itself (Qt Gui
    // brings Qt D-Bus on this platform), and nothing else but the readers of
    // the files it read.
    void displayLess()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, readers);
        const ExitMaps run = mapsAtExit(QStringLiteral(PELMORA_BIN), args);
        QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!run.out.isEmpty());
        // The reading sees what a Qt program maps at all.
        QVERIFY2(mapsQtGui(run.libraries), qPrintable(QStringList(run.libraries.values()).join(QLatin1Char(' '))));

        QStringList window;
        QStringList beyond;
        for (const QString &name : run.libraries) {
            // The media library's own pools; a plain build's linker may drop
            // it where nothing on the road calls it, a sanitizer build keeps it.
            if (m_floor.contains(name) || name.startsWith(QLatin1String("libQt6Concurrent.so")))
                continue;
            if (windowLibrary.match(name).hasMatch())
                window << name;
            else if (!std::any_of(readers.cbegin(), readers.cend(),
                                  [&](const QString &reader) { return name.startsWith(reader); }))
                beyond << name;
        }
        window.sort();
        beyond.sort();
        QVERIFY2(window.isEmpty(), qPrintable(window.join(QLatin1Char(' '))));
        if (!readers.contains(QStringLiteral("*")))
            QVERIFY2(beyond.isEmpty(), qPrintable(beyond.join(QLatin1Char(' '))));
    }

    // A copy of the program without its window module beside it still runs
    // every command; only the window fails, with one line and exit code 1.
    void withoutWindowModule()
    {
        const QString lone = m_dir.filePath(QStringLiteral("lone/pelmora"));
        QVERIFY(QDir().mkpath(QFileInfo(lone).path()));
        QVERIFY(QFile::copy(QStringLiteral(PELMORA_BIN), lone));
        const QString photo = m_dir.filePath(QStringLiteral("lone/photo.png"));
        QVERIFY(solidImage(QSize(8, 6), Qt::darkCyan).save(photo, "PNG"));
        auto run = [&](const QStringList &args, int expected) {
            QProcess process;
            process.start(lone, args);
            if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
                || process.exitCode() != expected)
                return QByteArray("failed: ") + process.readAllStandardError();
            return process.readAllStandardOutput() + process.readAllStandardError();
        };
        QVERIFY(run({QStringLiteral("help")}, 0).startsWith("Usage: pelmora"));
        QVERIFY(run({QStringLiteral("info"), photo}, 0).contains("PNG"));
        const QByteArray window = run({photo}, 1);
        QVERIFY2(window.startsWith("pelmora: could not load the window: ") && window.count('\n') == 1,
                 window.constData());
    }
};

QTEST_GUILESS_MAIN(TestCommandLibraries)
#include "tst_commandlibraries.moc"
