#include "infocommand.h"

#include "output.h"

#include <QCommandLineParser>

int runInfo(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "What's in a file: a video's duration, streams, chapters and where Pelmora would resume, "
        "or a picture's size, format and camera details."));
    parser.addHelpOption();
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print JSON instead of text."));
    parser.addOption(json);
    parser.addPositionalArgument(QStringLiteral("info"), QString(), QStringLiteral("info"));
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The picture, video or music file."));
    parser.process(args);

    printError(QStringLiteral("pelmora: info is not available yet."));
    return 1;
}
