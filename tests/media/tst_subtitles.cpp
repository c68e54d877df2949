/*
 * Checks the subtitle code that needs no ffmpeg: reading times, parsing whole texts, finding the
 * text for a position and listing the subtitle files beside a video. Nearly all tests take their
 * rows from a matching _data function. Parsing and lookup share one rule, that cues stand in start
 * order and carry the latest end so far. The parser's tests compare that value through describe,
 * the lookup tests build it with cueList to stay independent of the parser, and textAtOfParsedCues
 * joins the two.
 */
#include "language.h"
#include "subtitles.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using subtitles::Cue;

namespace {

// "start end maxEnd text" per cue, so that a table can state whole lists.
QStringList describe(const QList<Cue> &cues)
{
    QStringList out;
    for (const Cue &cue : cues)
        out << QStringLiteral("%1 %2 %3 %4").arg(cue.startMs).arg(cue.endMs).arg(cue.maxEndMs).arg(cue.text);
    return out;
}

// A cue without its running maximum, which cueList works out.
struct Span
{
    qint64 start, end;
    QString text;
};

// A cue list as the parser leaves it: in start order with the running maximum.
QList<Cue> cueList(const QList<Span> &spans)
{
    // The spans must be given in start order, since nothing here sorts them.
    QList<Cue> cues;
    qint64 maxEnd = 0;
    for (const Span &span : spans) {
        // No cue up to and including this one ends later than maxEnd. Spans 1000-5000 and
        // 2000-3000 both get 5000, although the second ends at 3000.
        maxEnd = std::max(maxEnd, span.end);
        cues.append(Cue{span.start, span.end, span.text, maxEnd});
    }
    return cues;
}

// One cue from 0 to 100000 ms lies under 199 short ones that start every second and last 500 ms.
// At 50000 the long cue is 50 places before the nearest start, so a lookup that tries just the
// closest cues would miss it. From short 100 on, which ends at 100500, the running maximum is the
// short cue's own end.
QList<Cue> longCueUnderShortOnes()
{
    QList<Span> spans{{0, 100000, QStringLiteral("long")}};
    for (int i = 1; i < 200; ++i)
        spans.append({i * 1000, i * 1000 + 500, QStringLiteral("short %1").arg(i)});
    return cueList(spans);
}

} // namespace

