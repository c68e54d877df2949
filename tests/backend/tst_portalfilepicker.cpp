#include "busservice.h"
#include "pickerlog.h"
#include "portalfilepicker.h"
#include "testhome.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString portalName = QStringLiteral("org.freedesktop.portal.Desktop");

// The fake portal's remote control (see tests/support/fakeportal.py).
class FakePortal
{
public:
    // Answers queue up and are used one per chooser call, in order: a test that makes two requests
    // queues two answers before the first.
    void answer(const QVariantMap &how) { check(m_control.call(QStringLiteral("Answer"), how)); }
    // Sends the answer to a request by hand. The handle is wrapped so that it travels as an object
    // path; a plain QString would go out as a string.
    void respond(const QString &handle, uint code, const QStringList &uris)
    {
        check(m_control.call(QStringLiteral("Respond"), QVariant::fromValue(QDBusObjectPath(handle)), code, uris));
    }
    // Gives up or takes back the portal's name only. The control name stays, so calls() still
    // works while the portal is away.
    void own(bool owned) { check(m_control.call(QStringLiteral("Own"), owned)); }
    QJsonArray calls() { return record().value(QStringLiteral("calls")).toArray(); }
    QJsonArray closed() { return record().value(QStringLiteral("closed")).toArray(); }

private:
    // Fetches the whole record anew at each use with a blocking call. A missing reply ends the
    // program, since an empty record would read like "no calls" and could let a test pass.
    QJsonObject record()
    {
        const QDBusReply<QString> reply = m_control.call(QStringLiteral("Calls"));
        if (!reply.isValid())
            qFatal("the fake portal does not answer: %s", qPrintable(reply.error().message()));
        return QJsonDocument::fromJson(reply.value().toUtf8()).object();
    }
    // Ends the program on an error reply. A QVERIFY here would only return from this helper and
    // let the test go on.
    static void check(const QDBusMessage &reply)
    {
        if (reply.type() == QDBusMessage::ErrorMessage)
            qFatal("the fake portal refused: %s", qPrintable(reply.errorMessage()));
    }

    // Built with the test object, before initTestCase starts the fake, so nothing may be called
    // through it until the service is ready.
    QDBusInterface m_control{QStringLiteral("org.pelmora.test.FakePortal"), QStringLiteral("/org/pelmora/test/FakePortal"),
                             QStringLiteral("org.pelmora.test.FakePortal"), QDBusConnection::sessionBus()};
};

// The JSON form of a D-Bus byte array holding a path with its closing zero byte. "/é" gives 47,
// 195, 169, 0; without the uchar cast a signed char would turn 195 into -61.
QJsonArray bytesWithNul(const QString &folder)
{
    QJsonArray bytes;
    for (const char c : folder.toUtf8())
        bytes.append(int(uchar(c)));
    bytes.append(0);
    return bytes;
}

// Mirrors the portal's filter structure (sa(us)) as nested arrays: "All files" with the rule {0,
// "*"} becomes ["All files", [[0, "*"]]]. Kind 0 is a file name pattern, kind 1 a MIME type.
QJsonArray filter(const QString &name, const QList<std::pair<int, QString>> &rules)
{
    QJsonArray list;
    for (const auto &[kind, pattern] : rules)
        list.append(QJsonArray{kind, pattern});
    return QJsonArray{name, list};
}

// Three MIME rules, then 22 extensions. Arrays compare in order, so the picker must list its rules
// in just this order.
QJsonArray mediaFilter()
{
    QList<std::pair<int, QString>> rules{{1, "image/*"}, {1, "video/*"}, {1, "audio/*"}};
    for (const QString extension : {"jpg", "jpeg", "png", "webp", "gif", "mkv", "mp4", "m4v", "mov", "webm", "avi",
                                    "mpg", "mpeg", "ts", "m2ts", "ogv", "mp3", "flac", "ogg", "opus", "m4a", "wav"})
        rules.append({0, "*." + extension});
    return filter(QStringLiteral("Pictures, videos and music"), rules);
}

// A portal response: code 0 means chosen, 1 cancelled by the user, 2 ended in some other way. The
// code stays a uint because the variant's type decides the type sent on the bus.
QVariantMap answered(uint code, const QStringList &uris)
{
    return {{"code", code}, {"uris", uris}};
}

} // namespace

