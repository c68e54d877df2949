#include "backend.h"
#include "envvar.h"
#include "files.h"
#include "guitestmain.h"
#include "headlesssway.h"
#include "shownpicture.h"

#include <QClipboard>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

namespace {

constexpr int pasteLimitMs = 10000;

// wl-copy leaves a child behind that serves the clipboard. As this process's
// orphan it can be found by its parent and ended by its pid.
QList<pid_t> orphanedCopies()
{
    QList<pid_t> pids;
    const QString self = QString::number(getpid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(entry));
        const int close = stat.lastIndexOf(')');
        if (close < 0 || !stat.contains("(wl-copy)"))
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields[1] == self.toLatin1())
            pids << entry.toInt();
    }
    return pids;
}

} // namespace

// Copying onto a real Wayland clipboard with Debian's wl-copy, read back with
// wl-paste as another client would.
class CopyWaylandTest : public QObject
{
    Q_OBJECT

private slots:
    void copiedPictureIsPasted();
};

void CopyWaylandTest::copiedPictureIsPasted()
{
    QVERIFY(prctl(PR_SET_CHILD_SUBREAPER, 1) == 0);
    HeadlessSway sway;
    QString error;
    QVERIFY2(sway.start(&error), qPrintable(error));
    EnvVar display("WAYLAND_DISPLAY", QFile::encodeName(sway.display()));

    ShownPicture shown(QSize(40, 20));
    Backend &backend = *shown.backend;
    QSignalSpy notices(&backend, &Backend::notice);
    QTRY_VERIFY(shown.ready());
    backend.rotate(90);
    backend.copy();
    QVERIFY(notices.wait(30000));
    QCOMPARE(notices.value(0).value(0).toString(), QStringLiteral("Copied the picture"));

    QProcess paste;
    paste.start(QStringLiteral("wl-paste"), {QStringLiteral("--type"), QStringLiteral("image/png")});
    if (!paste.waitForFinished(pasteLimitMs)) {
        paste.kill();
        paste.waitForFinished();
        QFAIL("wl-paste did not finish");
    }
    QCOMPARE(paste.exitCode(), 0);
    const QImage pasted = QImage::fromData(paste.readAllStandardOutput(), "PNG");
    QCOMPARE(pasted.size(), QSize(20, 40));
    // Turned clockwise: the top left corner went to the top right.
    QCOMPARE(pasted.pixel(19, 0) & 0xffffff, qRgb(255, 0, 0) & 0xffffff);
    QCOMPARE(pasted.pixel(0, 0) & 0xffffff, qRgb(0, 0, 255) & 0xffffff);
    // Nothing went to the application's own clipboard.
    QVERIFY(QGuiApplication::clipboard()->image().isNull());

    const QList<pid_t> servers = orphanedCopies();
    QCOMPARE(servers.size(), 1);
    for (const pid_t pid : servers) {
        kill(pid, SIGTERM);
        QCOMPARE(waitpid(pid, nullptr, 0), pid);
    }
}

PELMORA_GUI_TEST_MAIN(CopyWaylandTest)
#include "tst_copywayland.moc"
