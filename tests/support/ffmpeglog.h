#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class FakePath;

// Puts a program named ffmpeg first on the PATH of fake that writes its
// arguments as one line to a log and then runs the shell text given, by
// default the real ffmpeg with the same arguments ("$real" names it). Lets a
// test count and inspect the runs, or make chosen runs fail or hang.
class FfmpegLog
{
public:
    explicit FfmpegLog(FakePath &fake, const QByteArray &then = "exec \"$real\" \"$@\"");

    // One entry per run so far: its arguments joined by single spaces.
    QStringList runs() const;
    // The argument after "-ss" of every run so far, sorted.
    QStringList seekTimes() const;

private:
    QString m_log;
};
