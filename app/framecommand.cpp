#include "framecommand.h"

#include "output.h"

#include <QCommandLineParser>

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

    printError(QStringLiteral("pelmora: frame is not available yet."));
    return 1;
}
