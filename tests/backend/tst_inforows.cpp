/*
 * Compares the label and value rows for pictures and videos, and the small text helpers behind
 * them, with expectations written out by hand. Most tests come in pairs: Qt Test runs a slot once
 * for each row of the table that the slot with the same name and the suffix _data fills. Pictures
 * and media are either filled in by hand or written to disk and probed, then turned into rows and
 * reduced to plain pairs for comparison. The default locale is shared by the whole process, so a
 * test whose text depends on it sets it before asking for rows.
 */
#include "inforows.h"

#include "exifwriter.h"
#include "files.h"
#include "fixtures.h"
#include "images.h"
#include "picture.h"
#include "probe.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace inforows;

namespace {

using Rows = QList<QPair<QString, QString>>;

// Keeps the order of the rows, so the comparisons check it too. A missing key becomes an empty
// string, and keys other than these two go unnoticed.
Rows rowPairs(const QVariantList &rows)
{
    Rows pairs;
    for (const QVariant &row : rows) {
        const QVariantMap map = row.toMap();
        pairs.append({map.value(QStringLiteral("label")).toString(),
                      map.value(QStringLiteral("value")).toString()});
    }
    return pairs;
}

// Sets only what the caller names; the other fields keep their defaults, so each test adds just
// the ones it is about.
MediaStream stream(const QString &type, const QString &codec)
{
    MediaStream s;
    s.type = type;
    s.codec = codec;
    return s;
}

} // namespace

class InfoRowsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, even when a failed check has
    // returned early. A locale set for one row therefore can't leak into the next.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void clockTextReadsLikeAClock_data();
    void clockTextReadsLikeAClock();
    void channelLabelNamesTheLayout_data();
    void channelLabelNamesTheLayout();
    void joinLabelPartsDropsBlanks_data();
    void joinLabelPartsDropsBlanks();
    void codecNameIsFamiliarOrUpperCase_data();
    void codecNameIsFamiliarOrUpperCase();

    void photoRowsFollowTheLocale_data();
    void photoRowsFollowTheLocale();
    void cameraFactsReadAsOnTheCamera_data();
    void cameraFactsReadAsOnTheCamera();
    void dimensionsAddMegapixelsOnlyForRealPhotos_data();
    void dimensionsAddMegapixelsOnlyForRealPhotos();
    void unreadablePictureShowsOnlyItsName();

    void videoRowsListEveryStream();
    void frameRatesShowDecimalsOnlyWhenNeeded_data();
    void frameRatesShowDecimalsOnlyWhenNeeded();
    void failedProbeShowsTheProblemAlone();
};

void InfoRowsTest::clockTextReadsLikeAClock_data()
{
    // Parts of a second are cut off, not rounded: 59999 ms stays at 00:59. Hours appear from
    // 3600000 ms on and are not padded, while minutes and seconds keep two digits: 3725000 ms is
    // 3600 + 120 + 5 seconds, so 1:02:05. A negative time reads as zero.
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("negative") << qint64(-5) << "00:00";
    QTest::newRow("just below a second") << qint64(999) << "00:00";
    QTest::newRow("just below a minute") << qint64(59999) << "00:59";
    QTest::newRow("a minute and a second") << qint64(61000) << "01:01";
    QTest::newRow("just below an hour") << qint64(3599999) << "59:59";
    QTest::newRow("exactly an hour") << qint64(3600000) << "1:00:00";
    QTest::newRow("hours unpadded") << qint64(3725000) << "1:02:05";
    QTest::newRow("ten hours") << qint64(36000000) << "10:00:00";
}

void InfoRowsTest::clockTextReadsLikeAClock()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(clockText(ms), text);
}

