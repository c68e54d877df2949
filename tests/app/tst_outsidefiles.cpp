#include "files.h"
#include "fixtures.h"
#include "guitestmain.h"
#include "images.h"
#include "pipewriter.h"
#include "programleaks.h"
#include "screenpixels.h"
#include "unprivileged.h"
#include "waitfor.h"
#include "xvfbdisplay.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// Generous against a loaded machine, yet far from forever: a program that
// blocks in open() on a pipe never gets there.
constexpr int quitBudgetMs = 20000;
// For a window or a picture to show: a sanitizer build on a busy two-core
// machine needs many times what a quiet one does.
constexpr int appearBudgetMs = 60000;
constexpr qint64 memoryBoundKiB = 1024 * 1024;

const QColor red(0xd0, 0x30, 0x20);
const QColor green(0x30, 0xb0, 0x50);
const QColor helpPanel(0x14, 0x14, 0x14);

QString picture(const QString &path, QColor colour)
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path) ? path : QString();
}

// The largest the process has been, in KiB; -1 once it is gone.
qint64 peakMemoryKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// True while the process has an ffmpeg of its own running.
bool runsFfmpeg(qint64 pid)
{
    const QString parent = QString::number(pid);
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": the name may hold spaces, so read
        // past its closing bracket.
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const QByteArray name = line.mid(line.indexOf('(') + 1, close - line.indexOf('(') - 1);
        if (name == "ffmpeg" && line.mid(close + 2).split(' ').value(1) == parent.toLatin1())
            return true;
    }
    return false;
}

} // namespace

