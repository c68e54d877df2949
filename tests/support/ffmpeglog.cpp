/*
 * Drives the fake ffmpeg and picks the seek positions out of its logged runs.
 */
#include "ffmpeglog.h"

#include <algorithm>

FfmpegLog::FfmpegLog(FakePath &fake, const QByteArray &then)
    : FakeProgram(fake, QStringLiteral("ffmpeg"))
{
    this->then(then);
}

QStringList FfmpegLog::seekTimes() const
{
    QStringList times;
    for (const Run &run : runs()) {
        const qsizetype at = run.args.indexOf(QStringLiteral("-ss"));
        if (at >= 0 && at + 1 < run.args.size())
            times << run.args.at(at + 1);
    }
    // Compared as numbers, since as text "10" would sort before "9.5".
    std::sort(times.begin(), times.end(),
              [](const QString &a, const QString &b) { return a.toDouble() < b.toDouble(); });
    return times;
}