void InfoRowsTest::channelLabelNamesTheLayout_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QString>("label");
    // The variant in brackets is dropped, and the layout wins over the count, which would have
    // given 6.
    QTest::newRow("layout with a variant") << "5.1(side)" << 6 << "5.1";
    QTest::newRow("no layout, six channels") << "" << 6 << "6";
    // A count of 0 shows that the name alone is enough; the rows with an empty layout show the
    // same for the count.
    QTest::newRow("mono by name") << "mono" << 0 << "mono";
    QTest::newRow("mono by count") << "" << 1 << "mono";
    QTest::newRow("stereo by name") << "stereo" << 0 << "stereo";
    QTest::newRow("stereo by count") << "" << 2 << "stereo";
    // The name "quad" is neither mono nor stereo and holds no number, so the label comes from the
    // channel count.
    QTest::newRow("named layout falls back to the count") << "quad" << 4 << "4";
    // U+0667 is the Arabic-Indic digit seven. The layout must be recognised as a number in these
    // digits too; otherwise the label would fall back to the count, 8.
    QTest::newRow("layout in other digits") << QString::fromUtf8("\u0667.1") << 8
                                            << QString::fromUtf8("\u0667.1");
    // An empty label lets joinLabelParts leave the part out altogether.
    QTest::newRow("nothing known") << "" << 0 << "";
}

void InfoRowsTest::channelLabelNamesTheLayout()
{
    QFETCH(QString, layout);
    QFETCH(int, channels);
    QFETCH(QString, label);
    MediaStream audio = stream(QStringLiteral("audio"), QStringLiteral("aac"));
    audio.channelLayout = layout;
    audio.channels = channels;
    QCOMPARE(channelLabel(audio), label);
}

void InfoRowsTest::joinLabelPartsDropsBlanks_data()
{
    // Parts are trimmed first and dropped if nothing remains, so the separator, a middle dot
    // between spaces, never leads, trails or doubles.
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QString>("joined");
    QTest::newRow("padded, empty and plain") << QStringList{" English ", "", "stereo"}
                                             << QString::fromUtf8("English \u00b7 stereo");
    QTest::newRow("one part") << QStringList{"AAC"} << "AAC";
    QTest::newRow("only blanks") << QStringList{" ", "", "\t"} << "";
    QTest::newRow("none") << QStringList{} << "";
}

void InfoRowsTest::joinLabelPartsDropsBlanks()
{
    QFETCH(QStringList, parts);
    QFETCH(QString, joined);
    QCOMPARE(joinLabelParts(parts), joined);
}

void InfoRowsTest::codecNameIsFamiliarOrUpperCase_data()
{
    // Codecs missing from the table fall back to their own name in capitals. "Hevc" takes that
    // path as well, because the lookup does not fold case, and an empty codec stays empty.
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("name");
    QTest::newRow("in the table") << "h264" << "H.264";
    QTest::newRow("two codecs, one name") << "pcm_s24le" << "PCM";
    QTest::newRow("not in the table") << "dnxhd" << "DNXHD";
    QTest::newRow("the table is case-sensitive") << "Hevc" << "HEVC";
    QTest::newRow("no codec") << "" << "";
}

void InfoRowsTest::codecNameIsFamiliarOrUpperCase()
{
    QFETCH(QString, codec);
    QFETCH(QString, name);
    QCOMPARE(codecName(stream(QStringLiteral("video"), codec)), name);
}

void InfoRowsTest::photoRowsFollowTheLocale_data()
{
    // The two locales differ in decimal mark and date order, so text formatted with a fixed locale
    // would fail in at least one row.
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
}