class TestPortalFilePicker : public QObject
{
    Q_OBJECT

private:
    // Waits until every call the picker made has had its reply handled, so
    // that anything late has had its chance to show.
    static void settle(PortalFilePicker &picker)
    {
        // Relies on the picker being the parent of its call watchers and deleting each once its
        // reply is handled. With watchers kept elsewhere, this would pass at once and prove
        // nothing.
        QTRY_VERIFY(picker.findChildren<QDBusPendingCallWatcher *>().isEmpty());
        QCoreApplication::processEvents();
    }
    // The chooser call number index as the fake portal saw it; empty when
    // it does not come.
    QJsonObject waitForCall(qsizetype index)
    {
        // The index is the record's size from before the request, so the wait ends when the record
        // grows past it.
        const QDeadlineTimer deadline(30000);
        QJsonArray calls;
        // The record is read before the deadline is looked at, so it is checked at least once.
        // qWait runs the event loop, which the picker may need to get its call out.
        while ((calls = m_portal.calls()).size() <= index && !deadline.hasExpired())
            QTest::qWait(10);
        // Reading past the end gives an undefined value, which turns into an empty object; the
        // caller's comparison of the method then fails.
        return calls.at(index).toObject();
    }

    TestHome m_home;
    std::unique_ptr<BusService> m_service;
    FakePortal m_portal;

private slots:
    void initTestCase()
    {
        m_service = std::make_unique<BusService>(QStringLiteral("/usr/bin/python3"),
                                                 QStringList{supportScript(QStringLiteral("fakeportal.py"))},
                                                 portalName);
        // When initTestCase fails, Qt Test skips the test functions, so none of them runs into the
        // qFatal of a missing fake.
        QVERIFY2(m_service->waitReady(), "the fake portal did not come up");
    }

    void tokenAndRequestPath_data()
    {
        QTest::addColumn<QString>("uniqueName");
        QTest::addColumn<quint32>("number");
        QTest::addColumn<QString>("path");
        QTest::newRow("usual unique name") << ":1.42" << 42u << "/org/freedesktop/portal/desktop/request/1_42/pelmora_42";
        // The largest quint32; a token made through a signed int would show -1 here.
        QTest::newRow("largest number") << ":1.7" << 4294967295u
                                        << "/org/freedesktop/portal/desktop/request/1_7/pelmora_4294967295";
        QTest::newRow("every dot replaced") << ":12.345.6" << 0u << "/org/freedesktop/portal/desktop/request/12_345_6/pelmora_0";
    }
    void tokenAndRequestPath()
    {
        QFETCH(QString, uniqueName);
        QFETCH(quint32, number);
        QFETCH(QString, path);
        QCOMPARE(portal::requestPath(uniqueName, portal::handleToken(number)), path);
    }

