/*
 * Answers the info command: runInfo checks the arguments and the path, then takes one of two
 * roads. A picture goes to printPictureInfo; anything else is probed as media and joined with its
 * saved resume position. Both roads test the probe's error before they print, so a failure leaves
 * standard output empty and returns 1. Each ends in either JSON or text rows, whose labels are
 * padded to put the values in one column.
 */
#include "infocommand.h"

#include "diskpath.h"
#include "formatclock.h"
#include "mediainfo.h"
#include "mediakind.h"
#include "output.h"
#include "pathkind.h"
#include "picture.h"
#include "probe.h"
#include "store.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QJsonValue>

namespace {

const int probeTimeoutMs = 15000;

// "  #1 audio     aac, stereo, en": the index, the type padded to 8 and the
// facts worth a glance.
QString streamLine(const MediaStream &stream)
{
    // The codec comes first and the other facts follow only when they are known, so the number of
    // parts varies by stream.
    QStringList parts{stream.codec};
    // A video stream without a known width shows neither size nor rate. With them it reads, for
    // example, "1920x1080, 29.970 fps", as the rate has three decimals.
    if (stream.type == QLatin1String("video") && stream.width > 0) {
        parts << QStringLiteral("%1x%2").arg(stream.width).arg(stream.height)
              << QString::number(stream.frameRate, 'f', 3) + QStringLiteral(" fps");
    }
    if (stream.type == QLatin1String("audio") && stream.channels > 0) {
        // The layout's name is preferred; without one, six channels read as "6 channels".
        parts << (stream.channelLayout.isEmpty()
                      ? QString::number(stream.channels) + QStringLiteral(" channels")
                      : stream.channelLayout);
    }
    if (!stream.language.isEmpty())
        parts << stream.language;
    if (!stream.title.isEmpty())
        parts << QLatin1Char('"') + stream.title + QLatin1Char('"');
    if (stream.type == QLatin1String("subtitle") && !isTextSubtitle(stream))
        parts << QStringLiteral("(bitmap, not shown)");
    if (stream.attachedPic)
        parts << QStringLiteral("(cover art)");
    // One pass over the pattern, so that a "%" in the file's own texts is
    // printed as it is and never taken for a place holder.
    return QStringLiteral("  #%1 %2  %3")
        .arg(QString::number(stream.index), stream.type.leftJustified(8, QLatin1Char(' ')),
             parts.join(QLatin1String(", ")));
}

// Format and size are printed for each picture, while the frame count and the camera rows appear
// only when there is something to show.
void printPictureText(const QString &path, const PictureInfo &info)
{
    printLine(QFileInfo(path).fileName());
    printLine(QStringLiteral("  Format    ") + info.format);
    printLine(QStringLiteral("  Size      %1x%2, %3 bytes")
                  .arg(info.size.width())
                  .arg(info.size.height())
                  .arg(info.bytes));
    if (info.animated)
        printLine(QStringLiteral("  Frames    %1").arg(info.frames));
    const ExifInfo &exif = info.exif;
    if (exif.taken.isValid())
        printLine(QStringLiteral("  Taken     ") + exif.taken.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    const QString camera = cameraName(exif);
    if (!camera.isEmpty())
        printLine(QStringLiteral("  Camera    ") + camera);
    if (!exif.lens.isEmpty())
        printLine(QStringLiteral("  Lens      ") + exif.lens);

    const QString exposure = exposureText(exif);
    if (!exposure.isEmpty())
        printLine(QStringLiteral("  Exposure  ") + exposure);
}

// Takes the file only for its name, since the facts are already in info. A negative resumeMs means
// that there is no position to resume from, and the row is left out; zero still prints.
void printMediaText(const QString &file, const MediaInfo &info, qint64 resumeMs)
{
    printLine(QFileInfo(file).fileName());
    if (!info.title.isEmpty())
        printLine(QStringLiteral("  Title     ") + info.title);
    printLine(QStringLiteral("  Format    ") + info.format);
    printLine(QStringLiteral("  Duration  ") + formatClock(info.duration));
    for (const MediaStream &stream : info.streams)
        printLine(streamLine(stream));
    for (const MediaChapter &chapter : info.chapters)
        printLine(QStringLiteral("  Chapter   ") + formatClock(chapter.start) + QStringLiteral("  ")
                  + chapter.title);
    // Positions are in milliseconds and formatClock takes seconds: 83500 becomes 83.5 and prints
    // as 0:01:23.500.
    if (resumeMs >= 0)
        printLine(QStringLiteral("  Resumes   ") + formatClock(double(resumeMs) / 1000));
}

} // namespace

int printPictureInfo(const QString &path, bool json)
{
    const PictureInfo info = probePicture(path);
    if (!info.error.isEmpty()) {
        printError(info.error);
        return 1;
    }
    if (json)
        printJson(pictureJson(info));
    else
        printPictureText(path, info);
    return 0;
}

int runInfo(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "What's in a file: a video's duration, streams, chapters and where Pelmora would resume, "
        "or a picture's size, format and camera details."));
    parser.addHelpOption();
    const QCommandLineOption jsonOption(QStringLiteral("json"), QStringLiteral("Print JSON instead of text."));
    parser.addOption(jsonOption);
    parser.addPositionalArgument(QStringLiteral("info"), QString(), QStringLiteral("info"));
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The picture, video or music file."));
    // process ends the program itself on --help or an unknown option, so the code below runs only
    // with options that parsed.
    parser.process(args);

    // The command word is itself the first positional argument, so the file is at index 1; value
    // gives an empty string when it is missing.
    const QString file = parser.positionalArguments().value(1);
    const bool json = parser.isSet(jsonOption);
    if (file.isEmpty()) {
        printError(QStringLiteral("Usage: pelmora info <file> [--json]"));
        return 1;
    }
    // From here on the file is opened by its disk form, while notAFileMessage also gets the typed
    // form for its text.
    const QString onDisk = diskPath(file);
    const QString notAFile = notAFileMessage(onDisk, file);
    if (!notAFile.isEmpty()) {
        printError(notAFile);
        return 1;
    }
    const QFileInfo fileInfo(onDisk);
    if (isPictureFile(onDisk))
        return printPictureInfo(onDisk, json);

    const QString absolute = fileInfo.absoluteFilePath();
    // The probe and the position lookup share one absolute path, so the folder in which a relative
    // name was typed makes no difference. The null pointer stands where StartupProbe passes its
    // cancel flag: nothing calls this probe off.
    const MediaInfo info = probeMedia(absolute, probeTimeoutMs, nullptr);
    if (!info.error.isEmpty()) {
        printError(info.error);
        return 1;
    }
    const qint64 resumeMs = loadPosition(positionsPath(), absolute);

    if (json) {
        QJsonObject object = mediaInfoJson(info);
        // The member is present even without a saved position, as null, so a reader of the JSON
        // can tell that from a resume at 0.
        object.insert(QLatin1String("resume"),
                      resumeMs >= 0 ? QJsonValue(double(resumeMs) / 1000) : QJsonValue(QJsonValue::Null));
        printJson(object);
    } else {
        printMediaText(file, info, resumeMs);
    }
    return 0;
}