void InfoRowsTest::photoRowsFollowTheLocale()
{
    QFETCH(QLocale, locale);
    // Must come before pictureRows, which takes no locale argument and formats with the default
    // one.
    QLocale::setDefault(locale);
    QTemporaryDir dir;
    // The picture goes through a real file because probePicture takes a path. The EXIF segment is
    // added to the encoded bytes, so the camera rows below depend on the probe reading it back.
    const QString path = writeIn(dir, QStringLiteral("photo.jpg"),
                                 insertAfterStart(imageBytes(solidImage(QSize(4000, 3000), Qt::gray), "JPEG"),
                                                  exifSegment(cameraTiff().block())));
    const PictureInfo picture = probePicture(path);
    QVERIFY2(picture.error.isEmpty(), qPrintable(picture.error));

    // Has to match the date that the block from cameraTiff carries.
    const QDateTime taken(QDate(2024, 5, 1), QTime(10, 20, 30));
    // Numbers and dates are built with the row's locale, while labels and units stay the same in
    // both. 4000 × 3000 is 12 million pixels, hence 12.0 MP. The size is read from the file, since
    // the length of the encoded JPEG is not fixed here.
    const Rows expected = {
        {"File", "photo.jpg"},
        {"Format", "JPEG"},
        {"Dimensions", QString::fromUtf8("4000 \u00d7 3000 \u00b7 ") + locale.toString(12.0, 'f', 1) + " MP"},
        {"Size", locale.formattedDataSize(QFileInfo(path).size(), 2, QLocale::DataSizeIecFormat)},
        {"Taken", locale.toString(taken.date(), QLocale::LongFormat) + QString::fromUtf8(" \u00b7 ")
                      + locale.toString(taken.time(), QLocale::ShortFormat)},
        {"Camera", "ACME X1"},
        {"Lens", "ACME 50mm F1.8"},
        {"Exposure", QString::fromUtf8("1/250 s \u00b7 f/") + locale.toString(2.8, 'f', 1)
                         + QString::fromUtf8(" \u00b7 ISO 100 \u00b7 75 mm")},
    };
    QCOMPARE(rowPairs(pictureRows(QStringLiteral("photo.jpg"), picture)), expected);
}

void InfoRowsTest::cameraFactsReadAsOnTheCamera_data()
{
    // A zero stands for a fact the picture does not give, and it must leave no part and no
    // separator in the text.
    QTest::addColumn<double>("exposure");
    QTest::addColumn<double>("aperture");
    QTest::addColumn<double>("focalLength");
    QTest::addColumn<int>("focalLength35");
    QTest::addColumn<QString>("text");
    const QString dot = QString::fromUtf8(" \u00b7 ");
    QTest::newRow("seconds from one") << 2.5 << 0.0 << 0.0 << 0 << "2.5 s";
    // Up to half a second the time reads as a fraction with a rounded denominator: 1 / 0.333 is
    // 3.003, so 1/3 s, and 1 / 0.004 gives 1/250 s.
    QTest::newRow("a third of a second") << 0.333 << 0.0 << 0.0 << 0 << "1/3 s";
    QTest::newRow("exactly half a second") << 0.5 << 0.0 << 0.0 << 0 << "1/2 s";
    // 1/1 would claim a whole second for 0.8 s.
    QTest::newRow("between half and one second") << 0.8 << 0.0 << 0.0 << 0 << "0.8 s";
    QTest::newRow("three significant digits") << 13.26 << 0.0 << 0.0 << 0 << "13.3 s";
    QTest::newRow("aperture of ten and more") << 0.0 << 11.0 << 0.0 << 0 << "f/11";
    QTest::newRow("aperture below ten") << 0.0 << 2.8 << 0.0 << 0 << "f/2.8";
    // The lens's own 4.2 mm is ignored once a 35 mm equivalent is given. Without one, the real
    // focal length is rounded to whole millimetres, so 26.4 becomes 26.
    QTest::newRow("35 mm equivalent wins") << 0.0 << 0.0 << 4.2 << 26 << "26 mm";
    QTest::newRow("focal length rounded") << 0.0 << 0.0 << 26.4 << 0 << "26 mm";
    QTest::newRow("all of them") << 0.004 << 2.8 << 4.2 << 26
                                 << "1/250 s" + dot + "f/2.8" + dot + "26 mm";
}

void InfoRowsTest::cameraFactsReadAsOnTheCamera()
{
    QFETCH(double, exposure);
    QFETCH(double, aperture);
    QFETCH(double, focalLength);
    QFETCH(int, focalLength35);
    QFETCH(QString, text);
    // The expected texts are written with a decimal point, so the locale is fixed.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    PictureInfo picture;
    picture.format = QStringLiteral("JPEG");
    picture.size = QSize(10, 10);
    picture.exif.exposure = exposure;
    picture.exif.aperture = aperture;
    picture.exif.focalLength = focalLength;
    picture.exif.focalLength35 = focalLength35;
    const Rows rows = rowPairs(pictureRows(QStringLiteral("a.jpg"), picture));
    // The exposure row comes last, so the rows before it need not be spelled out. For an empty
    // list, value() returns an empty pair at index -1, and the comparison fails instead of the
    // access going out of range.
    QCOMPARE(rows.value(rows.size() - 1), qMakePair(QStringLiteral("Exposure"), text));
}

