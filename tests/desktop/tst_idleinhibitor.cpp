/*
 * Checks the idle inhibitor from both ends of a Wayland connection. A helper program runs in its
 * own process, takes one-line commands on standard input and answers each with its inhibitor
 * state. What it asked of the compositor is counted from the request log on its standard error,
 * and what came of that is read from a headless Sway shared by the whole run. A typical step
 * therefore goes command, answer, request count, compositor view. The last two lag behind the
 * answer, so they are mostly polled.
 */
#include "files.h"
#include "guitestmain.h"
#include "headlesssway.h"
#include "idleinhibitor.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {

// What the client asked of the compositor about idle inhibitors, read from
// libwayland's own request log (WAYLAND_DEBUG=client).
struct InhibitorRequests
{
    int created = 0;
    int destroyed = 0;
    QStringList surfaces; // the wl_surface of each creation, in order
    // libwayland marks a sent request with an arrow and prints events without one, so this stays 0
    // for a process that never spoke Wayland.
    int all = 0;          // every request of any kind

    // Inhibitors the client still holds: after two creations and one destroy this is 1.
    int live() const { return created - destroyed; }

    // The whole log is parsed afresh on each call, so the counts run from the client's start and
    // do not fall between calls. A request line cut off in mid-write fails its pattern and is
    // counted by a later call.
    static InhibitorRequests parse(const QByteArray &log)
    {
        // Group 1 is the surface: "create_inhibitor(new id zwp_idle_inhibitor_v1@9, wl_surface@5)"
        // gives "wl_surface@5". The digits are matched loosely because object ids differ from run
        // to run.
        static const QRegularExpression create(
            QStringLiteral(R"(-> zwp_idle_inhibit_manager_v1@\d+\.create_inhibitor)"
                           R"(\(new id zwp_idle_inhibitor_v1@\d+, (wl_surface@\d+)\))"));
        // Names the inhibitor's interface in full, so destroying the manager or a surface does not
        // count as giving an inhibitor back.
        static const QRegularExpression destroy(
            QStringLiteral(R"(-> zwp_idle_inhibitor_v1@\d+\.destroy\(\))"));
        InhibitorRequests requests;
        for (const QByteArray &bytes : log.split('\n')) {
            const QString line = QString::fromLatin1(bytes);
            if (line.contains(QLatin1String(" -> ")))
                ++requests.all;
            if (const QRegularExpressionMatch match = create.match(line); match.hasMatch()) {
                ++requests.created;
                requests.surfaces << match.captured(1);
            } else if (destroy.match(line).hasMatch()) {
                ++requests.destroyed;
            }
        }
        return requests;
    }
};

