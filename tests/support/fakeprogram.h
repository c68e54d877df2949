#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class FakePath;

// A fake of any outside program (ffmpeg, wpctl, lp, wl-copy, hyprctl, the
// sibling tools), put first on the PATH of a FakePath under the program's
// name. Each run logs its arguments, the time it started and, when asked,
// everything it read on standard input; then it does what the setters below
// said, in their order: output, error text, sleep, then, exit code. Runs in
// parallel log apart, so a test may count and inspect them at any time, also
// while the program still runs:
//     FakeProgram lp(fake, QStringLiteral("lp"));
//     lp.errorText("no printer").exitCode(1);
//     ... code under test runs lp ...
//     QCOMPARE(lp.runs().value(0).args, QStringList({"-d", "office"}));
// A setter rewrites the fake; runs that start afterwards follow it.
class FakeProgram
{
public:
    struct Run
    {
        qint64 startedMs = 0; // milliseconds since the epoch
        qint64 pid = 0;       // of the fake; killing it ends the run
        QStringList args;
        QByteArray input;       // only with logInput
        bool inputDone = false; // standard input was read to its end
    };

    // Shell text for then() that runs the real program of the same name (the
    // first one on the PATH outside the fake folder) with the same
    // arguments, so that a test can watch real runs.
    static const QByteArray runReal;

    // By default a run logs and ends with 0 at once, reading no input.
    FakeProgram(FakePath &fake, const QString &name);
    FakeProgram(const FakeProgram &) = delete;
    FakeProgram &operator=(const FakeProgram &) = delete;

    // Reads standard input to its end and logs it. Only for callers that
    // close the program's input: the run waits for that.
    FakeProgram &logInput();
    FakeProgram &output(const QByteArray &bytes);   // to standard output
    FakeProgram &errorText(const QByteArray &text); // to standard error
    // Waits this long. With nothing after it, the fake becomes the sleep
    // (same pid), so a kill of the logged pid leaves no process behind.
    FakeProgram &sleepMs(int ms);
    FakeProgram &then(const QByteArray &shellText); // "$real" names the real program
    FakeProgram &exitCode(int code);

    // Every run started so far, in the order they started.
    QList<Run> runs() const;
    // The same, each run's arguments joined by single spaces.
    QStringList commandLines() const;

    // The program's path in the fake folder.
    QString path() const { return m_path; }

private:
    void write();

    FakePath &m_fake;
    QString m_name;
    QString m_path;
    QString m_logDir;
    QString m_real;
    bool m_logInput = false;
    QByteArray m_output;
    QByteArray m_errorText;
    int m_sleepMs = 0;
    QByteArray m_then;
    int m_exitCode = 0;
};
