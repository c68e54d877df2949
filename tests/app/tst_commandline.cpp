/*
 * Checks the program's usage text, command names, per-command help and parser errors. usageText()
 * and isCommand() are called directly, while the other tests start the program through
 * runPelmora() and compare its exit code, standard output and standard error. Each _data() slot
 * fills the rows that the slot of the same name then runs through, once per row.
 */
#include "commandline.h"
#include "pelmoraprocess.h"
#include "testhome.h"

#include <QTest>

namespace {

const QByteArray usageOutput = "Usage: pelmora [open] [files...]\n"
                         "       pelmora <command> [options]\n"
                         "\n"
                         "Viewer:\n"
                         "  open [files...]               Show or play, in a window; several files are the playlist\n"
                         "\n"
                         "Commands that need no display (pelmora help <command> for options):\n"
                         "  info <file>                    A video's streams and chapters, or a picture's size and camera\n"
                         "  frame <file> --at T -o F.png   The exact frame at a time, as a PNG\n"
                         "  skill [install]                Print the skill for coding agents, or install it\n";

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

    TestHome m_home;

private slots:
    void usageLayout()
    {
        const QString text = usageText();
        // 413 is the length of the last seven lines of usageOutput without the final newline, so a
        // change of wording has to update that constant and this number together.
        QCOMPARE(text.size(), 413);
        const QStringList lines = text.split(QLatin1Char('\n'));
        // split() would give an eighth, empty entry if the text ended in a newline, so this also
        // fixes that it ends without one.
        QCOMPARE(lines.size(), 7);
        // Descriptions start in column 34; the viewer line's one earlier.
        QCOMPARE(lines[1].indexOf(QLatin1String("Show")) + 1, 33);
        for (int i : {4, 5, 6}) {
            QCOMPARE(lines[i].at(32), QLatin1Char(' '));
            QVERIFY(lines[i].at(33) != QLatin1Char(' '));
        }
    }

    void commandNames_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("command");
        for (const char *word : {"info", "frame", "skill", "help"})
            QTest::newRow(word) << QString::fromLatin1(word) << true;
        // Names match in full and by case: "infos" and "Info" are no commands. The word open is
        // not one either, as it belongs to the viewer. The empty word cannot name its own row,
        // hence "empty".
        for (const char *word : {"Info", "HELP", "open", "--help", "-h", "", "infos"})
            QTest::newRow(word[0] ? word : "empty") << QString::fromLatin1(word) << false;
    }

    void commandNames()
    {
        QFETCH(QString, word);
        QFETCH(bool, command);
        QCOMPARE(isCommand(word), command);
    }

    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("--help") << QStringList{"--help"};
        QTest::newRow("-h") << QStringList{"-h"};
        QTest::newRow("--help ignores the rest") << QStringList{"--help", "info"};
        QTest::newRow("help") << QStringList{"help"};
        QTest::newRow("help help") << QStringList{"help", "help"};
        // An unknown name after help is no error here: it gives the same usage text and exit code
        // 0.
        QTest::newRow("help nosuch") << QStringList{"help", "nosuch"};
    }

    void usage()
    {
        QFETCH(QStringList, args);
        // A display platform that cannot connect must not matter to commands.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With xcb named and no display to reach, creating a QGuiApplication would abort the
        // process, so exit code 0 shows that usage is printed without one.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        const ProcessResult result = runPelmora(args, env);
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.out, usageOutput);
        QCOMPARE(result.out.count('\n'), 10);
        QCOMPARE(result.exitCode, 0);
    }

    void commandHelp_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("frame") << "frame"
                               << QStringList{"Write the exact frame at a time to a PNG.", "--json",
                                              "-a, --at <time>", "-o, --output <file>", "file"};
        QTest::newRow("info") << "info"
                              << QStringList{"What's in a file", "--json",
                                             "The picture, video or music file."};
        QTest::newRow("skill") << "skill"
                               << QStringList{"Print the agent skill", "[install]",
                                              "Copy to ~/.agents/skills/pelmora"};
    }

    void commandHelp()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, expected);
        const ProcessResult result = runPelmora({QStringLiteral("help"), command});
        QCOMPARE(result.exitCode, 0);
        const QString out = QString::fromUtf8(result.out);
        QVERIFY2(out.startsWith(QLatin1String("Usage: ")), qPrintable(out));
        // Fragments are looked for rather than the whole text, so option order and spacing may
        // change without breaking the rows.
        for (const QString &text : expected)
            QVERIFY2(out.contains(text), qPrintable(text + QStringLiteral(" not in:\n") + out));
    }

    void parserErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("error");
        // The info and frame commands take --json but skill does not, so options are checked
        // against the named command and not against one shared list.
        QTest::newRow("skill --json") << QStringList{"skill", "--json"}
                                      << QByteArray("pelmora: Unknown option 'json'.\n");
    }

    void parserErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, error);
        const ProcessResult result = runPelmora(args);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err, error);
        QCOMPARE(result.out, QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