// The test client in its own process, on the platform given.
class IdleClient
{
public:
    // Returns without waiting for the client to come up; the first send() does the waiting.
    IdleClient(const QString &platform, const QString &display)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), display);
        // Makes libwayland write its requests to standard error, the only source requests() has.
        env.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
        env.insert(QStringLiteral("QT_WAYLAND_DISABLE_WINDOWDECORATION"), QStringLiteral("1"));
        // libwayland has no frame pointers: only the slow unwinder reaches
        // the Qt frames that the leak suppressions name.
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       env.value(QStringLiteral("ASAN_OPTIONS"))
                           + QStringLiteral(":fast_unwind_on_malloc=0"));
        // The environment and the redirection are applied at launch, so both must be set before
        // start().
        m_process.setProcessEnvironment(env);
        // A file keeps the request log apart from the answers on standard output, and can be read
        // from its beginning as often as needed, even after the client has ended.
        m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("stderr")));
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/idleclient"));
    }
    // A failed check leaves the test function before quit() is reached, so the client may still be
    // running here.
    ~IdleClient()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Sends one command and returns the client's answer after "ok ".
    QByteArray send(const QByteArray &command)
    {
        m_process.write(command + '\n');
        // Waits in the event loop, which lets the process object take in output. The wait also
        // ends when the client dies, so a crash is reported at once instead of after 20 seconds.
        // The second canReadLine() accepts a last answer from a client that has already exited.
        if (!QTest::qWaitFor([this] { return m_process.canReadLine()
                                             || m_process.state() == QProcess::NotRunning; },
                             20000)
            || !m_process.canReadLine())
            return "no answer: " + log().right(2000);
        const QByteArray line = m_process.readLine().trimmed();
        // An answer without "ok " is returned whole, so the failed comparison in the test prints
        // what the client said.
        return line.startsWith("ok ") ? line.mid(3) : line;
    }
    // True when the client ended cleanly; else its own messages (without
    // the request log) are printed.
    bool quit()
    {
        m_process.write("quit\n");
        // The exit status and code mean something only once the process has finished, hence the
        // order of the three conditions.
        const bool clean = m_process.waitForFinished(20000)
                           && m_process.exitStatus() == QProcess::NormalExit
                           && m_process.exitCode() == 0;
        if (!clean) {
            for (const QByteArray &line : log().split('\n')) {
                // Lines of the request log begin with a bracketed time stamp; what remains is the
                // client's own output.
                if (!line.startsWith('['))
                    qWarning("idleclient: %s", line.constData());
            }
        }
        return clean;
    }
    QByteArray log() const { return readFile(m_dir.filePath(QStringLiteral("stderr"))); }
    InhibitorRequests requests() const { return InhibitorRequests::parse(log()); }

private:
    // Declared before the process so that it is destroyed after it: the directory with the log is
    // removed only when nothing writes there any more.
    QTemporaryDir m_dir;
    QProcess m_process;
};

// The client's answer for this state of the inhibitor.
QByteArray state(int active, const char *window, int activeChanges, int windowChanges)
{
    // The two counts are totals since the client started. state(1, "a", 2, 1) gives "active=1
    // window=a activeChanged=2 windowChanged=1".
    return QByteArray("active=") + QByteArray::number(active) + " window=" + window
           + " activeChanged=" + QByteArray::number(activeChanges)
           + " windowChanged=" + QByteArray::number(windowChanges);
}

// Requires both the overall flag and the "application" entry, because Sway also sets the flag for
// an inhibitor that the user configured. A window that is not there yields an empty object and so
// false; a test that means "visible but not inhibiting" has to ask shown() as well.
bool inhibits(const HeadlessSway &sway, const QString &window)
{
    const QJsonObject view = sway.view(QStringLiteral("pelmora-idle-") + window);
    return view.value(QStringLiteral("inhibit_idle")).toBool()
           && view.value(QStringLiteral("idle_inhibitors"))
                      .toObject()
                      .value(QStringLiteral("application"))
                      .toString()
                  == QLatin1String("enabled");
}

bool shown(const HeadlessSway &sway, const QString &window)
{
    return !sway.view(QStringLiteral("pelmora-idle-") + window).isEmpty();
}

// The compositor takes a moment (about 1.5 s) to report an inhibitor.
constexpr int swayLimitMs = 15000;

} // namespace

class TestIdleInhibitor : public QObject
{
    Q_OBJECT

private:
    // One compositor for all tests. They reuse the window names a and b, which works because each
    // test has its own client and its windows go with it.
    std::unique_ptr<HeadlessSway> m_sway;

private slots:
    void initTestCase()
    {
        m_sway = std::make_unique<HeadlessSway>();
        QString error;
        QVERIFY2(m_sway->start(&error), qPrintable(error));
    }

    void cleanupTestCase() { m_sway.reset(); }

