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
#include <QTest>

#include <algorithm>

namespace {

// Every shared library a run of a program loaded, plugins included, by the
// dynamic loader's own account (LD_DEBUG=files, written to a file of its
// own for each process, so that the children the program starts are told
// apart). Nothing in the program itself takes part, and a library loaded and
// unloaded again still counts.
struct Loaded
{
    QString failure; // empty when the run ended normally and its log was read
    int exitCode = -1;
    QByteArray out;
    QSet<QString> libraries;
};

// The loader writes "file=NAME [namespace];  needed by ..." (or
// "dynamically loaded by ...") for each library it maps.
QSet<QString> loadedLibraries(const QByteArray &log)
{
    static const QRegularExpression file(QStringLiteral("\\bfile=([^ ;]+) \\["));
    QSet<QString> names;
    for (const QByteArray &line : log.split('\n')) {
        const QRegularExpressionMatch match = file.match(QString::fromLocal8Bit(line));
        if (match.hasMatch())
            names.insert(QFileInfo(match.captured(1)).fileName());
    }
    return names;
}

Loaded runLogged(const QString &program, const QStringList &args)
{
    Loaded result;
    QTemporaryDir logs;
    if (!logs.isValid()) {
        result.failure = QStringLiteral("no folder for the loader's log");
        return result;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    env.insert(QStringLiteral("LD_DEBUG_OUTPUT"), logs.filePath(QStringLiteral("ld")));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    const qint64 pid = process.waitForStarted() ? process.processId() : 0;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        result.failure = QStringLiteral("the program did not end normally: ") + process.readAllStandardError();
        return result;
    }
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    QFile log(logs.filePath(QStringLiteral("ld.%1").arg(pid)));
    if (!log.open(QIODevice::ReadOnly)) {
        result.failure = log.fileName() + QStringLiteral(": ") + log.errorString();
        return result;
    }
    result.libraries = loadedLibraries(log.readAll());
    return result;
}

// The libraries of the window: Qt Quick and QML (Controls and models too),
// Multimedia, D-Bus, Network, OpenGL, Wayland, and the window module itself.
const QRegularExpression windowLibrary(
    QStringLiteral("^(libQt6(Quick|Qml|Multimedia|DBus|Network|OpenGL|Wayland)|libwayland-|libgst|pelmora-window)"));

// By its link name (libQt6Gui.so.6) or its file (libQt6Gui.so.6.4.2).
bool loadsQtGui(const QSet<QString> &libraries)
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
        const Loaded floor = runLogged(QStringLiteral(FLOOR_BIN), {});
        QVERIFY2(floor.failure.isEmpty(), qPrintable(floor.failure));
        QCOMPARE(floor.exitCode, 0);
        m_floor = floor.libraries;
        QVERIFY2(loadsQtGui(m_floor), qPrintable(QStringList(m_floor.values()).join(QLatin1Char(' '))));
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

    // No display-less command loads a library of the window beyond what the
    // bare offscreen application loads itself (Qt Gui brings Qt D-Bus on this
    // platform), nor anything else but the readers of the files it reads.
    void displayLess()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, readers);
        const Loaded run = runLogged(QStringLiteral(PELMORA_BIN), args);
        QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!run.out.isEmpty());
        // The log holds what any Qt program loads.
        QVERIFY2(loadsQtGui(run.libraries), qPrintable(QStringList(run.libraries.values()).join(QLatin1Char(' '))));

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