class TestSubtitles : public QObject
{
    Q_OBJECT

private slots:
    // Fixes the default locale, so that results which depend on it do not vary from machine to
    // machine.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void parseTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("ms");
        // Comma and dot both separate the fraction: 1 minute and 2.5 seconds are 60000 + 2500 ms.
        QTest::newRow("subrip") << "00:01:02,500" << qint64(62500);
        QTest::newRow("webvtt without hours") << "01:02.500" << qint64(62500);
        QTest::newRow("hours") << "1:00:00.000" << qint64(3600000);
        QTest::newRow("surrounding blanks") << "  00:00:01.000 " << qint64(1000);
        // 0.0005 s is half a millisecond and rounds up to 1, while 0.0004 s in the next row rounds
        // down to 0.
        QTest::newRow("half rounds away from zero") << "00:00.0005" << qint64(1);
        QTest::newRow("below half") << "00:00.0004" << qint64(0);
        // With two or three parts, an unreadable part counts as 0 and the rest still adds up: here
        // 1 minute and 1 second give 61000.
        QTest::newRow("bad hours count 0") << "x:01:01.000" << qint64(61000);
        QTest::newRow("bad seconds count 0") << "00:01:xx" << qint64(60000);
        QTest::newRow("empty parts count 0") << "::" << qint64(0);
        // Any other number of parts is no time at all and gives -1, which no valid time can be.
        QTest::newRow("one part") << "12.5" << qint64(-1);
        QTest::newRow("four parts") << "1:2:3:4" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
        // About 3.6e21 ms does not fit into a qint64, whose limit is near 9.2e18, so the result
        // must be -1 and not a wrapped number.
        QTest::newRow("huge hours") << "999999999999999:00:00" << qint64(-1);
        QTest::newRow("huge seconds") << "00:99999999999999999999999" << qint64(-1);
        // A floating-point conversion may accept "inf" as a number, so this checks that infinity
        // is turned down too.
        QTest::newRow("infinite seconds") << "00:inf" << qint64(-1);
    }

    void parseTime()
    {
        QFETCH(QString, text);
        QFETCH(qint64, ms);
        QCOMPARE(subtitles::parseTime(text), ms);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("cues");

        const QString srt = QStringLiteral("1\n00:00:01,000 --> 00:00:02,500\nHello\nWorld\n\n"
                                           "2\n00:00:03,000 --> 00:00:04,000\nAgain\n");
        // The third number is the running maximum, equal to the end while cues do not overlap. A
        // line break within a cue is kept.
        const QStringList srtCues{"1000 2500 2500 Hello\nWorld", "3000 4000 4000 Again"};
        QTest::newRow("subrip") << srt << srtCues;
        QString dos = srt;
        dos.replace(QLatin1String("\n"), QLatin1String("\r\n"));
        QTest::newRow("dos line ends") << dos << srtCues;
        // The three variants come from one text and share the expected cues, so a difference can
        // come from the line ends alone.
        QString mac = srt;
        mac.replace(QLatin1String("\n"), QLatin1String("\r"));
        QTest::newRow("carriage returns alone") << mac << srtCues;

        // The title, STYLE and NOTE blocks and the cue's name "intro" give no cues. The timing
        // line may be indented, lack blanks around the arrow and carry settings after the end
        // time.
        QTest::newRow("webvtt")
            << "WEBVTT - a title\n\nSTYLE\n::cue { color: red }\n\nNOTE a note\nthat spans lines\n\n"
               "intro\n  01:02.345-->01:03.000 align:start position:10%\n<v Anna>Hi</v>\n\n"
               "1:00:00.000 --> 1:00:01.000\nLate\n"
            << QStringList{"62345 63000 63000 Hi", "3600000 3601000 3601000 Late"};

        // Tags go before entities are decoded, otherwise the <b> made from &lt;b&gt; would vanish
        // too. Entities are decoded once: &amp;lt; becomes &lt; and stays so. Lines are trimmed,
        // and the one holding just &nbsp; drops out.
        QTest::newRow("markup and entities")
            << "00:01.000 --> 00:02.000\n<i>Tom</i> &amp; Jerry\n  {\\an8}<b>top</b>  \n&nbsp;\n"
               "&lt;b&gt; &amp;lt; x\n"
            << QStringList{"1000 2000 2000 Tom & Jerry\ntop\n<b> &lt; x"};
        // A cue whose text is empty after the clean-up is left out altogether.
        QTest::newRow("only markup dropped")
            << "00:01.000 --> 00:02.000\n{\\an8}<i></i>\n\n00:03.000 --> 00:04.000\n&nbsp;\n"
            << QStringList{};
        QTest::newRow("brace without backslash kept")
            << "00:01.000 --> 00:02.000\n{not an override}\n" << QStringList{"1000 2000 2000 {not an override}"};
        // The blank line closes the first cue, so "Two" belongs to none. The next timing line
        // still counts without a blank line before it.
        QTest::newRow("blank line with spaces ends the text")
            << "00:01.000 --> 00:02.000\nOne\n   \t\nTwo\n00:03.000 --> 00:04.000\nThree\n"
            << QStringList{"1000 2000 2000 One", "3000 4000 4000 Three"};
        // Until a blank line comes, even a line that looks like a timing is part of the text.
        QTest::newRow("no blank line between cues")
            << "00:01.000 --> 00:02.000\nOne\n00:03.000 --> 00:04.000\nTwo\n"
            << QStringList{"1000 2000 2000 One\n00:03.000 --> 00:04.000\nTwo"};

        // An end equal to or before the start, a time with one or four parts and a cue without
        // text each drop that cue, without harm to the one that follows.
        QTest::newRow("malformed cues dropped")
            << "00:02.000 --> 00:02.000\nempty span\n\n00:03.000 --> 00:02.000\nbackwards\n\n"
               "5 --> 00:06.000\none part\n\n1:2:3:4 --> 00:06.000\nfour parts\n\n"
               "00:07.000 --> 00:08.000\n\n00:09.000 --> 00:10.000\nkept\n"
            << QStringList{"9000 10000 10000 kept"};
        // B and C both start at 5000 and keep their order in the file. Their running maximum is
        // 9000, taken over from A, which ends after both.
        QTest::newRow("stable order by start")
            << "00:05.000 --> 00:06.000\nB\n\n00:01.000 --> 00:09.000\nA\n\n00:05.000 --> 00:07.000\nC\n\n"
               "00:00.000 --> 00:00.500\nZero\n"
            << QStringList{"0 500 500 Zero", "1000 9000 9000 A", "5000 6000 9000 B", "5000 7000 9000 C"};
        QTest::newRow("timing line at the end") << "00:01.000 --> 00:02.000" << QStringList{};
        QTest::newRow("no cues") << "WEBVTT\n\nNOTE nothing here\n" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, cues);
        QCOMPARE(describe(subtitles::parse(text)), cues);
    }

    void textAt_data()
    {
        QTest::addColumn<QList<Cue>>("cues");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<QString>("text");

        const QList<Cue> overlap = cueList({{1000, 5000, "first"}, {2000, 3000, "second"}});
        QTest::newRow("before the first") << overlap << qint64(999) << "";
        QTest::newRow("negative position") << overlap << qint64(-5) << "";
        QTest::newRow("start is inclusive") << overlap << qint64(1000) << "first";
        QTest::newRow("overlap shows both, first first") << overlap << qint64(2500) << "first\nsecond";
        // A cue covers its start but not its end: at 3000 the second cue is gone and the first,
        // lasting to 5000, remains.
        QTest::newRow("end is exclusive") << overlap << qint64(3000) << "first";
        QTest::newRow("last millisecond") << overlap << qint64(4999) << "first";
        QTest::newRow("after all") << overlap << qint64(5000) << "";

        const QList<Cue> sameStart = cueList({{1000, 2000, "X"}, {1000, 3000, "Y"}});
        QTest::newRow("equal starts in list order") << sameStart << qint64(1500) << "X\nY";
        // The earlier of two cues with the same start has ended at 2500, which must not hide the
        // other.
        QTest::newRow("equal starts, one over") << sameStart << qint64(2500) << "Y";

        const QList<Cue> longCue = longCueUnderShortOnes();
        QTest::newRow("long cue with a short one") << longCue << qint64(50000) << "long\nshort 50";
        // Short 50 runs from 50000 to 50500, so at 50700 just the long cue is left. It ended at
        // 100000, hence its absence from the two rows below.
        QTest::newRow("long cue between short ones") << longCue << qint64(50700) << "long";
        QTest::newRow("short ones after the long cue") << longCue << qint64(150200) << "short 150";
        QTest::newRow("gap after the long cue") << longCue << qint64(150600) << "";

        QTest::newRow("no cues") << QList<Cue>{} << qint64(0) << "";
    }

    void textAt()
    {
        QFETCH(QList<Cue>, cues);
        QFETCH(qint64, position);
        QFETCH(QString, text);
        QCOMPARE(subtitles::textAt(cues, position), text);
    }

    void textAtOfParsedCues()
    {
        const QList<Cue> cues = subtitles::parse(QStringLiteral(
            "00:10.000 --> 00:12.000\nlate\n\n00:00.000 --> 00:20.000\nwhole\n\n00:11.000 --> 00:11.500\nblip\n"));
        // Lines follow the start times 0, 10000 and 11000 and not the order in the file, where
        // "late" comes first.
        QCOMPARE(subtitles::textAt(cues, 11200), QStringLiteral("whole\nlate\nblip"));
        QCOMPARE(subtitles::textAt(cues, 13000), QStringLiteral("whole"));
    }

    void sidecars_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("expected"); // name|language|label

        // Expected labels come from languageName itself, so the rows check which tag is recognised
        // and not how the language is spelled.
        const QString english = languageName(QStringLiteral("en"));
        // Needs a file system that tells case apart, since movie.srt and Movie.SRT are two files
        // here. A recognised tag gives a lower-case language and its name as label; for others,
        // such as forced or pt-BR, the language stays empty and the tag is the label. Without a
        // tag the label is the file name.
        QTest::newRow("names, tags and case")
            << QStringList{"movie.mkv", "movie.srt", "Movie.SRT", "movie.en.srt", "movie.EN.forced.srt",
                           "movie.eng.srt", "movie.forced.srt", "movie.pt-BR.srt", "movie.de.vtt",
                           "movie.xx.ass", "movie2.srt", "movie.idx", "moviesrt", "other.en.srt"}
            << QStringList{"movie.de.vtt|de|" + languageName(QStringLiteral("de")),
                           "movie.EN.forced.srt|en|" + english,
                           "movie.en.srt|en|" + english,
                           "movie.eng.srt|eng|" + english,
                           "movie.forced.srt||forced",
                           "movie.pt-BR.srt||pt-BR",
                           "movie.srt||movie.srt",
                           "Movie.SRT||Movie.SRT",
                           "movie.xx.ass||xx"};
        // Numbers in names sort by value, so 9 comes before 10, which plain text order would
        // reverse.
        QTest::newRow("numeric order")
            << QStringList{"movie.mkv", "movie.en.srt", "movie.srt", "movie.10.srt", "movie.9.srt"}
            << QStringList{"movie.9.srt||9", "movie.10.srt||10", "movie.en.srt|en|" + english,
                           "movie.srt||movie.srt"};
        QTest::newRow("every sidecar extension")
            << QStringList{"movie.mkv", "movie.a.srt", "movie.b.vtt", "movie.c.ass", "movie.d.ssa",
                           "movie.e.sub", "movie.f.smi", "movie.g.sami", "movie.h.txt"}
            << QStringList{"movie.a.srt||a", "movie.b.vtt||b", "movie.c.ass||c", "movie.d.ssa||d",
                           "movie.e.sub||e", "movie.f.smi||f", "movie.g.sami||g"};
        // Nothing stands between the first two dots, so no tag is read and the whole file name
        // becomes the label, even with "en" further on.
        QTest::newRow("empty tail after two dots")
            << QStringList{"movie.mkv", "movie..srt", "movie..en.srt"}
            << QStringList{"movie..en.srt||movie..en.srt", "movie..srt||movie..srt"};
        // The slash at the end asks sidecars() to create a folder instead of a file.
        QTest::newRow("hidden files and folders left out")
            << QStringList{"movie.mkv", ".movie.srt", "movie.en.srt/"} << QStringList{};
        QTest::newRow("nothing beside") << QStringList{"movie.mkv"} << QStringList{};
    }

    void sidecars()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, expected);
        // A new folder for each row keeps the files of one row out of the next.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const QString &name : files) {
            if (name.endsWith(QLatin1Char('/'))) {
                QVERIFY(QDir(dir.path()).mkdir(name));
                continue;
            }
            // The files stay empty, so the list has to come from the names alone.
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QStringList found;
        for (const subtitles::SubtitleFile &file : subtitles::sidecarFiles(dir.filePath(QStringLiteral("movie.mkv")))) {
            // Checked before the folder and its slash are cut off below, which would otherwise
            // garble an unexpected path unnoticed.
            QVERIFY2(file.path.startsWith(dir.path() + QLatin1Char('/')), qPrintable(file.path));
            found << QStringLiteral("%1|%2|%3").arg(file.path.mid(dir.path().size() + 1), file.language, file.label);
        }
        // Compares the order as well as the entries.
        QCOMPARE(found, expected);
    }

    void sidecarsOfMissingFolder()
    {
        QTemporaryDir dir;
        QVERIFY(subtitles::sidecarFiles(dir.filePath(QStringLiteral("absent/movie.mkv"))).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSubtitles)
#include "tst_subtitles.moc"