    // Here the test itself runs offscreen: the properties behave, and no
    // Wayland call is attempted.
    void offWayland()
    {
        // Held by pointer so that it can be destroyed at a chosen moment, while one of the windows
        // still lives.
        auto idle = std::make_unique<IdleInhibitor>();
        QSignalSpy active(idle.get(), &IdleInhibitor::activeChanged);
        QSignalSpy window(idle.get(), &IdleInhibitor::windowChanged);
        QVERIFY(!idle->isActive());
        QCOMPARE(idle->window(), nullptr);

        // False is already the value, so no signal is due.
        idle->setActive(false);
        QCOMPARE(active.count(), 0);
        // Goes through the property system by name, as a QML binding would, and not through the
        // setter directly.
        QVERIFY(idle->setProperty("active", true));
        QCOMPARE(active.count(), 1);
        idle->setActive(true);
        QCOMPARE(active.count(), 1);

        auto first = std::make_unique<QWindow>();
        QWindow second;
        idle->setWindow(first.get());
        QCOMPARE(window.count(), 1);
        idle->setWindow(first.get());
        QCOMPARE(window.count(), 1);
        // Visibility changes while active and followed are what would lead to a Wayland call.
        first->show();
        first->hide();
        first->show();
        QVERIFY(idle->setProperty("window", QVariant::fromValue(&second)));
        QCOMPARE(idle->window(), &second);
        QCOMPARE(window.count(), 2);
        second.show();
        idle->setActive(false);
        idle->setActive(true);
        // One change from before plus off and on again makes three.
        QCOMPARE(active.count(), 3);

        idle->setWindow(first.get());
        // Deletes the window while it is followed. The property must read null afterwards, but no
        // signal is sent for it: the count of 3 below is the two earlier changes plus the return
        // to this window, and setting null on top adds nothing.
        first.reset();
        QCOMPARE(idle->window(), nullptr);
        QCOMPARE(idle->property("window").value<QWindow *>(), nullptr);
        idle->setWindow(nullptr);
        QCOMPARE(window.count(), 3);
        idle.reset();
    }

    // The same client on the offscreen platform beside a live compositor:
    // every operation answers, and libwayland logs no request at all.
    void offscreenClientSendsNothing()
    {
        // The compositor's address is passed on although the platform is offscreen, so a stray
        // connection would succeed and show up in the log.
        IdleClient client(QStringLiteral("offscreen"), m_sway->display());
        QCOMPARE(client.send("follow a"), state(0, "a", 0, 1));
        QCOMPARE(client.send("show a"), state(0, "a", 0, 1));
        QCOMPARE(client.send("active 1"), state(1, "a", 1, 1));
        QCOMPARE(client.send("hide a"), state(1, "a", 1, 1));
        QCOMPARE(client.send("show a"), state(1, "a", 1, 1));
        QCOMPARE(client.send("follow b"), state(1, "b", 1, 2));
        QCOMPARE(client.send("delete b"), state(1, "none", 1, 2));
        QCOMPARE(client.send("active 0"), state(0, "none", 2, 2));
        // The log is read after the client has ended, so requests made during shutdown would be
        // counted too.
        QVERIFY(client.quit());
        QCOMPARE(client.requests().all, 0);
    }