void InfoRowsTest::dimensionsAddMegapixelsOnlyForRealPhotos_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("vector");
    QTest::addColumn<QString>("text");
    // The limit is on the pixel count, not on the rounded text: 316 × 316 is 99856 pixels, which
    // would round to 0.1 MP but gets no figure, while 400 × 250 is exactly 100000 and does.
    QTest::newRow("icon") << QSize(200, 200) << false << QString::fromUtf8("200 \u00d7 200");
    QTest::newRow("just below 0.1 MP") << QSize(316, 316) << false << QString::fromUtf8("316 \u00d7 316");
    QTest::newRow("0.1 MP") << QSize(400, 250) << false
                            << QString::fromUtf8("400 \u00d7 250 \u00b7 0.1 MP");
    // With 12 million pixels only the vector flag can hold the megapixels back.
    QTest::newRow("vector picture") << QSize(4000, 3000) << true
                                    << QString::fromUtf8("4000 \u00d7 3000");
}

void InfoRowsTest::dimensionsAddMegapixelsOnlyForRealPhotos()
{
    QFETCH(QSize, size);
    QFETCH(bool, vector);
    QFETCH(QString, text);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    PictureInfo picture;
    // Just text for the Format row: the rows with vector set to false use it too, and 400 × 250
    // still gets its megapixels.
    picture.format = QStringLiteral("SVG");
    picture.size = size;
    picture.vector = vector;
    // Comparing the whole list also shows that facts left unset, such as the file size, add no
    // row.
    QCOMPARE(rowPairs(pictureRows(QStringLiteral("a"), picture)),
             Rows({{"File", "a"}, {"Format", "SVG"}, {"Dimensions", text}}));
}

void InfoRowsTest::unreadablePictureShowsOnlyItsName()
{
    PictureInfo picture;
    picture.error = QStringLiteral("Unsupported image format");
    // A known size shows that the error suppresses the other rows even when there is something to
    // put in them. The error text itself gets no row either.
    picture.bytes = 1234;
    QCOMPARE(rowPairs(pictureRows(QStringLiteral("broken.png"), picture)),
             Rows({{"File", "broken.png"}}));
}

