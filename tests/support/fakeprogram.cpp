/*
 * Generates a shell script that stands in for a program and logs each run to files. Each setter
 * stores its option and calls write, which replaces the whole script, so a change applies to runs
 * started afterwards. Runs and the test share nothing but the log folder, which runs reads back.
 */
#include "fakeprogram.h"

#include "fakepath.h"
#include "files.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

QByteArray shellQuoted(const QByteArray &text)
{
    QByteArray quoted = text;
    // A single quote cannot be escaped inside single quotes, so it closes them, adds an escaped
    // one and opens them again: it's becomes 'it'\''s'.
    quoted.replace('\'', "'\\''");
    return '\'' + quoted + '\'';
}

QByteArray shellQuoted(const QString &text)
{
    return shellQuoted(QFile::encodeName(text));
}

} // namespace

// Works as text for then, since the script sets $real in its first line. exec keeps the logged pid
// for the real program, but after logInput its standard input has already been read to the end.
const QByteArray FakeProgram::runReal = "exec \"$real\" \"$@\"";

FakeProgram::FakeProgram(FakePath &fake, const QString &name)
    : m_fake(fake)
    , m_name(name)
    , m_logDir(QDir::cleanPath(fake.folder() + QStringLiteral("/../") + name + QStringLiteral(".runs")))
{
    QDir().mkpath(m_logDir);
    QStringList dirs = QString::fromLocal8Bit(qgetenv("PATH")).split(QLatin1Char(':'));
    // Without this the lookup could find the fake itself, and runReal would start the same script
    // over and over.
    dirs.removeAll(fake.folder());
    m_real = QStandardPaths::findExecutable(name, dirs);
    write();
}

FakeProgram &FakeProgram::logInput()
{
    m_logInput = true;
    write();
    return *this;
}

FakeProgram &FakeProgram::output(const QByteArray &bytes)
{
    m_output = bytes;
    write();
    return *this;
}

FakeProgram &FakeProgram::errorText(const QByteArray &text)
{
    m_errorText = text;
    write();
    return *this;
}

FakeProgram &FakeProgram::sleepMs(int ms)
{
    m_sleepMs = ms;
    write();
    return *this;
}

FakeProgram &FakeProgram::then(const QByteArray &shellText)
{
    m_then = shellText;
    write();
    return *this;
}

FakeProgram &FakeProgram::exitCode(int code)
{
    m_exitCode = code;
    write();
    return *this;
}

void FakeProgram::write()
{
    // A run is named by its start in milliseconds and its pid. Each file
    // appears whole under its final name, so a reader never sees half of it.
    QByteArray script = "real=" + shellQuoted(m_real) + "\nrun=" + shellQuoted(m_logDir)
        + "/$(date +%s%3N).$$\n"
          "printf '%s\\0' \"$@\" > \"$run.tmp\" && mv \"$run.tmp\" \"$run.args\"\n";
    if (m_logInput)
        script += "cat > \"$run.tmp\" && mv \"$run.tmp\" \"$run.in\"\n";
    if (!m_output.isEmpty())
        script += "printf '%s' " + shellQuoted(m_output) + "\n";
    if (!m_errorText.isEmpty())
        script += "printf '%s' " + shellQuoted(m_errorText) + " >&2\n";
    if (m_sleepMs > 0) {
        const QByteArray seconds = QByteArray::number(m_sleepMs / 1000.0, 'f', 3);
        // When nothing follows, exec lets sleep take over the shell's pid, so killing the logged
        // pid ends the sleep too. Otherwise the shell must live on to run the rest. 1500 ms is
        // written as 1.500.
        const bool last = m_then.isEmpty() && m_exitCode == 0;
        script += (last ? "exec sleep " : "sleep ") + seconds + "\n";
    }
    if (!m_then.isEmpty())
        script += m_then + "\n";
    script += "exit " + QByteArray::number(m_exitCode);
    m_path = m_fake.addScript(m_name, script);
}

QList<FakeProgram::Run> FakeProgram::runs() const
{
    QList<Run> runs;
    const QDir dir(m_logDir);
    // Files still being written end in .tmp and are not matched. A name such as 1000.42.args gives
    // start 1000 and pid 42.
    for (const QString &entry : dir.entryList({QStringLiteral("*.args")}, QDir::Files)) {
        const QString stem = entry.chopped(5);
        Run run;
        run.startedMs = stem.section(QLatin1Char('.'), 0, 0).toLongLong();
        run.pid = stem.section(QLatin1Char('.'), 1, 1).toLongLong();
        const QByteArray args = readFile(dir.filePath(entry));
        for (const QByteArray &arg : args.split('\0'))
            run.args << QString::fromLocal8Bit(arg);
        // Every argument ends in a zero, so the split leaves one empty
        // piece after the last.
        run.args.removeLast();
        const QString input = dir.filePath(stem + QStringLiteral(".in"));
        // The .in file gets its name only after cat has seen the end of input, so its presence
        // means that the input is complete.
        run.inputDone = QFile::exists(input);
        run.input = readFile(input);
        runs << run;
    }
    std::sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) {
        return a.startedMs != b.startedMs ? a.startedMs < b.startedMs : a.pid < b.pid;
    });
    return runs;
}

QStringList FakeProgram::commandLines() const
{
    QStringList lines;
    for (const Run &run : runs())
        lines << run.args.join(QLatin1Char(' '));
    return lines;
}