    void inhibitsWhileActiveAndVisible()
    {
        IdleClient client(QStringLiteral("wayland"), m_sway->display());
        QCOMPARE(client.send("show a"), state(0, "none", 0, 0));
        QCOMPARE(client.send("follow a"), state(0, "a", 0, 1));
        QTRY_VERIFY_WITH_TIMEOUT(shown(*m_sway, "a"), swayLimitMs);
        // Followed and visible is not enough; nothing is requested before it is active.
        QCOMPARE(client.requests().created, 0);

        QCOMPARE(client.send("active 1"), state(1, "a", 1, 1));
        QTRY_COMPARE(client.requests().created, 1);
        QTRY_VERIFY_WITH_TIMEOUT(inhibits(*m_sway, "a"), swayLimitMs);

        // The same value again touches nothing.
        QCOMPARE(client.send("active 1"), state(1, "a", 1, 1));
        QCOMPARE(client.send("follow a"), state(1, "a", 1, 1));
        QCOMPARE(client.requests().created, 1);
        QCOMPARE(client.requests().live(), 1);

        // Hidden: given back. Shown again: made anew.
        client.send("hide a");
        QTRY_COMPARE(client.requests().live(), 0);
        // Waits until the compositor has dropped the window, otherwise the later check could be
        // met by the view from before hiding.
        QTRY_VERIFY_WITH_TIMEOUT(!shown(*m_sway, "a"), swayLimitMs);
        client.send("show a");
        // Creations add up: the second one brings the total to 2 while one destroy leaves one
        // alive.
        QTRY_COMPARE(client.requests().created, 2);
        QCOMPARE(client.requests().live(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(inhibits(*m_sway, "a"), swayLimitMs);

        // No longer active: given back, and the compositor lets idling happen.
        QCOMPARE(client.send("active 0"), state(0, "a", 2, 1));
        QTRY_COMPARE(client.requests().live(), 0);
        // shown() is needed because inhibits() is also false for a window that has gone.
        QTRY_VERIFY_WITH_TIMEOUT(shown(*m_sway, "a") && !inhibits(*m_sway, "a"), swayLimitMs);
        QCOMPARE(client.requests().created, 2);
        QVERIFY(client.quit());
    }

    // The program's order: the window is followed and active is bound
    // before the window first shows.
    void activeBeforeFirstShow()
    {
        IdleClient client(QStringLiteral("wayland"), m_sway->display());
        client.send("follow a");
        client.send("active 1");
        // A followed window that was never shown gets no inhibitor; the request has to wait for
        // the show below.
        QCOMPARE(client.requests().created, 0);
        client.send("show a");
        QTRY_COMPARE(client.requests().created, 1);
        QTRY_VERIFY_WITH_TIMEOUT(inhibits(*m_sway, "a"), swayLimitMs);
        QCOMPARE(client.requests().live(), 1);
        QVERIFY(client.quit());
        // The client must destroy its inhibitor itself on the way out, not leave that to the
        // closing connection.
        QCOMPARE(client.requests().live(), 0);
    }

    void followsAnotherWindow()
    {
        IdleClient client(QStringLiteral("wayland"), m_sway->display());
        client.send("show a");
        client.send("show b");
        client.send("follow a");
        client.send("active 1");
        QTRY_VERIFY_WITH_TIMEOUT(inhibits(*m_sway, "a"), swayLimitMs);
        QCOMPARE(client.requests().created, 1);

        // The window changed from none to a and from a to b, hence 2.
        QCOMPARE(client.send("follow b"), state(1, "b", 1, 2));
        QTRY_COMPARE(client.requests().created, 2);
        QCOMPARE(client.requests().live(), 1);
        // Both windows are still shown, so their surface ids cannot coincide; different ids prove
        // that the second inhibitor was made for b.
        QVERIFY(client.requests().surfaces.at(0) != client.requests().surfaces.at(1));
        QTRY_VERIFY_WITH_TIMEOUT(inhibits(*m_sway, "b") && !inhibits(*m_sway, "a"), swayLimitMs);

        // The old window no longer matters.
        client.send("hide a");
        client.send("show a");
        QCOMPARE(client.requests().created, 2);
        QCOMPARE(client.requests().live(), 1);

        client.send("hide b");
        QTRY_COMPARE(client.requests().live(), 0);

        // A destroyed window reads as none, and none again changes nothing.
        client.send("show b");
        QTRY_COMPARE(client.requests().created, 3);
        // Deleting the window gives the inhibitor back but leaves the windowChanged count at 2,
        // and active stays on with nothing to follow.
        QCOMPARE(client.send("delete b"), state(1, "none", 1, 2));
        QTRY_COMPARE(client.requests().live(), 0);
        QCOMPARE(client.send("follow none"), state(1, "none", 1, 2));
        QVERIFY(client.quit());
    }
};

PELMORA_GUI_TEST_MAIN(TestIdleInhibitor)
#include "tst_idleinhibitor.moc"
