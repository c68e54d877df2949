/*
 * Checks how ffprobe's JSON answer becomes a MediaInfo, using literal documents as input. Each
 * parse row pairs a document with an expected value built by hand; parse() runs the parser and
 * compares the two values as text made by describe(). Two smaller tables do the same for probeTag
 * and parseRate, which look up a tag and read a frame rate. The rows fix how much is tolerated: a
 * root that cannot be used gives an error, while a bad member inside a usable root raises none.
 */
#include "probe.h"

#include <QJsonDocument>
#include <QTest>

// Table cells travel through Qt's meta-type system, so addColumn<MediaInfo> and QFETCH need the
// type declared. The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(MediaInfo)

namespace {

// QString's == holds a null and an empty text for equal, so the difference must show in the
// output: null gives the bare word, empty gives two quotes, and a value that spells null comes out
// quoted.
QString text(const QString &value)
{
    return value.isNull() ? QStringLiteral("null") : QLatin1Char('"') + value + QLatin1Char('"');
}

// Seventeen significant digits tell two different doubles apart. With the default six, 30000/1001
// and 29.97 would both print as 29.97.
QString number(double value)
{
    return QString::number(value, 'g', 17);
}

// Every field, null texts told apart from empty ones, so that one comparison
// shows the whole difference.
QString describe(const MediaInfo &info)
{
    // parse() cannot notice a field that is left out here, so a new member of MediaInfo,
    // MediaStream or MediaChapter has to be added below as well.
    QStringList lines{
        QStringLiteral("error=") + text(info.error),
        QStringLiteral("toolMissing=%1").arg(info.toolMissing),
        QStringLiteral("path=") + text(info.path),
        QStringLiteral("format=") + text(info.format),
        QStringLiteral("title=") + text(info.title),
        QStringLiteral("artist=") + text(info.artist),
        QStringLiteral("duration=") + number(info.duration),
        QStringLiteral("size=%1 bitRate=%2").arg(info.size).arg(info.bitRate),
    };
    // Streams and chapters are printed in list order, so a wrong order fails just as a wrong value
    // does.
    for (const MediaStream &s : info.streams) {
        // Each arg() call fills the lowest markers still left, so the calls must follow the marker
        // order: index takes %1, the four texts %2 to %5, width %6. The + binds tighter than <<,
        // which puts both halves on one line of the result.
        lines << QStringLiteral("stream index=%1 type=%2 codec=%3 language=%4 title=%5 size=%6x%7 "
                                "rotation=%8 frameRate=%9")
                     .arg(s.index)
                     .arg(text(s.type), text(s.codec), text(s.language), text(s.title))
                     .arg(s.width)
                     .arg(s.height)
                     .arg(s.rotation)
                     .arg(number(s.frameRate))
              + QStringLiteral(" channels=%1 layout=%2 default=%3 attachedPic=%4")
                    .arg(s.channels)
                    .arg(text(s.channelLayout))
                    .arg(s.isDefault)
                    .arg(s.attachedPic);
    }
    for (const MediaChapter &c : info.chapters)
        lines << QStringLiteral("chapter %1-%2 title=%3").arg(number(c.start), number(c.end), text(c.title));
    return lines.join(QLatin1Char('\n'));
}

// Handed to the parser by the tests and put into the expectation by base(), so each parse row also
// checks that the path comes back unchanged, with or without an error.
const QString path = QStringLiteral("/media/clip.mkv");

// Apart from the path, everything keeps the defaults of MediaInfo. A row therefore sets just the
// fields its document should change.
MediaInfo base()
{
    MediaInfo info;
    info.path = path;
    return info;
}

// Expects no half-read data beside the error: the "truncated" row contains a complete duration,
// yet the duration must stay at its default. The wording is compared literally.
MediaInfo unreadable()
{
    MediaInfo info = base();
    info.error = QStringLiteral("ffprobe gave an answer that could not be read.");
    return info;
}

// The codec is empty rather than null because the rows using it carry "codec_name": "". A row
// without that member has to reset the codec to null, since describe() tells the two apart.
MediaStream stream(int index, const QString &type)
{
    MediaStream s;
    s.index = index;
    s.type = type;
    s.codec = QStringLiteral("");
    return s;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table first,
// then the slot of the same name runs once per row.
class TestProbeJson : public QObject
{
    Q_OBJECT

private slots:
    // Each << copies the value into the row, so info can be reused or changed for a later row
    // without touching the earlier ones.
    void parse_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<MediaInfo>("expected");

        QTest::newRow("empty output") << QByteArray() << unreadable();
        // An object without members counts as no answer. A single unknown member is enough to make
        // it readable, as "unknown members only" shows below.
        QTest::newRow("empty object") << QByteArray("{}") << unreadable();
        QTest::newRow("white space object") << QByteArray(" { }\n") << unreadable();
        QTest::newRow("not json") << QByteArray("ffprobe: oops") << unreadable();
        // Both closing braces are missing here. The next two rows are a root that is an array, and
        // a good object followed by more text.
        QTest::newRow("truncated") << QByteArray(R"({"format": {"duration": "3.0")") << unreadable();
        QTest::newRow("array root") << QByteArray(R"([{"format": {}}])") << unreadable();
        QTest::newRow("trailing garbage") << QByteArray(R"({"format": {}} x)") << unreadable();

        {
            MediaInfo info = base();
            QTest::newRow("only an empty format") << QByteArray(R"({"format": {}})") << info;
            QTest::newRow("unknown members only") << QByteArray(R"({"programs": []})") << info;
            // A known member of the wrong kind is treated as absent, not as an error.
            QTest::newRow("lists of the wrong kind")
                << QByteArray(R"({"format": [], "streams": {"a": 1}, "chapters": "x"})") << info;
        }
        {
            MediaInfo info = base();
            info.format = QStringLiteral("Matroska / WebM");
            info.title = QStringLiteral("Big Title");
            info.artist = QStringLiteral("Somebody");
            info.duration = 12.5;
            // Larger than 32 bits can hold, so the size has to be read as a 64-bit number. The
            // document gives it as a string, like the duration and the bit rate.
            info.size = 5000000000LL;
            info.bitRate = 800000;
            QTest::newRow("format members") << QByteArray(R"({"format": {
                "format_long_name": "Matroska / WebM", "duration": "12.500000",
                "size": "5000000000", "bit_rate": "800000",
                "tags": {"title": "  Big Title\t", "ARTIST": "Somebody"}}})")
                                            << info;
        }
        {
            // Numbers where strings belong, and strings that are no numbers,
            // leave the defaults; so do values that would overflow.
            MediaInfo info = base();
            // A title that is present but no string, here 5 and in the next row null, comes out
            // empty rather than null.
            info.title = QStringLiteral("");
            QTest::newRow("odd format members") << QByteArray(R"({"format": {
                "format_long_name": 7, "duration": 12.5, "size": "12.7", "bit_rate": "N/A",
                "tags": {"title": 5}}})")
                                                << info;
            QTest::newRow("out-of-range format members") << QByteArray(R"({"format": {
                "duration": "nan", "size": "99999999999999999999", "bit_rate": "0x10",
                "tags": {"Title": null}}})")
                                                         << info;
            // This document has no tags at all, so the title goes back to null.
            info.title = QString();
            QTest::newRow("infinite duration") << QByteArray(R"({"format": {"duration": "1e999"}})") << info;
        }
        {
            // Position in the list need not match "index".
            MediaInfo info = base();
            // Two of the eight entries remain. A type that is missing, empty or no string drops
            // the stream, as does an entry that is no object.
            info.streams << stream(0, QStringLiteral("video")) << stream(4, QStringLiteral("audio"));
            QTest::newRow("streams without a type are dropped") << QByteArray(R"({"streams": [
                {"index": 0, "codec_type": "video", "codec_name": ""},
                {"index": 1, "codec_name": "bin_data"},
                {"index": 2, "codec_type": ""},
                {"index": 3, "codec_type": 5},
                "not an object", 17, null,
                {"index": 4, "codec_type": "audio", "codec_name": ""}]})")
                                                                << info;
        }
        {
            MediaInfo info = base();
            // -1 stands for an index that could not be used: 1.5 has a fraction, 3000000000
            // exceeds the int range and "2" is a string. Unlike a missing type, this does not drop
            // the stream.
            MediaStream s = stream(-1, QStringLiteral("data"));
            s.codec = QString();
            info.streams << s << s << s;
            QTest::newRow("index that is no whole int") << QByteArray(R"({"streams": [
                {"codec_type": "data", "index": 1.5},
                {"codec_type": "data", "index": 3000000000},
                {"codec_type": "data", "index": "2"}]})")
                                                        << info;
        }
        {
            MediaInfo info = base();
            // "und" means no language, so the field stays unset. The first two objects both give
            // a: the value is trimmed before it is compared, and the key may be in either case.
            MediaStream a = stream(1, QStringLiteral("audio"));
            MediaStream b = stream(2, QStringLiteral("audio"));
            // The comparison with "und" respects case, so the capital form is kept as a language.
            b.language = QStringLiteral("UND");
            MediaStream c = stream(3, QStringLiteral("audio"));
            c.language = QStringLiteral("ger");
            MediaStream d = stream(4, QStringLiteral("audio"));
            // White space alone is trimmed to an empty text, which is still not null.
            d.language = QStringLiteral("");
            info.streams << a << a << b << c << d;
            QTest::newRow("undetermined language") << QByteArray(R"({"streams": [
                {"index": 1, "codec_type": "audio", "codec_name": "", "tags": {"language": "und"}},
                {"index": 1, "codec_type": "audio", "codec_name": "", "tags": {"LANGUAGE": " und\n"}},
                {"index": 2, "codec_type": "audio", "codec_name": "", "tags": {"language": "UND"}},
                {"index": 3, "codec_type": "audio", "codec_name": "", "tags": {"language": " ger "}},
                {"index": 4, "codec_type": "audio", "codec_name": "", "tags": {"language": "  "}}]})")
                                                   << info;
        }
        {
            MediaInfo info = base();
            // Keys are tried in sorted order, where capitals come before small letters: "TITLE",
            // then "Title", then "title". The first match wins, whatever the order in the
            // document.
            MediaStream a = stream(0, QStringLiteral("subtitle"));
            a.title = QStringLiteral("Capital");
            MediaStream b = stream(1, QStringLiteral("subtitle"));
            b.title = QStringLiteral("All capitals");
            info.streams << a << b;
            QTest::newRow("title twice in different case") << QByteArray(R"({"streams": [
                {"index": 0, "codec_type": "subtitle", "codec_name": "",
                 "tags": {"title": "small", "Title": "Capital"}},
                {"index": 1, "codec_type": "subtitle", "codec_name": "",
                 "tags": {"title": "small", "TITLE": "All capitals", "Title": "Capital"}}]})")
                                                           << info;
        }
        {
            MediaInfo info = base();
            MediaStream a = stream(0, QStringLiteral("video"));
            a.codec = QStringLiteral("h264");
            a.width = 1920;
            a.height = 1080;
            // "0/0" is no usable average, so the rate comes from r_frame_rate, "25/1".
            a.frameRate = 25;
            MediaStream b = a;
            b.index = 1;
            // A usable average wins over the 60/1 beside it. The quotient must match in all the
            // digits describe() prints, so a rounded 29.97 would fail.
            b.frameRate = 30000.0 / 1001.0;
            MediaStream c = a;
            c.index = 2;
            c.frameRate = 0;
            MediaStream d = a;
            d.index = 3;
            // A negative average counts as unusable too, and "24" without a denominator is
            // accepted.
            d.frameRate = 24;
            info.streams << a << b << c << d;
            QTest::newRow("frame rates") << QByteArray(R"({"streams": [
                {"index": 0, "codec_type": "video", "codec_name": "h264", "width": 1920, "height": 1080,
                 "avg_frame_rate": "0/0", "r_frame_rate": "25/1"},
                {"index": 1, "codec_type": "video", "codec_name": "h264", "width": 1920, "height": 1080,
                 "avg_frame_rate": "30000/1001", "r_frame_rate": "60/1"},
                {"index": 2, "codec_type": "video", "codec_name": "h264", "width": 1920, "height": 1080,
                 "avg_frame_rate": "0/0", "r_frame_rate": "0/0"},
                {"index": 3, "codec_type": "video", "codec_name": "h264", "width": 1920, "height": 1080,
                 "avg_frame_rate": "-5/1", "r_frame_rate": "24"}]})")
                                         << info;
        }
        {
            MediaInfo info = base();
            MediaStream a = stream(0, QStringLiteral("video"));
            // The last numeric rotation wins: -90 is followed by 90, and the entry between them
            // has none.
            a.rotation = 90;
            MediaStream b = stream(1, QStringLiteral("video"));
            // The later 45.5 is a number but not a whole one, so it voids the 90 before it and the
            // default remains. Stream 1 keeps the default as well, because a "rotate" tag is not
            // consulted.
            MediaStream c = stream(2, QStringLiteral("video"));
            MediaStream d = stream(3, QStringLiteral("video"));
            // The string "180" and the bare 7 are skipped, so -90 stands. Its sign is kept; it is
            // not turned into 270.
            d.rotation = -90;
            info.streams << a << b << c << d;
            QTest::newRow("rotation from side data") << QByteArray(R"({"streams": [
                {"index": 0, "codec_type": "video", "codec_name": "",
                 "side_data_list": [{"rotation": -90}, {"side_data_type": "x"}, {"rotation": 90}]},
                {"index": 1, "codec_type": "video", "codec_name": "", "tags": {"rotate": "90"}},
                {"index": 2, "codec_type": "video", "codec_name": "",
                 "side_data_list": [{"rotation": 90}, {"rotation": 45.5}]},
                {"index": 3, "codec_type": "video", "codec_name": "",
                 "side_data_list": [{"rotation": -90}, {"rotation": "180"}, 7]}]})")
                                                     << info;
        }
        {
            MediaInfo info = base();
            MediaStream audio = stream(0, QStringLiteral("audio"));
            audio.codec = QStringLiteral("mp3");
            audio.channels = 2;
            audio.channelLayout = QStringLiteral("stereo");
            audio.isDefault = true;
            MediaStream cover = stream(1, QStringLiteral("video"));
            cover.codec = QStringLiteral("mjpeg");
            cover.width = 600;
            cover.height = 600;
            // The 90000/1 is passed through as it stands, even for a cover picture.
            cover.frameRate = 90000;
            cover.attachedPic = true;
            // Neither 0.5 nor a JSON true counts as a set flag, so both flags keep their defaults.
            MediaStream odd = stream(2, QStringLiteral("video"));
            info.streams << audio << cover << odd;
            QTest::newRow("cover art") << QByteArray(R"({"streams": [
                {"index": 0, "codec_type": "audio", "codec_name": "mp3", "channels": 2,
                 "channel_layout": "stereo", "disposition": {"default": 1, "attached_pic": 0}},
                {"index": 1, "codec_type": "video", "codec_name": "mjpeg", "width": 600, "height": 600,
                 "avg_frame_rate": "0/0", "r_frame_rate": "90000/1",
                 "disposition": {"default": 0, "attached_pic": 1}},
                {"index": 2, "codec_type": "video", "codec_name": "",
                 "disposition": {"default": 0.5, "attached_pic": true}}]})")
                                       << info;
        }
        {
            MediaInfo info = base();
            MediaChapter first;
            first.start = 0;
            first.end = 5.5;
            first.title = QStringLiteral("Intro");
            // The second chapter has a number where a string belongs and an end that is no number;
            // the third is no object. Both still give a default chapter, so positions match those
            // in the document.
            info.chapters << first << MediaChapter() << MediaChapter();
            QTest::newRow("chapters are always kept") << QByteArray(R"({"chapters": [
                {"id": 1, "start_time": "0.000000", "end_time": "5.500000", "tags": {"title": "Intro"}},
                {"start_time": 3, "end_time": "later"},
                "not an object"]})")
                                                      << info;
        }
    }

    // Comparing the texts instead of the structs makes a failure print both sides in full.
    void parse()
    {
        QFETCH(QByteArray, json);
        QFETCH(MediaInfo, expected);
        QCOMPARE(describe(parseProbeJson(json, path)), describe(expected));
    }

    // The brackets balance, so the text is well formed and its depth of 100000 is the reason to
    // refuse it. The error may have any wording, but the path must still be set.
    void deepNestingIsUnreadable()
    {
        const QByteArray deep = QByteArray("{\"a\":") + QByteArray(100000, '[') + QByteArray(100000, ']') + '}';
        const MediaInfo info = parseProbeJson(deep, path);
        QVERIFY(!info.error.isEmpty());
        QCOMPARE(info.path, path);
    }

    void tags_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no tags") << QByteArray(R"({})") << QString();
        QTest::newRow("tags not an object") << QByteArray(R"({"tags": "title"})") << QString();
        // The key has to match as a whole; "titles" merely begins with "title".
        QTest::newRow("other tag only") << QByteArray(R"({"tags": {"titles": "x"}})") << QString();
        QTest::newRow("trimmed") << QByteArray(R"({"tags": {"Title": " a b \n"}})") << QStringLiteral("a b");
        QTest::newRow("empty value is not null") << QByteArray(R"({"tags": {"title": ""}})") << QStringLiteral("");
        QTest::newRow("not a string is empty") << QByteArray(R"({"tags": {"TITLE": 3}})") << QStringLiteral("");
        // "TITLE" sorts first and holds a number, which gives an empty text. The search does not
        // go on to the usable "b" under "Title".
        QTest::newRow("first key in sorted order wins")
            << QByteArray(R"({"tags": {"title": "c", "TITLE": 1, "Title": "b"}})") << QStringLiteral("");
    }

    void tags()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        const QString tag = probeTag(QJsonDocument::fromJson(json).object(), "title");
        // Compared separately because QCOMPARE alone would accept an empty text where null is
        // expected.
        QCOMPARE(tag.isNull(), expected.isNull());
        QCOMPARE(tag, expected);
    }

    void rates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("ntsc") << "30000/1001" << 30000.0 / 1001.0;
        QTest::newRow("whole") << "25/1" << 25.0;
        QTest::newRow("zero over zero") << "0/0" << 0.0;
        QTest::newRow("plain number") << "25" << 25.0;
        QTest::newRow("decimal") << "23.976" << 23.976;
        // Parts that do not form one valid fraction give 0 instead of a partial result: "1/2/3"
        // must not become 0.5.
        QTest::newRow("three parts") << "1/2/3" << 0.0;
        QTest::newRow("negative denominator") << "25/-1" << 0.0;
        QTest::newRow("empty numerator") << "/5" << 0.0;
        QTest::newRow("empty denominator") << "5/" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("no number") << "N/A" << 0.0;
        QTest::newRow("word") << "fast" << 0.0;
        QTest::newRow("infinite numerator") << "1e999/1" << 0.0;
        // 1e-320 is tiny but above zero, so a check of the denominator lets it through. The
        // quotient, 1e320, is beyond the largest double, about 1.8e308, so the result has to be
        // checked too.
        QTest::newRow("tiny denominator") << "1/1e-320" << 0.0;
    }

    // QCOMPARE allows doubles a small relative error, but against an expected 0.0 just zero itself
    // passes.
    void rates()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        QCOMPARE(parseRate(text), expected);
    }
};

// Creates a QCoreApplication, so no display is needed. The .moc file has to be included after the
// class because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(TestProbeJson)
#include "tst_probejson.moc"
