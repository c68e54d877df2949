/*
 * Runs ffprobe as a child process and turns its JSON answer into a MediaInfo. probeMedia checks
 * for a cancel, finds the tool, starts it and polls until it ends; only a normal exit with code 0
 * sends the standard output on to parseProbeJson. That fills the container's fields first, then
 * the streams and chapters. The small readers turn a missing or wrongly typed member into a
 * default, so one odd value does not spoil the rest of the answer.
 */
#include "probe.h"

#include "findtool.h"
#include "translate.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QProcess>

#include <cmath>

namespace {

// A number that later turns into milliseconds or pixels must be finite, else
// the conversions downstream are undefined.
double finiteNumber(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

// ffprobe writes times as JSON strings such as "12.500000"; a bare JSON number gives 0 here.
double stringNumber(const QJsonValue &value)
{
    return value.isString() ? finiteNumber(value.toString()) : 0;
}

qint64 stringInteger(const QJsonValue &value)
{
    if (!value.isString())
        return 0;
    bool ok = false;
    // The whole text must be a decimal integer that fits 64 bits: "12.5" or an overflowing number
    // gives 0.
    const qint64 number = value.toString().toLongLong(&ok, 10);
    return ok ? number : 0;
}

QString string(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

// Dispositions are read as number flags: 1 is true, while 0, 0.5, a JSON true or a missing member
// is false.
bool nonZeroWhole(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    return std::isfinite(number) && number != 0 && std::trunc(number) == number;
}

MediaStream readStream(const QJsonObject &object)
{
    MediaStream stream;
    // -1 marks a stream whose index is missing or not a whole number, since 0 is a real index.
    stream.index = object.value(QLatin1String("index")).toInt(-1);
    stream.type = string(object.value(QLatin1String("codec_type")));
    stream.codec = string(object.value(QLatin1String("codec_name")));
    stream.language = probeTag(object, "language");
    // "und" is the standard code for an undetermined language, so it is treated like a missing
    // tag.
    if (stream.language == QLatin1String("und"))
        stream.language = QString();
    stream.title = probeTag(object, "title");
    stream.width = object.value(QLatin1String("width")).toInt(0);
    stream.height = object.value(QLatin1String("height")).toInt(0);
    const QJsonArray sideData = object.value(QLatin1String("side_data_list")).toArray();
    for (const QJsonValue &element : sideData) {
        const QJsonValue rotation = element.toObject().value(QLatin1String("rotation"));
        // Side data without a numeric rotation is skipped; if several entries carry one, the last
        // wins.
        if (rotation.isDouble())
            stream.rotation = rotation.toInt(0);
    }
    stream.frameRate = parseRate(string(object.value(QLatin1String("avg_frame_rate"))));
    // An unknown average comes as "0/0", which parseRate turns into 0, and only then is the other
    // rate used.
    if (stream.frameRate <= 0)
        stream.frameRate = parseRate(string(object.value(QLatin1String("r_frame_rate"))));
    stream.channels = object.value(QLatin1String("channels")).toInt(0);
    stream.channelLayout = string(object.value(QLatin1String("channel_layout")));
    const QJsonObject disposition = object.value(QLatin1String("disposition")).toObject();
    stream.isDefault = nonZeroWhole(disposition.value(QLatin1String("default")));
    stream.attachedPic = nonZeroWhole(disposition.value(QLatin1String("attached_pic")));
    return stream;
}

MediaChapter readChapter(const QJsonObject &object)
{
    MediaChapter chapter;
    chapter.start = stringNumber(object.value(QLatin1String("start_time")));
    chapter.end = stringNumber(object.value(QLatin1String("end_time")));
    chapter.title = probeTag(object, "title");
    return chapter;
}

// ffprobe reads "name:rest" as a protocol URL, so a relative file name with a
// colon ("Live: part 1.mkv", "https:...") would not be read as the file, or
// would go to the network. Anchoring it to the current folder keeps it a file.
QString fileArgument(const QString &path)
{
    if (path.contains(QLatin1Char(':')) && !path.startsWith(QLatin1Char('/')))
        return QStringLiteral("./") + path;
    return path;
}

bool cancelled(const std::atomic<bool> *cancel)
{
    // A null pointer means that the caller cannot cancel.
    return cancel && cancel->load();
}

} // namespace

QString probeTag(const QJsonObject &object, const char *name)
{
    const QJsonObject tags = object.value(QLatin1String("tags")).toObject();
    const QLatin1String wanted(name);
    // QJsonObject looks keys up by exact case, hence the walk over all tags.
    for (auto it = tags.constBegin(); it != tags.constEnd(); ++it) {
        if (it.key().compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        // A matching key always gives a non-null text, so that "present but
        // empty" stays apart from "absent".
        const QString value = it.value().isString() ? it.value().toString().trimmed() : QString();
        return value.isNull() ? QStringLiteral("") : value;
    }
    return QString();
}

double parseRate(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('/'));
    // "25" has no slash and is read as a plain number; "1/2/3" also comes here, is no number and
    // gives 0.
    if (parts.size() != 2)
        return finiteNumber(text);
    const double denominator = finiteNumber(parts.at(1));
    if (denominator <= 0)
        return 0;
    // "30000/1001" gives about 29.97. Two finite numbers can still overflow when divided, for
    // example by a tiny denominator, so the result is checked again.
    const double rate = finiteNumber(parts.at(0)) / denominator;
    return std::isfinite(rate) ? rate : 0;
}

MediaInfo parseProbeJson(const QByteArray &output, const QString &path)
{
    MediaInfo info;
    info.path = path;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(output, &parseError);
    const QJsonObject root = document.object();
    // Valid JSON can still be useless: an array or "{}" parses without an error but leaves root
    // empty.
    if (parseError.error != QJsonParseError::NoError || root.isEmpty()) {
        info.error = pelmoraTr("ffprobe gave an answer that could not be read.");
        return info;
    }

    const QJsonObject format = root.value(QLatin1String("format")).toObject();
    info.format = string(format.value(QLatin1String("format_long_name")));
    info.title = probeTag(format, "title");
    info.artist = probeTag(format, "artist");
    info.duration = stringNumber(format.value(QLatin1String("duration")));
    info.size = stringInteger(format.value(QLatin1String("size")));
    info.bitRate = stringInteger(format.value(QLatin1String("bit_rate")));

    const QJsonArray streams = root.value(QLatin1String("streams")).toArray();
    for (const QJsonValue &element : streams) {
        MediaStream stream = readStream(element.toObject());
        // A stream without a type is dropped, so a position in info.streams can differ from that
        // stream's own index.
        if (!stream.type.isEmpty())
            info.streams.append(std::move(stream));
    }
    const QJsonArray chapters = root.value(QLatin1String("chapters")).toArray();
    for (const QJsonValue &element : chapters)
        info.chapters.append(readChapter(element.toObject()));
    return info;
}

MediaInfo probeMedia(const QString &path, int timeoutMs, const std::atomic<bool> *cancel)
{
    MediaInfo info;
    info.path = path;
    const QString tooLong = pelmoraTr("ffprobe took too long reading this file.");
    // Checked before the tool is looked up, so a job cancelled while it waited starts no process.
    // A cancel and a timeout share one error text.
    if (cancelled(cancel)) {
        info.error = tooLong;
        return info;
    }
    const QString program = findTool(QStringLiteral("ffprobe"));
    if (program.isEmpty()) {
        info.error = pelmoraTr("ffprobe was not found. Install ffmpeg.");
        info.toolMissing = true;
        return info;
    }

    QProcess process;
    // Error text must stay out of standard output, which has to be pure JSON.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // The arguments go to the program as a list, without a shell, so spaces and quotes in path
    // need no escaping. "--" ends the options, so a file name that begins with a dash is not taken
    // for one.
    process.start(program,
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
                   QStringLiteral("json"), QStringLiteral("-show_format"), QStringLiteral("-show_streams"),
                   QStringLiteral("-show_chapters"), QStringLiteral("--"), fileArgument(path)},
                  QIODevice::ReadWrite);
    if (!process.waitForStarted(5000)) {
        info.error = pelmoraTr("ffprobe could not be started.");
        return info;
    }

    QElapsedTimer timer;
    timer.start();
    // waitForFinished returns false on a timeout but also when the process has already ended; the
    // state tells the two apart, else a finished probe could loop until the limit. Waiting also
    // drains the pipes, so a long answer cannot block the child.
    while (!process.waitForFinished(100) && process.state() != QProcess::NotRunning) {
        // The clock began after the start succeeded and is looked at after each wait of 100 ms:
        // with a timeoutMs of 250 the kill comes at about 300 ms.
        if (cancelled(cancel) || timer.elapsed() > timeoutMs) {
            process.kill();
            process.waitForFinished(1000);
            info.error = tooLong;
            return info;
        }
    }

    // The exit code means something only after a normal exit, so a crash is tested first.
    if (process.exitStatus() == QProcess::CrashExit || process.exitCode() != 0) {
        const QString errorText = QString::fromUtf8(process.readAllStandardError()).trimmed();
        // Keeps only the last line of the errors. Without a newline lastIndexOf gives -1, so mid
        // starts at 0 and takes the whole text.
        const QString lastLine = errorText.mid(errorText.lastIndexOf(QLatin1Char('\n')) + 1);
        info.error = lastLine.isEmpty() ? pelmoraTr("ffprobe could not read this file.") : lastLine;
        return info;
    }
    return parseProbeJson(process.readAllStandardOutput(), path);
}