    void openAsks_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("start");
        QTest::newRow("pictures first") << QStringList{"Pictures", "Videos"} << "Pictures";
        QTest::newRow("movies without pictures") << QStringList{"Videos"} << "Videos";
        QTest::newRow("home without either") << QStringList{} << "";
    }
    void openAsks()
    {
        QFETCH(QStringList, folders);
        QFETCH(QString, start);
        // The folders must exist before the picker asks, as the starting folder depends on which
        // of them are there.
        for (const QString &folder : folders)
            QVERIFY(QDir(m_home.path()).mkpath(folder));
        const qsizetype index = m_portal.calls().size();

        {
            // The picker lives in its own block so that it is gone before the folders are removed.
            PortalFilePicker picker;
            picker.open();
            const QJsonObject call = waitForCall(index);
            QCOMPARE(call.value("method").toString(), "OpenFile");
            QCOMPARE(call.value("parent").toString(), "");
            QCOMPARE(call.value("title").toString(), "Open");
            const QJsonObject options = call.value("options").toObject();
            // QJsonObject returns its keys sorted, hence the alphabetical list. Comparing the full
            // list also catches an option that should not be sent.
            QCOMPARE(options.keys(), QStringList({"accept_label", "current_filter", "current_folder", "filters",
                                                  "handle_token", "modal", "multiple"}));
            // The fake records each option with its D-Bus signature beside its value, so a right
            // value sent with the wrong type fails too.
            const auto type = [&](const char *key) { return options.value(key)["type"].toString(); };
            const auto value = [&](const char *key) { return options.value(key)["value"]; };
            QCOMPARE(type("accept_label"), "s");
            QCOMPARE(value("accept_label").toString(), "Open");
            QCOMPARE(type("modal"), "b");
            QCOMPARE(value("modal").toBool(), true);
            QCOMPARE(type("multiple"), "b");
            QCOMPARE(value("multiple").toBool(), true);
            QCOMPARE(type("current_folder"), "ay");
            // An empty start stands for the home folder itself.
            const QString expectedFolder = start.isEmpty() ? QDir::homePath() : m_home.path() + "/" + start;
            QCOMPARE(value("current_folder").toArray(), bytesWithNul(expectedFolder));
            QCOMPARE(type("filters"), "a(sa(us))");
            QCOMPARE(value("filters").toArray(),
                     QJsonArray({mediaFilter(), filter("All files", {{0, "*"}})}));
            QCOMPARE(type("current_filter"), "(sa(us))");
            QCOMPARE(value("current_filter").toArray(), mediaFilter());

            // The handle the portal gives is the one the picker predicted and listens on.
            QCOMPARE(type("handle_token"), "s");
            const QString token = value("handle_token").toString();
            QVERIFY2(QRegularExpression("^pelmora_[0-9]+$").match(token).hasMatch(), qPrintable(token));
            // The path contains this connection's unique name, so it matches only when the picker
            // calls over the same shared session connection.
            QCOMPARE(call.value("handle").toString(),
                     portal::requestPath(QDBusConnection::sessionBus().baseService(), token));
        }
        // Leaves the home as it was, so that the next row sees only its own folders.
        for (const QString &folder : folders)
            QVERIFY(QDir(m_home.path()).rmdir(folder));
    }

    void saveAsks_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::newRow("a frame in Pictures") << "Pictures" << "clip-01-02.png";
        // '%' and '#' have a meaning in URLs. The picker gets a URL but must send the decoded
        // name: one cut off at '#' or showing "%25" fails.
        QTest::newRow("spaces, accents and signs") << "Mes images/été" << "Été 100% <b>#1.png";
    }
    void saveAsks()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        const QString absoluteFolder = m_home.path() + "/" + folder;
        const qsizetype index = m_portal.calls().size();

        PortalFilePicker picker;
        picker.save(QUrl::fromLocalFile(absoluteFolder + "/" + name));
        const QJsonObject call = waitForCall(index);
        QCOMPARE(call.value("method").toString(), "SaveFile");
        QCOMPARE(call.value("title").toString(), "Save Frame");
        const QJsonObject options = call.value("options").toObject();
        QCOMPARE(options.keys(), QStringList({"accept_label", "current_filter", "current_folder", "current_name",
                                              "filters", "handle_token", "modal"}));
        const auto type = [&](const char *key) { return options.value(key)["type"].toString(); };
        const auto value = [&](const char *key) { return options.value(key)["value"]; };
        QCOMPARE(type("accept_label"), "s");
        QCOMPARE(value("accept_label").toString(), "Save");
        QCOMPARE(type("modal"), "b");
        QCOMPARE(value("modal").toBool(), true);
        QCOMPARE(type("current_folder"), "ay");
        // Only the path's bytes are compared; this test does not create the folder.
        QCOMPARE(value("current_folder").toArray(), bytesWithNul(absoluteFolder));
        QCOMPARE(type("current_name"), "s");
        QCOMPARE(value("current_name").toString(), name);
        const QJsonArray png = filter("PNG image", {{0, "*.png"}});
        QCOMPARE(type("filters"), "a(sa(us))");
        QCOMPARE(value("filters").toArray(), QJsonArray({png}));
        QCOMPARE(type("current_filter"), "(sa(us))");
        QCOMPARE(value("current_filter").toArray(), png);
        QCOMPARE(call.value("handle").toString(),
                 portal::requestPath(QDBusConnection::sessionBus().baseService(),
                                     value("handle_token").toString()));
    }

    void outcomes_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QVariantMap>("answer");
        QTest::addColumn<QString>("outcome");
        // The URLs must come out in the order given and still encoded: %20 stays %20.
        QTest::newRow("open: two files in order")
            << false << answered(0, {"file:///tmp/b%20c.png", "file:///tmp/%C3%A9t%C3%A9.mkv"})
            << "openSelected file:///tmp/b%20c.png file:///tmp/%C3%A9t%C3%A9.mkv";
        QTest::newRow("save: the first of several")
            << true << answered(0, {"file:///tmp/x.png", "file:///tmp/y.png"}) << "saveSelected file:///tmp/x.png";
        QTest::newRow("open: closed by the user") << false << answered(1, {"file:///tmp/a.png"}) << "cancelled";
        QTest::newRow("save: ended otherwise") << true << answered(2, {}) << "cancelled";
        QTest::newRow("open: chosen, yet no files") << false << answered(0, {}) << "cancelled";
        // Here the response has no "uris" entry at all, unlike the row above, where the list is
        // there but empty.
        QTest::newRow("save: chosen, yet no uris at all") << true << QVariantMap{{"code", 0u}} << "cancelled";
        QTest::newRow("open: the call fails")
            << false << QVariantMap{{"error", "The chooser fell over"}}
            << "failed The portal file picker failed: The chooser fell over";
        // "%1" would be replaced if the message went through a further arg() after this text was
        // put in.
        QTest::newRow("save: the failure's text is shown as it came")
            << true << QVariantMap{{"error", "<b>%1</b> at 100%"}}
            << "failed The portal file picker failed: <b>%1</b> at 100%";
        // With "before" the response is sent ahead of the reply to the call, so the picker has to
        // be listening on the predicted path already.
        QTest::newRow("open: answered ahead of the reply")
            << false << QVariantMap{{"code", 0u}, {"uris", QStringList{"file:///tmp/a.png"}}, {"before", true}}
            << "openSelected file:///tmp/a.png";
        QTest::newRow("save: cancelled ahead of the reply")
            << true << QVariantMap{{"code", 1u}, {"before", true}} << "cancelled";
    }
    void outcomes()
    {
        QFETCH(bool, save);
        QFETCH(QVariantMap, answer);
        QFETCH(QString, outcome);
        m_portal.answer(answer);
        PortalFilePicker picker;
        PickerLog log(picker);

        if (save)
            picker.save(QUrl::fromLocalFile(m_home.path() + "/frame.png"));
        else
            picker.open();
        // Waits for the first line, then settles and compares the whole list, so that a second,
        // late signal fails the test.
        QTRY_COMPARE(log.lines.size(), 1);
        settle(picker);
        QCOMPARE(log.lines, QStringList{outcome});
    }

    void newerRequestClosesThePending_data()
    {
        QTest::addColumn<bool>("firstSave");
        QTest::addColumn<bool>("secondSave");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("open, then open") << false << false << "openSelected file:///tmp/second.png";
        QTest::newRow("open, then save") << false << true << "saveSelected file:///tmp/second.png";
        QTest::newRow("save, then open") << true << false << "openSelected file:///tmp/second.png";
    }
    void newerRequestClosesThePending()
    {
        QFETCH(bool, firstSave);
        QFETCH(bool, secondSave);
        QFETCH(QString, outcome);
        // The first request is held without an answer; the second answer goes to the request that
        // replaces it.
        m_portal.answer({{"hold", true}});
        m_portal.answer(answered(0, {"file:///tmp/second.png"}));
        const qsizetype index = m_portal.calls().size();
        PortalFilePicker picker;
        PickerLog log(picker);
        const QUrl suggested = QUrl::fromLocalFile(m_home.path() + "/frame.png");

        // No event loop runs between the two requests, so the first is replaced before the picker
        // has handled its reply.
        firstSave ? picker.save(suggested) : picker.open();
        secondSave ? picker.save(suggested) : picker.open();
        QTRY_COMPARE(log.lines.size(), 1);
        settle(picker);
        QCOMPARE(log.lines, QStringList{outcome});
        const QJsonArray calls = m_portal.calls();
        // Both requests still reach the portal: the first is at index, its replacement at index +
        // 1.
        QCOMPARE(calls.size(), index + 2);
        // The close may arrive after the second outcome, so it is waited for. The answered request
        // must not be closed.
        QTRY_VERIFY(m_portal.closed().contains(calls.at(index)["handle"]));
        QVERIFY(!m_portal.closed().contains(calls.at(index + 1)["handle"]));
    }

    void answerQueuedForAClosedRequestIsDropped()
    {
        // The first chooser answers at once, and its answer is already waiting
        // on our side when a second request replaces the first.
        m_portal.answer({{"code", 0u}, {"uris", QStringList{"file:///tmp/first.png"}}, {"before", true}});
        m_portal.answer(answered(0, {"file:///tmp/second.png"}));
        const qsizetype index = m_portal.calls().size();
        PortalFilePicker picker;
        PickerLog log(picker);

        picker.open();
        // A call to the portal goes after the first call, so its reply comes
        // after the first answer.
        m_portal.calls();
        // The blocking call above ran no slots, so the first answer has arrived but the picker has
        // not seen it when this request takes over.
        picker.open();
        QTRY_COMPARE(log.lines.size(), 1);
        settle(picker);
        QCOMPARE(log.lines, QStringList{"openSelected file:///tmp/second.png"});
        QCOMPARE(m_portal.calls().size(), index + 2);
    }

    // The portal may return a handle other than the predicted one; the picker must then listen on
    // the returned path.
    void answerOnAnotherPath()
    {
        const QString elsewhere = QStringLiteral("/org/freedesktop/portal/desktop/request/elsewhere/r7");
        m_portal.answer({{"path", QVariant::fromValue(QDBusObjectPath(elsewhere))}});
        PortalFilePicker picker;
        PickerLog log(picker);

        picker.open();
        // The reply carrying the new path must be handled before the response is sent, or nobody
        // would be listening there yet.
        settle(picker);
        m_portal.respond(elsewhere, 0, {"file:///tmp/a.png", "file:///tmp/b.png"});
        QTRY_COMPARE(log.lines, QStringList{"openSelected file:///tmp/a.png file:///tmp/b.png"});
    }

    void destroyingClosesThePending()
    {
        m_portal.answer({{"hold", true}});
        const qsizetype index = m_portal.calls().size();
        auto picker = std::make_unique<PortalFilePicker>();
        picker->save(QUrl::fromLocalFile(m_home.path() + "/frame.png"));
        const QString handle = waitForCall(index).value("handle").toString();
        // Once the reply is handled the request must still be open, which shows that the close
        // seen later comes from the destructor.
        settle(*picker);
        QVERIFY(!m_portal.closed().contains(handle));

        picker.reset();
        QTRY_VERIFY(m_portal.closed().contains(handle));
    }

    void noPortalOnTheBus()
    {
        m_portal.own(false);
        PortalFilePicker picker;
        PickerLog log(picker);
        const qsizetype calls = m_portal.calls().size();

        picker.open();
        // Compared without waiting: the failure has to be reported before open() returns.
        QCOMPARE(log.lines, QStringList{"failed The XDG desktop portal file chooser is not available."});
        picker.save(QUrl::fromLocalFile(m_home.path() + "/frame.png"));
        QCOMPARE(log.lines.size(), 2);
        QCOMPARE(log.lines.last(), log.lines.first());
        m_portal.own(true);
        // Neither failed request reached the fake, so the record has not grown.
        QCOMPARE(m_portal.calls().size(), calls);

        // Once the portal is back, the same picker reaches it.
        m_portal.answer(answered(1, {}));
        picker.open();
        QTRY_COMPARE(log.lines.size(), 3);
        QCOMPARE(log.lines.last(), "cancelled");
    }

    void noSessionBus()
    {
        // A process shares one session bus connection once it is made, so running without a bus
        // needs a fresh process.
        QTemporaryDir runtime;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        environment.remove(QStringLiteral("DISPLAY"));
        // An empty runtime folder has no bus socket to fall back on, and without DISPLAY no bus
        // can be found or started through X11.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.start(QStringLiteral(PICKER_PROBE), QStringList());
        QVERIFY(probe.waitForFinished(60000));
        QCOMPARE(probe.exitCode(), 0);
        // failed comes before open() returns.
        QCOMPARE(probe.readAllStandardOutput(),
                 "failed The XDG desktop portal file chooser is not available.\nreturned\n");
    }

    void cleanupTestCase()
    {
        // The pid is read first, as the service object is gone after the reset. A process that
        // ended but was not reaped would still have its /proc entry.
        const qint64 pid = m_service->pid();
        m_service.reset();
        // Without a real pid the check of /proc below would pass for the wrong reason.
        QVERIFY(pid > 0);
        QVERIFY(!QDir(QStringLiteral("/proc/%1").arg(pid)).exists());
    }
};

QTEST_GUILESS_MAIN(TestPortalFilePicker)
#include "tst_portalfilepicker.moc"
