#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A program that serves on the test's session bus (the private bus of a
// test declared with BUS): started on construction, killed by its pid and
// reaped on destruction. Its error output goes to the test's.
class BusService
{
public:
    BusService(const QString &program, const QStringList &arguments, const QString &busName,
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    ~BusService();
    BusService(const BusService &) = delete;
    BusService &operator=(const BusService &) = delete;

    // Waits until the program owns busName on the session bus; false when it
    // ends first or timeoutMs passes.
    bool waitReady(int timeoutMs = 30000);
    qint64 pid() const { return m_process.processId(); }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QString m_busName;
};

// A script that ships with the test helpers, such as "fakeportal.py".
QString supportScript(const QString &name);
