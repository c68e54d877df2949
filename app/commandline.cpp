/*
 * Picks a command from the second argument and hands it the whole argument list, so that each
 * command parses its own options. Whatever matches no command ends at the usage text with exit
 * code 0. isCommand needs no application object, which lets main call it before it builds one.
 */
#include "commandline.h"

#include "framecommand.h"
#include "infocommand.h"
#include "output.h"
#include "skillcommand.h"

bool isCommand(const QString &word)
{
    static const QStringList commandNames = {QStringLiteral("info"), QStringLiteral("frame"),
                                             QStringLiteral("skill"), QStringLiteral("help")};
    return commandNames.contains(word);
}

QString usageText()
{
    return QStringLiteral(
        "Viewer:\n"
        "  open [files...]               Show or play, in a window; several files are the playlist\n"
        "\n"
        "Commands that need no display (pelmora help <command> for options):\n"
        "  info <file>                    A video's streams and chapters, or a picture's size and camera\n"
        "  frame <file> --at T -o F.png   The exact frame at a time, as a PNG\n"
        "  skill [install]                Print the skill for coding agents, or install it");
}

int runCommand(const QStringList &args)
{
    // value(1) is empty when no word was given, and an empty word falls through to the usage.
    const QString word = args.value(1);
    if (word == QLatin1String("info"))
        return runInfo(args);
    if (word == QLatin1String("frame"))
        return runFrame(args);
    if (word == QLatin1String("skill"))
        return runSkill(args);

    const QString topic = args.value(2);
    // "help frame" is run as "frame --help", so the command's own parser prints its options.
    if (isCommand(topic) && topic != QLatin1String("help"))
        return runCommand({args.value(0), topic, QStringLiteral("--help")});

    printLine(QStringLiteral("Usage: pelmora [open] [files...]\n"
                             "       pelmora <command> [options]\n\n")
              + usageText());
    return 0;
}
