/*
 * Prints the skill text built into the program, or installs it under the home folder. Installing
 * writes SKILL.md first and then, only if ~/.claude exists, makes a link there to the installed
 * folder. A failed link therefore returns 1 with the skill already in place.
 */
#include "skillcommand.h"

#include "output.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <unistd.h>

namespace {

// QSaveFile writes to a temporary file and renames it on commit, so a failure at any step leaves
// an earlier file at path as it was.
bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Something at path, a dangling symbolic link included.
bool somethingAt(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

int linkForClaude(const QString &home)
{
    const QString link = home + QStringLiteral("/.claude/skills/pelmora");
    // An old link is removed wherever it points, even if dangling, because symlink fails when the
    // name is taken. A real file or folder is kept.
    if (QFileInfo(link).isSymLink()) {
        QFile::remove(link);
    } else if (somethingAt(link)) {
        printError(link + QStringLiteral(" exists and is not a link; leaving it alone."));
        return 1;
    }
    // The relative target keeps the link valid when the home folder moves.
    const QByteArray target = "../../.agents/skills/pelmora";
    // The target is resolved from the link's own folder, ~/.claude/skills, so two steps up lead to
    // the home folder.
    if (!QDir().mkpath(home + QStringLiteral("/.claude/skills"))
        || ::symlink(target.constData(), QFile::encodeName(link).constData()) != 0) {
        printError(QStringLiteral("Could not link ") + link);
        return 1;
    }
    printLine(QStringLiteral("Linked ") + link);
    return 0;
}

} // namespace

int runSkill(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Print the agent skill, or install it for your coding agents with: skill install."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("skill"), QString(), QStringLiteral("skill"));
    parser.addPositionalArgument(
        QStringLiteral("install"),
        QStringLiteral("Copy to ~/.agents/skills/pelmora and link into ~/.claude/skills"),
        QStringLiteral("[install]"));
    parser.process(args);

    QFile resource(QStringLiteral(":/skill.md"));
    if (!resource.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray skill = resource.readAll();

    const QString word = parser.positionalArguments().value(1);
    if (word.isEmpty()) {
        // The bytes go out without conversion or an added newline, so redirected output equals the
        // installed file.
        std::fwrite(skill.constData(), 1, size_t(skill.size()), stdout);
        return 0;
    }
    if (word != QLatin1String("install")) {
        printError(QStringLiteral("Use pelmora skill to print the skill, or pelmora skill install."));
        return 1;
    }

    const QString home = QDir::homePath();
    const QString folder = home + QStringLiteral("/.agents/skills/pelmora");
    const QString target = folder + QStringLiteral("/SKILL.md");
    // mkpath also succeeds when the folder is already there, so installing again simply replaces
    // the file.
    if (!QDir().mkpath(folder) || !writeAtomically(target, skill)) {
        printError(QStringLiteral("Could not write ") + target);
        return 1;
    }
    printLine(QStringLiteral("Installed ") + target);

    if (!somethingAt(home + QStringLiteral("/.claude")))
        return 0;
    return linkForClaude(home);
}