void InfoRowsTest::videoRowsListEveryStream()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTemporaryDir dir;
    const QString srt = writeIn(dir, QStringLiteral("in.srt"),
                                "1\n00:00:00,000 --> 00:00:01,000\nHello\n");
    // Two bare end-of-display segments are enough for ffmpeg to carry a PGS
    // stream, which no lavfi source can make.
    const QString sup = writeIn(dir, QStringLiteral("in.sup"),
                                QByteArray("PG\x00\x00\x03\xe8\x00\x00\x00\x00\x80\x00\x00"
                                           "PG\x00\x01\x5f\x90\x00\x00\x00\x00\x80\x00\x00",
                                           26));
    // Supplies the title and the two chapters that the rows below expect.
    const QString chapters = writeIn(dir, QStringLiteral("chapters.txt"),
                                     ";FFMETADATA1\ntitle=Holiday\n"
                                     "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=One\n"
                                     "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Two\n");
    // Inputs are numbered in order: 0 is the picture, 1 the tone, 2 the SubRip text, 3 the PGS
    // stream and 4 the metadata file. The maps take one stream each from 0 to 3, and title and
    // chapters come from 4. Only the audio and the first subtitles get a language, so the PGS row
    // must start with its codec.
    const QString video = fixture(
        QStringLiteral("streams.mkv"),
        {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
         "sine=duration=2", "-i", srt, "-i", sup, "-i", chapters, "-map", "0", "-map", "1", "-map",
         "2", "-map", "3", "-map_metadata", "4", "-map_chapters", "4", "-c:v", "libx264", "-c:a",
         "aac", "-ac", "2", "-c:s:0", "subrip", "-c:s:1", "copy", "-metadata:s:a:0", "language=eng",
         "-metadata:s:s:0", "language=eng"});
    QVERIFY(!video.isEmpty());
    const MediaInfo media = probeMedia(video, 15000, nullptr);
    QVERIFY2(media.error.isEmpty(), qPrintable(media.error));
    // Only the path is set and no such file is written: the row needs nothing but the file name.
    subtitles::SubtitleFile sidecar;
    sidecar.path = dir.filePath(QStringLiteral("streams.en.srt"));

    const QLocale locale;
    const QString dot = QString::fromUtf8(" \u00b7 ");
    // Container, size and bit rate depend on the encoder and the probe, so they are taken from the
    // probed values; for these the test checks wording and place. Audio and embedded subtitles are
    // numbered, even a single audio stream, while the lone video stream is not.
    const Rows expected = {
        {"File", "streams.mkv"},
        {"Title", "Holiday"},
        {"Container", media.format},
        {"Duration", "00:02"},
        {"Size", locale.formattedDataSize(media.size, 2, QLocale::DataSizeIecFormat)},
        {"Bit rate", locale.toString(media.bitRate / 1000) + " kb/s"},
        {"Video", "H.264" + dot + QString::fromUtf8("320 \u00d7 240") + dot + "25 fps"},
        {"Audio 1", "English" + dot + "AAC" + dot + "stereo"},
        {"Subtitles 1", "English" + dot + "SubRip"},
        {"Subtitles 2", "PGS" + dot + "not supported"},
        {"Subtitle file", "streams.en.srt"},
        {"Chapters", "2"},
    };
    // The expected rows repeat these two fields from the probe, so make sure they hold something
    // and blanks are not compared with blanks.
    QVERIFY(!media.format.isEmpty());
    QVERIFY(media.bitRate > 0);
    QCOMPARE(rowPairs(mediaRows(QStringLiteral("streams.mkv"), media, {sidecar})), expected);
}

void InfoRowsTest::frameRatesShowDecimalsOnlyWhenNeeded_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 25.0 << "25 fps";
    // 24000 / 1001 is 23.97602..., shown with three decimals, while 25.0 drops them all.
    QTest::newRow("film on television") << 24000.0 / 1001 << "23.976 fps";
    QTest::newRow("unknown") << 0.0 << "";
}

void InfoRowsTest::frameRatesShowDecimalsOnlyWhenNeeded()
{
    QFETCH(double, rate);
    QFETCH(QString, text);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    MediaInfo media;
    MediaStream video = stream(QStringLiteral("video"), QStringLiteral("vp9"));
    video.frameRate = rate;
    // An attached cover is also a stream of type video. It must neither add a second Video row nor
    // cause the first to be numbered.
    MediaStream cover = stream(QStringLiteral("video"), QStringLiteral("mjpeg"));
    cover.attachedPic = true;
    media.streams = {video, cover};
    // With an unknown rate the separator has to go as well, leaving the codec name alone.
    QCOMPARE(rowPairs(mediaRows(QStringLiteral("a.webm"), media, {})),
             Rows({{"File", "a.webm"},
                   {"Video", text.isEmpty() ? "VP9" : "VP9" + QString::fromUtf8(" \u00b7 ") + text}}));
}

void InfoRowsTest::failedProbeShowsTheProblemAlone()
{
    // Format, duration and a stream are filled in to show that an error hides them all. Unlike an
    // unreadable picture, a failed medium does show its error text, as the Problem row.
    MediaInfo media;
    media.error = QStringLiteral("moov atom not found");
    media.format = QStringLiteral("QuickTime / MOV");
    media.duration = 10;
    media.streams = {stream(QStringLiteral("video"), QStringLiteral("h264"))};
    QCOMPARE(rowPairs(mediaRows(QStringLiteral("a.mov"), media, {})),
             Rows({{"File", "a.mov"}, {"Problem", "moov atom not found"}}));
}

QTEST_GUILESS_MAIN(InfoRowsTest)
#include "tst_inforows.moc"
