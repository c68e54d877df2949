#include "ffmpeglog.h"

#include "fakepath.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QStandardPaths>

namespace {

QByteArray shellQuoted(const QString &text)
{
    QByteArray quoted = QFile::encodeName(text);
    quoted.replace('\'', "'\\''");
    return '\'' + quoted + '\'';
}

} // namespace

FfmpegLog::FfmpegLog(FakePath &fake, const QByteArray &then)
    : m_log(fake.folder() + QStringLiteral("/../ffmpeg.log"))
{
    m_log = QDir::cleanPath(m_log);
    QStringList dirs = QString::fromLocal8Bit(qgetenv("PATH")).split(QLatin1Char(':'));
    dirs.removeAll(fake.folder());
    const QString real = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"), dirs);
    // One printf is one write, so lines of runs in parallel do not mix.
    fake.addScript(QStringLiteral("ffmpeg"),
                   "real=" + shellQuoted(real) + "\nprintf '%s\\n' \"$*\" >> " + shellQuoted(m_log)
                       + "\n" + then);
}

QStringList FfmpegLog::runs() const
{
    QFile file(m_log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList FfmpegLog::seekTimes() const
{
    QStringList times;
    for (const QString &run : runs()) {
        const QStringList args = run.split(QLatin1Char(' '));
        const qsizetype at = args.indexOf(QStringLiteral("-ss"));
        if (at >= 0 && at + 1 < args.size())
            times << args.at(at + 1);
    }
    std::sort(times.begin(), times.end(),
              [](const QString &a, const QString &b) { return a.toDouble() < b.toDouble(); });
    return times;
}
