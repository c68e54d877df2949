// open() and save() through the desktop's real portal front end, with a file
// chooser back end of our own behind it.
#include "busservice.h"
#include "files.h"
#include "pickerlog.h"
#include "portalfilepicker.h"
#include "testhome.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString frontEnd = QStringLiteral("/usr/libexec/xdg-desktop-portal");
const QString desktopName = QStringLiteral("pelmora-test");

} // namespace

// Both slots talk to one back end whose output keeps growing, so their order matters:
// saveThroughTheFrontEnd() expects two calls in total and reads its own at index 1, which holds
// only after openThroughTheFrontEnd() has made the first.
class TestPortalFrontEnd : public QObject
{
    Q_OBJECT

private:
    // The calls our back end was handed by the front end, in order.
    QList<QJsonObject> backendCalls()
    {
        // readAllStandardOutput() hands over only what has arrived since the last read. The bytes
        // are therefore gathered in m_backendOutput and parsed again from the start, so each call
        // returns the whole history.
        m_backendOutput += m_backend->process().readAllStandardOutput();
        QList<QJsonObject> calls;
        // The back end writes one JSON object to a line. Splitting after a final newline leaves an
        // empty piece, which must not count as a call.
        for (const QByteArray &line : m_backendOutput.split('\n'))
            if (!line.isEmpty())
                calls << QJsonDocument::fromJson(line).object();
        return calls;
    }

    TestHome m_home;
    QTemporaryDir m_portals;
    // Members are destroyed in reverse order, so the front end goes before the back end it relies
    // on, the same order as in cleanupTestCase().
    std::unique_ptr<BusService> m_backend;
    std::unique_ptr<BusService> m_frontEnd;
    QByteArray m_backendOutput;

private slots:
    void initTestCase()
    {
        if (!QFileInfo(frontEnd).isExecutable())
            QFAIL("xdg-desktop-portal is not installed (scripts/setup installs it)");
        // The back end gets its answers up front: two files for an open, one for a save. The
        // escapes %20 and %C3%A9 are there to show that URLs come through both processes
        // unchanged.
        m_backend = std::make_unique<BusService>(
            QStringLiteral("/usr/bin/python3"),
            QStringList{supportScript(QStringLiteral("portalbackend.py")), "--open", "file:///tmp/one%20a.png",
                        "--open", "file:///tmp/two.mkv", "--save", "file:///tmp/saved%C3%A9.png"},
            QStringLiteral("org.freedesktop.impl.portal.desktop.test"));
        QVERIFY2(m_backend->waitReady(), "our file chooser back end did not come up");

        // The front end finds our chooser through this file. DBusName must equal the bus name
        // m_backend was started with, and UseIn must equal XDG_CURRENT_DESKTOP below, or the back
        // end is not picked.
        writeIn(m_portals, desktopName + QStringLiteral(".portal"),
                "[portal]\n"
                "DBusName=org.freedesktop.impl.portal.desktop.test\n"
                "Interfaces=org.freedesktop.impl.portal.FileChooser;\n"
                "UseIn=" + desktopName.toUtf8() + "\n");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Makes the front end look for portal files in our folder instead of the system's, so an
        // installed chooser cannot answer in place of ours.
        environment.insert(QStringLiteral("XDG_DESKTOP_PORTAL_DIR"), m_portals.path());
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), desktopName);
        m_frontEnd = std::make_unique<BusService>(frontEnd, QStringList(), QStringLiteral("org.freedesktop.portal.Desktop"),
                                                  environment);
        QVERIFY2(m_frontEnd->waitReady(), "the portal front end did not come up");
    }

    void openThroughTheFrontEnd()
    {
        PortalFilePicker picker;
        PickerLog log(picker);
        picker.open();
        // Both files have to arrive in one signal and in the back end's order.
        QTRY_COMPARE_WITH_TIMEOUT(log.lines, QStringList{"openSelected file:///tmp/one%20a.png file:///tmp/two.mkv"},
                                  30000);

        // What reached the chooser passed the front end's checks of each option's type.
        const QList<QJsonObject> calls = backendCalls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.at(0).value("method").toString(), "OpenFile");
        QCOMPARE(calls.at(0).value("title").toString(), "Open");
        const QJsonObject options = calls.at(0).value("options").toObject();
        QCOMPARE(options.value("multiple").toBool(), true);
        QCOMPARE(options.value("modal").toBool(), true);
        QCOMPARE(options.value("accept_label").toString(), "Open");
        QCOMPARE(options.value("filters").toArray().size(), 2);
        // current_filter is a pair of a name and its patterns, so element 0 is the name shown to
        // the user.
        QCOMPARE(options.value("current_filter").toArray().at(0).toString(), "Pictures, videos and music");
    }

    void saveThroughTheFrontEnd()
    {
        PortalFilePicker picker;
        PickerLog log(picker);
        const QString folder = m_home.path() + QStringLiteral("/Pictures");
        QVERIFY(QDir().mkpath(folder));
        picker.save(QUrl::fromLocalFile(folder + QStringLiteral("/clip-01-02.png")));
        // The back end answers with its own name rather than the suggested clip-01-02.png, so this
        // passes only if the chosen file is reported and not the suggestion.
        QTRY_COMPARE_WITH_TIMEOUT(log.lines, QStringList{"saveSelected file:///tmp/saved%C3%A9.png"}, 30000);

        const QList<QJsonObject> calls = backendCalls();
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls.at(1).value("method").toString(), "SaveFile");
        QCOMPARE(calls.at(1).value("title").toString(), "Save Frame");
        const QJsonObject options = calls.at(1).value("options").toObject();
        QCOMPARE(options.value("current_name").toString(), "clip-01-02.png");
        QByteArray folderBytes;
        for (const QJsonValue byte : options.value("current_folder").toArray())
            folderBytes.append(char(byte.toInt()));
        // The portal takes the folder as bytes with a closing zero, not as a string; a path of 20
        // bytes arrives as 21.
        QCOMPARE(folderBytes, folder.toUtf8() + '\0');
        QVERIFY(!options.contains("multiple"));
    }

    void cleanupTestCase()
    {
        for (auto *service : {&m_frontEnd, &m_backend}) {
            // The pid has to be read before reset() destroys the service. A process that has ended
            // but was not waited for still has its /proc entry, so the check below also catches
            // that.
            const qint64 pid = (*service)->pid();
            service->reset();
            QVERIFY(!QDir(QStringLiteral("/proc/%1").arg(pid)).exists());
        }
    }
};

QTEST_GUILESS_MAIN(TestPortalFrontEnd)
#include "tst_portalfrontend.moc"
