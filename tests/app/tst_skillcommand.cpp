/*
 * Runs pelmora with the skill command and compares exit code, output, error text and the files
 * left in the home folder with what is expected. The reference text is read straight from the
 * source file named by SKILL_SOURCE, so printing and installing are both held to the same bytes.
 * Each test builds its own TestHome before the run, and expected paths and messages are put
 * together from that home's path. The install test is driven by a table: a row names a starting
 * state, which is laid out on disk before the program runs.
 */
#include "files.h"
#include "pelmoraprocess.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <unistd.h>

namespace {

// Gives an empty array when the file can't be opened, so a caller has to rule out an empty result
// before trusting a comparison with it.
QByteArray storedSkill()
{
    QFile file(QStringLiteral(SKILL_SOURCE));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// How the home folder looks before the install.
enum Claude { NoClaude, ClaudeFolder, OldLink, DanglingLink, RealFileAtLink, ClaudeIsFile };

} // namespace

class TestSkillCommand : public QObject
{
    Q_OBJECT

private slots:
    void printsStoredText()
    {
        TestHome home;
        const ProcessResult result = runPelmora({QStringLiteral("skill")});
        QCOMPARE(result.exitCode, 0);
        // Without this check an unreadable source and a program that prints nothing would compare
        // equal.
        QVERIFY(!storedSkill().isEmpty());
        QCOMPARE(result.out, storedSkill());
        QCOMPARE(result.err, QByteArray());
    }

    void unknownWord_data()
    {
        QTest::addColumn<QString>("word");
        QTest::newRow("other word") << "print";
        // The word is matched by case: "Install" must be refused just like "print", and must not
        // install anything.
        QTest::newRow("capitalised") << "Install";
    }

    void unknownWord()
    {
        QFETCH(QString, word);
        TestHome home;
        const ProcessResult result = runPelmora({QStringLiteral("skill"), word});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err, QByteArray("Use pelmora skill to print the skill, or pelmora skill install.\n"));
        QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/.agents")));
    }

    void install_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("error");
        QTest::newRow("no .claude") << int(NoClaude) << 0 << false << "";
        QTest::newRow(".claude folder") << int(ClaudeFolder) << 0 << true << "";
        QTest::newRow("old link replaced") << int(OldLink) << 0 << true << "";
        QTest::newRow("dangling link replaced") << int(DanglingLink) << 0 << true << "";
        QTest::newRow("real file at link")
            << int(RealFileAtLink) << 1 << false
            << "%1/.claude/skills/pelmora exists and is not a link; leaving it alone.\n";
        QTest::newRow(".claude is a file")
            << int(ClaudeIsFile) << 1 << false << "Could not link %1/.claude/skills/pelmora\n";
    }

    void install()
    {
        QFETCH(int, before);
        QFETCH(int, exitCode);
        QFETCH(bool, linked);
        QFETCH(QString, error);

        TestHome home;
        const QString h = home.path();
        const QString link = h + QStringLiteral("/.claude/skills/pelmora");
        const QString target = h + QStringLiteral("/.agents/skills/pelmora/SKILL.md");
        // NoClaude has no case here because an untouched home is already its starting state.
        switch (before) {
        case ClaudeFolder:
            QDir().mkpath(h + QStringLiteral("/.claude"));
            break;
        case OldLink:
            QDir().mkpath(h + QStringLiteral("/.claude/skills"));
            QDir().mkpath(h + QStringLiteral("/elsewhere"));
            QVERIFY(QFile::link(h + QStringLiteral("/elsewhere"), link));
            // Older text at the target shows that install overwrites an existing skill as well as
            // replacing the link.
            QVERIFY(writeFile(target, "an older skill"));
            break;
        case DanglingLink:
            QDir().mkpath(h + QStringLiteral("/.claude/skills"));
            // QFileInfo::exists follows links and reports false for this one, though its name is
            // still taken in the folder.
            QVERIFY(QFile::link(h + QStringLiteral("/gone"), link));
            break;
        case RealFileAtLink:
            QVERIFY(writeFile(link, "mine"));
            break;
        case ClaudeIsFile:
            QVERIFY(writeFile(h + QStringLiteral("/.claude"), "not a folder"));
            break;
        }

        const ProcessResult result = runPelmora({QStringLiteral("skill"), QStringLiteral("install")});
        QCOMPARE(result.exitCode, exitCode);
        // The home path is known only at run time, so the row carries %1 for it. Rows without an
        // error skip arg(), which warns when there is no place marker.
        QCOMPARE(QString::fromUtf8(result.err), error.isEmpty() ? QString() : error.arg(h));

        // The file is installed whatever becomes of the link.
        QFile installed(target);
        QVERIFY(installed.open(QIODevice::ReadOnly));
        QCOMPARE(installed.readAll(), storedSkill());
        QByteArray out = "Installed " + target.toUtf8() + '\n';
        if (linked)
            out += "Linked " + link.toUtf8() + '\n';
        QCOMPARE(result.out, out);

        const QFileInfo linkInfo(link);
        // isSymLink looks at the entry itself, so a real file left in place counts as not linked.
        QCOMPARE(linkInfo.isSymLink(), linked);
        if (linked) {
            char buffer[256] = {};
            // readlink returns the stored text unresolved and adds no terminator. The zeroed
            // buffer and the one byte held back keep it a valid C string.
            QVERIFY(::readlink(QFile::encodeName(link).constData(), buffer, sizeof buffer - 1) > 0);
            // The link is relative to its own folder: from .claude/skills, two steps up reach the
            // home folder, then .agents/skills/pelmora leads to the skill's folder.
            QCOMPARE(QByteArray(buffer), QByteArray("../../.agents/skills/pelmora"));
            QVERIFY(QFileInfo::exists(link + QStringLiteral("/SKILL.md")));
        }
        if (before == RealFileAtLink) {
            QFile mine(link);
            QVERIFY(mine.open(QIODevice::ReadOnly));
            QCOMPARE(mine.readAll(), QByteArray("mine"));
        }
        // Install must not create .claude for someone who doesn't have it.
        if (before == NoClaude)
            QVERIFY(!QFileInfo::exists(h + QStringLiteral("/.claude")));
    }

    void unwritableTarget()
    {
        TestHome home;
        // A plain file in the folder's place blocks creating anything below it, whatever the
        // user's permissions.
        QVERIFY(writeFile(home.path() + QStringLiteral("/.agents"), "a file where a folder should be"));
        const ProcessResult result = runPelmora({QStringLiteral("skill"), QStringLiteral("install")});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(QString::fromUtf8(result.err),
                 QStringLiteral("Could not write %1/.agents/skills/pelmora/SKILL.md\n").arg(home.path()));
        // Empty output means that neither "Installed" nor "Linked" was reported once the write had
        // failed.
        QCOMPARE(result.out, QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestSkillCommand)
#include "tst_skillcommand.moc"