// What the real window meets from outside: named pipes, sockets, animation
// bombs, folders it may not read, keys pressed in quick succession. The
// program runs under a private X server and is watched for its exit code,
// its error output and its peak memory.
class OutsideFilesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<XvfbDisplay> m_display;
    QProcess m_program;
    QString m_window;
    qint64 m_peakKiB = 0;

    void start(const QStringList &arguments, const QString &cacheHome = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!cacheHome.isEmpty())
            env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
        env.insert(QStringLiteral("DISPLAY"), m_display->name());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        checkProgramLeaks(env);
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::SeparateChannels);
        m_program.start(QStringLiteral(PELMORA_BIN), arguments);
        QVERIFY(m_program.waitForStarted());
        m_peakKiB = 0;
        m_window.clear();
        const auto found = [this] {
            watchMemory();
            if (m_window.isEmpty())
                m_window = m_display->windowOf(m_program.processId());
            return !m_window.isEmpty();
        };
        QVERIFY(waitFor(found, appearBudgetMs));
    }

    // Notes the peak; a program past the bound is stopped at once, before it
    // takes the machine's memory.
    bool watchMemory()
    {
        const qint64 peak = peakMemoryKiB(m_program.processId());
        m_peakKiB = std::max(m_peakKiB, peak);
        if (m_peakKiB > memoryBoundKiB && m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
        return m_peakKiB <= memoryBoundKiB;
    }

    QString xdotool(const QStringList &arguments) const { return m_display->xdotool(arguments); }

    void keys(const QStringList &names, int delayMs = 80) const
    {
        xdotool(QStringList{QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window, QStringLiteral("key"),
                            QStringLiteral("--delay"), QString::number(delayMs)}
                + names);
    }

    QImage window() const
    {
        return m_display->grab().copy(m_display->geometryOf(m_window));
    }

    // The error view: a white headline over a grey reason in the middle.
    bool errorShown()
    {
        const QImage shown = window();
        const QRect middle(0, shown.height() / 3, shown.width(), shown.height() / 3);
        return pixelsNear(shown, Qt::white, middle, 60) > 30 && pixelsNear(shown, QColor(0x9a, 0x9a, 0xa0), middle, 30) > 20;
    }

    bool helpShown(int darkBefore) { return pixelsNear(window(), helpPanel, QRect(), 12) > darkBefore + 20000; }

    // Quits with the Q key and checks a clean end.
    void quitCleanly()
    {
        keys({QStringLiteral("q")});
        QVERIFY2(m_program.waitForFinished(quitBudgetMs), "Q did not quit");
        checkEnded();
    }

    void checkEnded()
    {
        const QByteArray errors = m_program.readAllStandardError();
        // A crash or a leak report at exit says why in its last lines.
        QVERIFY2(m_program.exitStatus() == QProcess::NormalExit && m_program.exitCode() == 0,
                 errors.right(6000).constData());
        QVERIFY2(!errors.contains("QProcess: Destroyed"), errors.constData());
        QVERIFY2(!errors.contains("pelmora:"), errors.constData());
    }

private slots:
    void initTestCase()
    {
        m_display = std::make_unique<XvfbDisplay>();
        QVERIFY2(m_display->isRunning(), "Xvfb did not start");
    }

    void cleanup()
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
    }

    void namedPipeIsNeverOpened_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("video") << QStringLiteral("pipe.mp4");
        QTest::newRow("picture") << QStringLiteral("pipe.jpg");
    }

    // The player would block the window in open() for good, the picture
    // reader a worker that shut-down waits for.
    void namedPipeIsNeverOpened()
    {
        QFETCH(QString, name);
        PipeWriter pipe(m_dir.filePath(name));
        QVERIFY(pipe.made());
        start({m_dir.filePath(name)});
        QVERIFY(waitFor([&] { return errorShown(); }, appearBudgetMs));
        QElapsedTimer quitting;
        quitting.start();
        quitCleanly();
        qInfo("Q to exit: %lld ms", quitting.elapsed());
        QVERIFY2(!pipe.released(), "something opened the pipe");
    }

    // A pipe between two pictures by name, and a socket after them: stepping
    // from the first picture goes straight to the second, and no further.
    void folderSkipsPipesAndSockets()
    {
        const QString folder = m_dir.filePath(QStringLiteral("mixed"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(!picture(folder + QStringLiteral("/a.png"), red).isEmpty());
        PipeWriter pipe(folder + QStringLiteral("/b.jpg"));
        QVERIFY(pipe.made());
        QVERIFY(!picture(folder + QStringLiteral("/c.png"), green).isEmpty());
        const int socket = bindSocket(folder + QStringLiteral("/d.png"));
        QVERIFY(socket >= 0);

        start({folder});
        QVERIFY(waitFor([&] { return pixelsNear(window(), red) > 1000; }, appearBudgetMs)); // its tile in the grid
        keys({QStringLiteral("Escape")});
        QVERIFY(waitFor([&] { return pixelsNear(window(), red) > 100000; }, appearBudgetMs));
        keys({QStringLiteral("n")});
        QVERIFY(waitFor([&] { return pixelsNear(window(), green) > 100000; }, appearBudgetMs));
        quitCleanly();
        ::close(socket);
        QVERIFY2(!pipe.released(), "something opened the pipe");
    }

    void animationBomb_data()
    {
        QTest::addColumn<QSize>("frameSize");
        QTest::addColumn<int>("frames");
        QTest::newRow("30 frames of 9000 x 9000") << QSize(9000, 9000) << 30;
        QTest::newRow("300 frames of 4000 x 4000") << QSize(4000, 4000) << 300;
    }

    // Each frame fits the limit of one picture, all of them together by far
    // not: the window shows the first frame, stays within bounds and answers.
    void animationBomb()
    {
        QFETCH(QSize, frameSize);
        QFETCH(int, frames);
        const QString path = m_dir.filePath(QStringLiteral("bomb.gif"));
        QVERIFY(writeFile(path, gifOfTinyFrames(frameSize, frames)));
        start({path});
        // The first frame, all red, or an error when that frame alone is too large.
        QVERIFY(waitFor([&] { return !watchMemory() || pixelsNear(window(), red) > 100000 || errorShown(); }, appearBudgetMs));
        QVERIFY2(watchMemory(), qPrintable(QStringLiteral("peak %1 KiB").arg(m_peakKiB)));
        const int darkBefore = pixelsNear(window(), helpPanel, QRect(), 12);
        QElapsedTimer asked;
        asked.start();
        keys({QStringLiteral("question")});
        QVERIFY(waitFor([&] { return !watchMemory() || helpShown(darkBefore); }, appearBudgetMs));
        qInfo("help shown %lld ms after the key", asked.elapsed());
        QVERIFY2(watchMemory(), qPrintable(QStringLiteral("peak %1 KiB").arg(m_peakKiB)));
        keys({QStringLiteral("question")});
        QVERIFY2(watchMemory(), qPrintable(QStringLiteral("peak %1 KiB").arg(m_peakKiB)));
        qInfo("peak memory %lld MiB", m_peakKiB / 1024);
        quitCleanly();
    }

    // Root reads everything, so this runs as an unprivileged user.
    void unreadableFolders_data()
    {
        QTest::addColumn<QString>("opened");
        QTest::newRow("folder that can't be listed") << QStringLiteral("sealed");
        QTest::newRow("file in a folder that can't be entered") << QStringLiteral("shut/photo.png");
    }

    void unreadableFolders()
    {
        QFETCH(QString, opened);
        if (isRoot()) {
            QVERIFY2(rerunUnprivileged(QStringLiteral("unreadableFolders:") + QString::fromLatin1(QTest::currentDataTag())),
                     "the test failed as an unprivileged user");
            return;
        }
        for (const QString &folder : {QStringLiteral("sealed"), QStringLiteral("shut")}) {
            QVERIFY(QDir().mkpath(m_dir.filePath(folder)));
            QVERIFY(!picture(m_dir.filePath(folder + QStringLiteral("/photo.png")), red).isEmpty());
        }
        QVERIFY(QFile::setPermissions(m_dir.filePath(QStringLiteral("sealed")), QFileDevice::WriteOwner));
        QVERIFY(QFile::setPermissions(m_dir.filePath(QStringLiteral("shut")),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        start({m_dir.filePath(opened)});
        QVERIFY(waitFor([&] { return errorShown(); }, appearBudgetMs));
        quitCleanly();
        for (const QString &folder : {QStringLiteral("sealed"), QStringLiteral("shut")})
            QFile::setPermissions(m_dir.filePath(folder),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // The grid's posters and strips are made by ffmpeg on worker threads;
    // a quit while they run must stop and wait for them before the program
    // ends, or they run on into its exit and crash it there. Each start has
    // a cache of its own, so that there is always work to be cut short.
    void quitWhileThumbnailsAreMade()
    {
        const QString video = testVideo(20.0, QStringLiteral("640x360"));
        QVERIFY(!video.isEmpty());
        const QString folder = m_dir.filePath(QStringLiteral("videos"));
        QVERIFY(QDir().mkpath(folder));
        for (int i = 1; i <= 6; ++i)
            QVERIFY(QFile::copy(video, folder + QStringLiteral("/clip%1.mp4").arg(i)));
        // The fault showed in about one quit of five.
        for (int round = 1; round <= 12; ++round) {
            QTemporaryDir cache;
            start({folder}, cache.path());
            QVERIFY2(waitFor([&] { return runsFfmpeg(m_program.processId()); }, appearBudgetMs),
                     "no thumbnail was being made");
            keys({QStringLiteral("q")});
            QVERIFY2(m_program.waitForFinished(quitBudgetMs), "Q did not quit");
            if (m_program.exitStatus() != QProcess::NormalExit || m_program.exitCode() != 0)
                qWarning("round %d ended with status %d, code %d", round, int(m_program.exitStatus()),
                         m_program.exitCode());
            checkEnded();
            if (QTest::currentTestFailed())
                return;
        }
    }

    void quitJustAfterTheHelp_data()
    {
        QTest::addColumn<bool>("openFirst");
        QTest::newRow("while it opens") << false;
        QTest::newRow("while it closes") << true;
    }

    // The key after ? comes 50 ms later, while the popup still fades.
    void quitJustAfterTheHelp()
    {
        QFETCH(bool, openFirst);
        const QString path = picture(m_dir.filePath(QStringLiteral("still.png")), green);
        start({path});
        QVERIFY(waitFor([&] { return pixelsNear(window(), green) > 100000; }, appearBudgetMs));
        if (openFirst) {
            const int darkBefore = pixelsNear(window(), helpPanel, QRect(), 12);
            keys({QStringLiteral("question")});
            QVERIFY(waitFor([&] { return helpShown(darkBefore); }, appearBudgetMs));
        }
        keys({QStringLiteral("question"), QStringLiteral("q")}, 50);
        QVERIFY2(m_program.waitForFinished(quitBudgetMs), "Q was lost");
        checkEnded();
    }
};

PELMORA_GUI_TEST_MAIN(OutsideFilesTest)
#include "tst_outsidefiles.moc"
