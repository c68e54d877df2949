/*
 * Checks how a desktop theme file is turned into a palette and which text colour is chosen for a
 * given background. Most cases are rows of a data table: the text of a theme file goes into a
 * temporary directory, readPalette() reads it, and the colours and the light flag are compared
 * with the row. A separate test bounds the memory used for one enormous line, by way of the
 * process figures in /proc.
 */
#include "files.h"
#include "palette.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A figure of /proc/self/status in KiB ("VmRSS", "VmHWM"), -1 when absent.
qint64 statusKiB(const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files in /proc report a size of 0, so the content is read in one go and not measured first.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

using Colors = QMap<QString, QString>;

class TestPalette : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        QCOMPARE(defaultColors().size(), 12);
        QCOMPARE(defaultColors().value("accent"), QColor("#FFD60A"));
        QCOMPARE(defaultColors().value("cyan"), QColor("#7dcfff"));
        QCOMPARE(colorAliases().size(), 11);
        // The place of orange matters: rows below expect it to take yellow's colour even where
        // yellow itself was filled from color3.
        QCOMPARE(colorAliases().last().first, QStringLiteral("orange"));
    }

    void missingFile()
    {
        QTemporaryDir dir;
        // Neither the file nor its folder exists; the result is an empty, dark palette and no
        // error.
        const Palette palette = readPalette(dir.filePath("theme/colors.toml"));
        QVERIFY(palette.colors.isEmpty());
        QVERIFY(!palette.light);
        QCOMPARE(readPalette(dir.path()), Palette()); // a folder is no theme file
    }

    // Each row: the file, the colours it must give (an empty value: the key
    // must be absent), and whether the theme is light.
    void parse_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("marker");
        QTest::addColumn<Colors>("colors");
        QTest::addColumn<bool>("light");

        // One key can fill several colours, and it also stays available under its own name. A
        // colour that nothing names stays absent, so that the caller can tell it from a set one.
        QTest::newRow("light grey bg fills background and selection")
            << QByteArray("bg = \"#f0f0f0\"\n") << false
            << Colors{{"background", "#f0f0f0"}, {"selection", "#f0f0f0"}, {"bg", "#f0f0f0"},
                      {"accent", ""}, {"muted", ""}}
            << true;
        // Without a mode the background decides by the sum of its channels: 0x7f is 127, and three
        // times that is 381. The next two rows add one each, and the theme turns light at 383,
        // just above half of the full 765.
        QTest::newRow("background sum 381 is dark")
            << QByteArray("background = #7f7f7f") << false << Colors{{"background", "#7f7f7f"}}
            << false;
        // An empty colour list means that the row checks the light flag alone.
        QTest::newRow("background sum 382 is dark")
            << QByteArray("background = #807f7f") << false << Colors{} << false;
        QTest::newRow("background sum 383 is light")
            << QByteArray("background = #80807f") << false << Colors{} << true;
        QTest::newRow("mode dark over a white background")
            << QByteArray("background = #ffffff\nmode = dark\n") << false << Colors{} << false;
        QTest::newRow("theme_type light without mode")
            << QByteArray("theme_type = 'light'\nbackground = #000000\n") << false << Colors{}
            << true;
        // The order of authority shows here and in the next row: mode comes before theme_type and
        // before the marker file, and the marker file comes before the background.
        QTest::newRow("mode wins over theme_type")
            << QByteArray("theme_type = light\nmode = \"dark\"\n") << true << Colors{} << false;
        QTest::newRow("marker file over a black background")
            << QByteArray("background = #000000\n") << true << Colors{} << true;
        QTest::newRow("marker file without colours") << QByteArray() << true << Colors{} << true;
        // With no background to measure, the theme counts as dark.
        QTest::newRow("no mode at all") << QByteArray("accent = #123456") << false << Colors{}
                                        << false;
        // The word is not accepted in this spelling, so the black background decides.
        QTest::newRow("mode word in capitals is no mode")
            << QByteArray("mode = Light\nbackground = #000000") << false << Colors{} << false;
        // The line is still read as an ordinary colour named "mode", while lightness falls back to
        // the background.
        QTest::newRow("a colour under mode is no mode word")
            << QByteArray("mode = #ffffff\nbackground = #000000") << false
            << Colors{{"mode", "#ffffff"}} << false;
        QTest::newRow("upper-case key ignored")
            << QByteArray("ACCENT = #ff0000") << false << Colors{{"accent", ""}} << false;
        QTest::newRow("three-digit colour ignored")
            << QByteArray("accent = #f00") << false << Colors{{"accent", ""}} << false;
        QTest::newRow("mismatched quotes ignored")
            << QByteArray("accent = \"#ff0000'") << false << Colors{{"accent", ""}} << false;
        QTest::newRow("upper-case digits with a comment")
            << QByteArray("accent = #AABBCC   # the accent\n") << false
            << Colors{{"accent", "#aabbcc"}} << false;
        // Leading blanks, no blanks around the equals sign, and a comment right after the closing
        // quote.
        QTest::newRow("quoted with a comment")
            << QByteArray("  accent='#abcdef'#x") << false << Colors{{"accent", "#abcdef"}} << false;
        // A section header neither hides the keys below it nor becomes part of their names.
        QTest::newRow("comments and section headers")
            << QByteArray("# accent = #ff0000\n[colors]\naccent = #00ff00\n[other]\n") << false
            << Colors{{"accent", "#00ff00"}} << false;
        // Includes a line of bytes that are not valid UTF-8; the line after it must still be read.
        QTest::newRow("bad lines do not stop the rest")
            << QByteArray("accent = 12\nred = rgb(1,2,3)\ngreen = #00ff00\n\xff\xfe\nblue = #0000ff")
            << false << Colors{{"green", "#00ff00"}, {"blue", "#0000ff"}, {"accent", ""}} << false;
        QTest::newRow("the later of two lines wins")
            << QByteArray("accent = #111111\naccent = #222222\n") << false
            << Colors{{"accent", "#222222"}} << false;
        QTest::newRow("color3 gives yellow and orange")
            << QByteArray("color3 = #333333") << false
            << Colors{{"yellow", "#333333"}, {"orange", "#333333"}} << false;
        QTest::newRow("yellow named gives orange")
            << QByteArray("yellow = #444444\ncolor3 = #333333") << false
            << Colors{{"yellow", "#444444"}, {"orange", "#444444"}} << false;
        // The order of preference counts here and not the order in the file, where color0 comes
        // first.
        QTest::newRow("bg wins over color0")
            << QByteArray("color0 = #010101\nbg = #020202") << false
            << Colors{{"background", "#020202"}, {"selection", "#020202"}} << false;
        // color8 could also serve as the selection, but the named key is present and color8 only
        // fills muted.
        QTest::newRow("named keys win over aliases")
            << QByteArray("background = #030303\nbg = #020202\nselection = #050505\ncolor8 = #080808")
            << false
            << Colors{{"background", "#030303"}, {"selection", "#050505"}, {"muted", "#080808"}}
            << false;
        // color8 fills both muted and selection, and for the selection it is preferred to the
        // background. With color3 left out, yellow and orange stay absent.
        QTest::newRow("terminal colours")
            << QByteArray("color0 = #000001\ncolor1 = #000011\ncolor2 = #000022\ncolor4 = #000044\n"
                          "color5 = #000055\ncolor6 = #000066\ncolor7 = #000077\ncolor8 = #000088\n")
            << false
            << Colors{{"background", "#000001"}, {"red", "#000011"}, {"green", "#000022"},
                      {"blue", "#000044"}, {"magenta", "#000055"}, {"cyan", "#000066"},
                      {"foreground", "#000077"}, {"muted", "#000088"}, {"selection", "#000088"},
                      {"yellow", ""}, {"orange", ""}}
            << false;
        // dark_foreground loses to color8 here; the next row shows it being used when it is alone.
        QTest::newRow("second choices")
            << QByteArray("fg = #0000f0\npurple = #0000a0\ndark_foreground = #0000b0\n"
                          "selection_background = #0000c0\ncolor8 = #0000d0\n")
            << false
            << Colors{{"foreground", "#0000f0"}, {"magenta", "#0000a0"}, {"muted", "#0000d0"},
                      {"selection", "#0000c0"}}
            << false;
        QTest::newRow("muted from dark_foreground")
            << QByteArray("dark_foreground = #0000b0") << false << Colors{{"muted", "#0000b0"}}
            << false;
    }

    void parse()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, marker);
        QFETCH(Colors, colors);
        QFETCH(bool, light);
        QTemporaryDir dir;
        const QString path = writeIn(dir, "theme/colors.toml", file);
        // The marker is empty: being there beside the theme file is all that counts.
        if (marker)
            writeIn(dir, "theme/light.mode", "");
        const Palette palette = readPalette(path);
        for (auto it = colors.cbegin(); it != colors.cend(); ++it) {
            if (it.value().isEmpty())
                QVERIFY2(!palette.colors.contains(it.key()), qPrintable(it.key()));
            else
                QCOMPARE(palette.colors.value(it.key()).name(), it.value());
        }
        QCOMPARE(palette.light, light);
    }

    // A theme file is the desktop's, not ours: a line of many megabytes is
    // skipped without being held, and the lines after it still count.
    void endlessLineIsSkippedWithinBound()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("colors.toml"));
        {
            // The inner block closes the file, so that everything is on disk before it is read.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("accent = \"#102030\"\nforeground = \"#") > 0);
            // The filler consists of valid hex digits, so the value is ruled out by its length and
            // not by a strange character.
            const QByteArray piece(1 << 20, 'a');
            // 64 pieces of 1 MiB make one line of 64 MiB.
            for (int i = 0; i < 64; ++i)
                QVERIFY(file.write(piece) == piece.size());
            QVERIFY(file.write("\nbackground = \"#405060\"\n") > 0);
        }
        // Writing 5 resets the peak to the present size (Linux 4.0 on).
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            QSKIP("the peak memory figure cannot be reset here");
        // The file object buffers what is written; closing it hands the 5 to the kernel before the
        // first figure is taken.
        clear.close();
        const qint64 before = statusKiB("VmRSS");
        const Palette palette = readPalette(path);
        // The peak since the reset, less the size before reading, shows even memory that was freed
        // again by now.
        const qint64 grown = statusKiB("VmHWM") - before;
        QCOMPARE(palette.colors.value(QStringLiteral("accent")).name(), QStringLiteral("#102030"));
        QCOMPARE(palette.colors.value(QStringLiteral("background")).name(), QStringLiteral("#405060"));
        QVERIFY(!palette.colors.contains(QStringLiteral("foreground")));
        // The limit is 16 MiB, a quarter of the line, so holding the line even once would fail.
        QVERIFY2(grown < 16 * 1024, qPrintable(QStringLiteral("reading grew by %1 KiB").arg(grown)));
    }

    void readableOn_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QColor>("expected");
        // The expected colour follows from relative luminance, where green weighs most and blue
        // least. Pure red has 0.2126 and gets black text; pure blue has 0.0722 and gets white.
        QTest::newRow("default accent") << QColor("#FFD60A") << QColor(Qt::black);
        QTest::newRow("selection grey") << QColor("#3a3a40") << QColor(Qt::white);
        QTest::newRow("foreground grey") << QColor("#e6e6e9") << QColor(Qt::black);
        QTest::newRow("black") << QColor("#000000") << QColor(Qt::white);
        QTest::newRow("white") << QColor("#ffffff") << QColor(Qt::black);
        QTest::newRow("blue") << QColor("#0000ff") << QColor(Qt::white);
        QTest::newRow("green") << QColor("#00ff00") << QColor(Qt::black);
        QTest::newRow("red") << QColor("#ff0000") << QColor(Qt::black);
        // Around the 0.179 threshold: grey 117 is 0.1779, grey 118 is 0.1812.
        QTest::newRow("grey 117") << QColor(117, 117, 117) << QColor(Qt::white);
        QTest::newRow("grey 118") << QColor(118, 118, 118) << QColor(Qt::black);
        // Below the linear segment's end.
        QTest::newRow("dark grey") << QColor(10, 10, 10) << QColor(Qt::white);
    }

    void readableOn()
    {
        QFETCH(QColor, color);
        QFETCH(QColor, expected);
        // The leading colons reach the function under test; without them the name would mean this
        // test method.
        QCOMPARE(::readableOn(color), expected);
        QCOMPARE(::readableOn(color).name(), expected.name());
    }
};

// No application object is created, so reading a palette must work without one.
QTEST_APPLESS_MAIN(TestPalette)
#include "tst_palette.moc"
