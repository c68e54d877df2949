#include "framecommand.h"

#include "diskpath.h"
#include "output.h"
#include "parseclock.h"
#include "pathkind.h"

#include "frames.h"
#include "mediakind.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

namespace {

// True when writing to output would replace the video itself, whether named
// directly or through a link.
bool isSameFile(const QString &video, const QString &output)
{
    const QString target = QFileInfo(output).canonicalFilePath();
    return !target.isEmpty() && target == QFileInfo(video).canonicalFilePath();
}

} // namespace

int runFrame(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Write the exact frame at a time to a PNG."));
    parser.addHelpOption();
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print JSON instead of text."));
    parser.addOption(json);
    parser.addPositionalArgument(QStringLiteral("frame"), QString(), QStringLiteral("frame"));
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The video file."));
    const QCommandLineOption at({QStringLiteral("a"), QStringLiteral("at")},
                                QStringLiteral("The time: seconds, mm:ss or hh:mm:ss.mmm (default 0)."),
                                QStringLiteral("time"), QStringLiteral("0"));
    parser.addOption(at);
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("The PNG to write."), QStringLiteral("file"));
    parser.addOption(output);
    parser.process(args);

    const QString file = parser.positionalArguments().value(1);
    if (file.isEmpty() || !parser.isSet(output)) {
        printError(QStringLiteral("Usage: pelmora frame <file> --at <time> -o <out.png> [--json]"));
        return 1;
    }
    const QString notAFile = notAFileMessage(diskPath(file), file);
    if (!notAFile.isEmpty()) {
        printError(notAFile);
        return 1;
    }
    const QFileInfo info(diskPath(file));
    if (isPictureFile(file)) {
        printError(file + QStringLiteral(" is a picture; frame takes a video."));
        return 1;
    }
    const QString time = parser.value(at);
    const double seconds = parseClock(time);
    if (seconds < 0) {
        printError(QStringLiteral("Not a time: ") + time);
        return 1;
    }
    // An empty name is the current folder, and the messages say so.
    const QString typedOut = parser.value(output);
    const QString out = typedOut.isEmpty() ? QDir::currentPath()
                                           : QFileInfo(diskPath(typedOut)).absoluteFilePath();
    // The write replaces whatever is at the output path, so an output that
    // names the video would destroy it, and a device, pipe or socket would
    // be swapped for a regular file; checked before the grab so that nothing
    // runs in vain.
    if (isSameFile(info.absoluteFilePath(), out)) {
        printError(typedOut + QStringLiteral(" is the video itself; choose another output file."));
        return 1;
    }
    const PathKind outKind = pathKind(out);
    if (outKind != PathKind::File && outKind != PathKind::Missing && outKind != PathKind::Unreachable) {
        printError(QStringLiteral("Could not write ") + out + QStringLiteral(": it is ") + pathKindText(outKind)
                   + QStringLiteral(", not a file."));
        return 1;
    }

    QString error;
    const QImage image = frames::grabFrame(info.absoluteFilePath(), &error, seconds);
    if (image.isNull()) {
        printError(error);
        return 1;
    }
    if (!frames::savePng(image, out, &error)) {
        printError(QStringLiteral("Could not write ") + out + QStringLiteral(": ") + error);
        return 1;
    }

    if (parser.isSet(json)) {
        printJson(QJsonObject{{QStringLiteral("output"), out},
                              {QStringLiteral("at"), seconds},
                              {QStringLiteral("width"), image.width()},
                              {QStringLiteral("height"), image.height()}});
    } else {
        // One pass over the pattern: a "%2" in the path must stay as typed.
        printLine(QStringLiteral("Wrote %1 (%2x%3)")
                      .arg(out, QString::number(image.width()), QString::number(image.height())));
    }
    return 0;
}
