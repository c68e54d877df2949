#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class FakePath;

// A fake of any outside program (ffmpeg, wpctl, lp, wl-copy, hyprctl, the
// sibling tools), put first on the PATH of a FakePath under the program's
// name. Each run logs its arguments, the time it started and, when asked,
// everything it read on standard input; then it does what its Behaviour
// says. Runs in parallel log apart, so a test may count and inspect them at
// any time, also while the program still runs:
//     FakeProgram lp(fake, QStringLiteral("lp"), {.errorText = "no printer", .exitCode = 1});
//     ... code under test runs lp ...
//     QCOMPARE(lp.runs().value(0).args, QStringList({"-d", "office"}));
class FakeProgram
{
public:
    // Shell text for Behaviour::then that runs the real program of the same
    // name (the first one on the PATH outside the fake folder) with the same
    // arguments, so that a test can watch real runs.
    static const QByteArray runReal;

    // What a run does after logging its arguments, in this order.
    struct Behaviour
    {
        // Read standard input to its end and log it. Only for callers that
        // close the program's input: the run waits for that.
        bool logInput = false;
        QByteArray output;    // written to standard output
        QByteArray errorText; // written to standard error
        int sleepMs = 0;      // then waits this long
        QByteArray then;      // then runs this shell text ("$real" names the real program)
        int exitCode = 0;     // and ends with this code, unless then has ended it
    };

    struct Run
    {
        qint64 startedMs = 0; // milliseconds since the epoch
        qint64 pid = 0;       // of the shell that ran the fake
        QStringList args;
        QByteArray input;       // only with logInput
        bool inputDone = false; // standard input was read to its end
    };

    FakeProgram(FakePath &fake, const QString &name, const Behaviour &behaviour = {});
    FakeProgram(const FakeProgram &) = delete;
    FakeProgram &operator=(const FakeProgram &) = delete;

    // Rewrites the fake; runs that start from now on behave so.
    void setBehaviour(const Behaviour &behaviour);

    // Every run started so far, in the order they started.
    QList<Run> runs() const;
    // The same, each run's arguments joined by single spaces.
    QStringList commandLines() const;

    QString name() const { return m_name; }
    // The program's path in the fake folder.
    QString path() const { return m_path; }

private:
    FakePath &m_fake;
    QString m_name;
    QString m_path;
    QString m_logDir;
    QString m_real;
};
