/*
 * Runs the info command as a separate process and checks its text, JSON, errors and exit codes for
 * media files and pictures. Tests with tricky media data put a fake ffprobe in place that answers
 * with oddAnswer, whose expected text is oddText, while generatedFilm() and songWithCover() use
 * the real one on files made for them. Where JSON is checked, the expected object is built here
 * with the program's own functions, so those tests cover how the command puts the parts together
 * and prints them.
 */
#include "exifwriter.h"
#include "fakepath.h"
#include "fakeprogram.h"
#include "files.h"
#include "fixtures.h"
#include "formatclock.h"
#include "images.h"
#include "mediainfo.h"
#include "pelmoraprocess.h"
#include "picture.h"
#include "probe.h"
#include "store.h"
#include "testhome.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <sys/stat.h>
#include <limits>

namespace {

// leadingColonIsAFileOnDisk() needs this once for the expected byte count and again for the file
// itself, so the same size must give the same number of bytes each time.
QByteArray jpegBytes(int width, int height)
{
    return imageBytes(solidImage(QSize(width, height), Qt::darkCyan), "JPEG");
}

QByteArray lines(const QStringList &list)
{
    return (list.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

// An ffprobe answer with the cases the text layout has to get right.
const QByteArray oddAnswer = R"json({
  "format": {"format_long_name": "", "duration": "3723.5", "tags": {"title": "100% %1 sure"}},
  "streams": [
    {"index": 0, "codec_type": "video", "codec_name": "", "width": 0, "height": 0, "avg_frame_rate": "25/1"},
    {"index": 1, "codec_type": "video", "codec_name": "", "width": 640, "height": 360, "avg_frame_rate": "30000/1001"},
    {"index": 2, "codec_type": "audio", "codec_name": "opus", "channels": 6, "channel_layout": "5.1(side)",
     "tags": {"language": "fre"}},
    {"index": 3, "codec_type": "audio", "codec_name": "pcm_s16le", "channels": 2},
    {"index": 4, "codec_type": "audio", "codec_name": "aac", "channels": 0, "channel_layout": "stereo"},
    {"index": 5, "codec_type": "subtitle", "codec_name": "hdmv_pgs_subtitle",
     "tags": {"language": "eng", "title": "Forced %2"}},
    {"index": 6, "codec_type": "subtitle", "codec_name": "ass"},
    {"index": 7, "codec_type": "video", "codec_name": "mjpeg", "width": 600, "height": 600,
     "avg_frame_rate": "0/0", "r_frame_rate": "90000/1", "disposition": {"attached_pic": 1}},
    {"index": 8, "codec_type": "attachment", "codec_name": "ttf"},
    {"index": 9, "codec_name": "bin_data"}
  ],
  "chapters": [
    {"start_time": "0.000000", "end_time": "60", "tags": {"title": "Intro"}},
    {"start_time": "90061.25", "end_time": "90062"}
  ]
})json";

// What oddAnswer has to give, with spaces at line ends that count. Stream 0 has no size, so its
// rate is left out as well. Stream 1 has an empty codec name, which leaves the comma in front of
// the size; 30000/1001 prints as 29.970. Stream 3 has no layout and falls back to the channel
// count, while stream 4 has a count of 0, and its layout is left out too. Stream 7's average rate
// 0/0 gives way to 90000/1. Stream 9 has no codec_type and gets no line.
const QStringList oddText = {
    QStringLiteral("odd.mkv"),
    QStringLiteral("  Title     100% %1 sure"),
    QStringLiteral("  Format    "),
    QStringLiteral("  Duration  1:02:03.500"),
    QStringLiteral("  #0 video     "),
    QStringLiteral("  #1 video     , 640x360, 29.970 fps"),
    QStringLiteral("  #2 audio     opus, 5.1(side), fre"),
    QStringLiteral("  #3 audio     pcm_s16le, 2 channels"),
    QStringLiteral("  #4 audio     aac"),
    QStringLiteral("  #5 subtitle  hdmv_pgs_subtitle, eng, \"Forced %2\", (bitmap, not shown)"),
    QStringLiteral("  #6 subtitle  ass"),
    QStringLiteral("  #7 video     mjpeg, 600x600, 90000.000 fps, (cover art)"),
    QStringLiteral("  #8 attachment  ttf"),
    QStringLiteral("  Chapter   0:00:00.000  Intro"),
    QStringLiteral("  Chapter   25:01:01.250  "),
};

} // namespace

class TestInfoCommand : public QObject
{
    Q_OBJECT

    TestHome m_home;
    // Lives as long as the test object, so a file made in one test is still there in the next;
    // choose a new name where old contents or a stored position would matter.
    QTemporaryDir m_dir;

    // The contents do not matter where ffprobe is faked, but the file has to exist because the
    // command refuses a missing one itself.
    QString mediaFile(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        writeFile(path, "stands in for a video");
        return path;
    }

private slots:
    void clock_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0:00:00.000";
        QTest::newRow("negative") << -12.0 << "0:00:00.000";
        QTest::newRow("not a number") << std::nan("") << "0:00:00.000";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "0:00:00.000";
        QTest::newRow("hour, minutes, half second") << 3723.5 << "1:02:03.500";
        // Hours are not wrapped into days: 90061.25 is 25 x 3600 + 61.25.
        QTest::newRow("beyond a day") << 90061.25 << "25:01:01.250";
        // Rounding has to come before the split into minutes and seconds: 59.9995 s becomes 60000
        // ms and then one minute, where rounding the seconds alone would print 0:00:60.000.
        QTest::newRow("half a millisecond rounds up") << 59.9995 << "0:01:00.000";
        QTest::newRow("below half a millisecond") << 0.0004 << "0:00:00.000";
        // The cap is 1e12 seconds: 277777777 hours make 999999997200 s, and 46:40 adds the other
        // 2800.
        QTest::newRow("huge is capped") << 1e300 << "277777777:46:40.000";
    }

    void clock()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatClock(seconds), text);
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("no file") << QStringList{QStringLiteral("info")}
                                 << QByteArray("Usage: pelmora info <file> [--json]\n");
        QTest::newRow("only the flag") << QStringList{QStringLiteral("info"), QStringLiteral("--json")}
                                       << QByteArray("Usage: pelmora info <file> [--json]\n");
        // Messages repeat the path as typed, not the absolute one: here the relative folder is
        // kept, and in the next row the ./ too.
        QTest::newRow("missing, relative")
            << QStringList{QStringLiteral("info"), QStringLiteral("no/such clip.mkv")}
            << QByteArray("No such file: no/such clip.mkv\n");
        QTest::newRow("a folder") << QStringList{QStringLiteral("info"), QStringLiteral("./")}
                                  << QByteArray("./ is a folder, not a file.\n");
        QTest::newRow("a named pipe") << QStringList{QStringLiteral("info"), QStringLiteral("pipe.mkv")}
                                      << QByteArray("pipe.mkv is a named pipe, not a file.\n");
        // With --json as well, an error stays a plain line on standard error and nothing goes to
        // standard output.
        QTest::newRow("a missing picture")
            << QStringList{QStringLiteral("info"), QStringLiteral("--json"), QStringLiteral("gone.jpg")}
            << QByteArray("No such file: gone.jpg\n");
        // A leading colon names one of the program's own resources to Qt,
        // never a file the user has.
        QTest::newRow("a built-in resource") << QStringList{QStringLiteral("info"), QStringLiteral(":/skill.md")}
                                             << QByteArray("No such file: :/skill.md\n");
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("info"), QStringLiteral("--xml"), QStringLiteral("a.mkv")}
            << QByteArray("pelmora: Unknown option 'xml'.\n");
    }

    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, error);
        // Read, a pipe would block the command for ever.
        const QString pipe = m_dir.filePath(QStringLiteral("pipe.mkv"));
        // The rows share m_dir, so the pipe is made by the first row and found by the later ones;
        // a second mkfifo() would fail. exists() does not open the pipe and so cannot block.
        QVERIFY(QFileInfo::exists(pipe) || ::mkfifo(QFile::encodeName(pipe).constData(), 0644) == 0);
        const ProcessResult result = runPelmora(args, QProcessEnvironment::systemEnvironment(), m_dir.path());
        QCOMPARE(result.err, error);
        QCOMPARE(result.out, QByteArray());
        QCOMPARE(result.exitCode, 1);
    }

    void probeFailures_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QByteArray>("error");
        // Of several lines from ffprobe the last is passed on, as it is.
        QTest::newRow("own message, last line")
            << QByteArray("echo 'first line' >&2\necho 'clip.mkv: Invalid data found' >&2\nexit 1")
            << QByteArray("clip.mkv: Invalid data found\n");
        // A successful exit with no output must not pass for a file without streams: it is an
        // error.
        QTest::newRow("no answer") << QByteArray("exit 0")
                                   << QByteArray("ffprobe gave an answer that could not be read.\n");
        QTest::newRow("not installed") << QByteArray() << QByteArray("ffprobe was not found. Install ffmpeg.\n");
    }

    void probeFailures()
    {
        QFETCH(QByteArray, script);
        QFETCH(QByteArray, error);
        FakePath path;
        if (script.isEmpty())
            path.hide(QStringLiteral("ffprobe"));
        else
            path.addScript(QStringLiteral("ffprobe"), script);
        const ProcessResult result = runPelmora({QStringLiteral("info"), mediaFile(QStringLiteral("clip.mkv"))});
        QCOMPARE(result.err, error);
        QCOMPARE(result.out, QByteArray());
        QCOMPARE(result.exitCode, 1);
    }

    void textLayout()
    {
        FakePath path;
        FakeProgram ffprobe(path, QStringLiteral("ffprobe"));
        ffprobe.output(oddAnswer);
        const QString file = mediaFile(QStringLiteral("odd.mkv"));
        const ProcessResult result = runPelmora({QStringLiteral("info"), file});
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        // The whole output is compared, so the % signs in the titles also show that text from the
        // file is not taken for a place holder when the lines are put together.
        QCOMPARE(result.out, lines(oddText));
    }

    // A relative path is probed and looked up by its absolute path, and the
    // resume point follows the streams and chapters.
    void resumeOfRelativePath_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("text") << false;
        QTest::newRow("json") << true;
    }

    void resumeOfRelativePath()
    {
        QFETCH(bool, json);
        FakePath path;
        FakeProgram ffprobe(path, QStringLiteral("ffprobe"));
        ffprobe.output(oddAnswer);
        const QString file = mediaFile(QStringLiteral("odd.mkv"));
        // Stored in milliseconds: 4125500 is 4125.5 s in the JSON and 1 h + 8 min + 45.5 s,
        // 1:08:45.500, in the text. The command reads it in its own process, so it must find the
        // same positions file as this one.
        storePosition(positionsPath(), fileKey(file), 4125500);

        QStringList args{QStringLiteral("info"), QStringLiteral("odd.mkv")};
        if (json)
            args << QStringLiteral("--json");
        const ProcessResult result = runPelmora(args, QProcessEnvironment::systemEnvironment(), m_dir.path());
        QCOMPARE(result.exitCode, 0);
        // The ninth argument of the first ffprobe run is the file, which has to be the absolute
        // path although odd.mkv was given. Another option put before it in that call would move
        // the index. value() gives an empty result instead of an assertion when ffprobe was not
        // run.
        QCOMPARE(ffprobe.runs().value(0).args.value(8), file);
        if (json) {
            // parseProbeJson() and mediaInfoJson() make the expected object, so this row tests the
            // added resume value and the printing, not the parsing itself.
            QJsonObject expected = mediaInfoJson(parseProbeJson(oddAnswer, file));
            expected.insert(QLatin1String("resume"), 4125.5);
            QCOMPARE(result.out, QJsonDocument(expected).toJson(QJsonDocument::Indented));
        } else {
            QCOMPARE(result.out, lines(oddText + QStringList{QStringLiteral("  Resumes   1:08:45.500")}));
        }
        forgetPosition(positionsPath(), file);
    }

    // A file on disk whose name starts with a colon is still that file, for
    // the existence test, the kind test and the reading alike.
    void leadingColonIsAFileOnDisk_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("text");
        QTest::newRow("media") << QStringLiteral(":odd.mkv")
                               << QStringList{QStringLiteral(":odd.mkv")} + oddText.mid(1);
        QTest::newRow("picture") << QStringLiteral(":photo.jpg")
                                 << QStringList{QStringLiteral(":photo.jpg"), QStringLiteral("  Format    JPEG"),
                                                QStringLiteral("  Size      64x48, %1 bytes")
                                                    .arg(jpegBytes(64, 48).size())};
    }

    void leadingColonIsAFileOnDisk()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, text);
        FakePath path;
        FakeProgram ffprobe(path, QStringLiteral("ffprobe"));
        ffprobe.output(oddAnswer);
        // Qt's own path helpers would misread the name the same way.
        const QString file = m_dir.path() + QLatin1Char('/') + name;
        QVERIFY(writeFile(file, name.endsWith(QLatin1String(".jpg")) ? jpegBytes(64, 48) : QByteArray("video")));
        const ProcessResult result =
            runPelmora({QStringLiteral("info"), name}, QProcessEnvironment::systemEnvironment(), m_dir.path());
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, lines(text));
        // The picture row's facts do not come from oddAnswer, so there is no probed path to
        // compare for it.
        if (name.endsWith(QLatin1String(".mkv")))
            QCOMPARE(ffprobe.runs().value(0).args.value(8), file);
        QFile::remove(file);
    }

    void jsonWithoutResume()
    {
        FakePath path;
        FakeProgram ffprobe(path, QStringLiteral("ffprobe"));
        ffprobe.output(oddAnswer);
        // No test stores a position for this name, so the command must find none.
        const QString file = mediaFile(QStringLiteral("fresh.mkv"));
        const ProcessResult result = runPelmora({QStringLiteral("info"), QStringLiteral("--json"), file});
        QCOMPARE(result.exitCode, 0);
        QJsonObject expected = mediaInfoJson(parseProbeJson(oddAnswer, file));
        // Without a stored position the key is still there, as null, so readers of the JSON can
        // tell it from a picture's object, which has no such key.
        expected.insert(QLatin1String("resume"), QJsonValue::Null);
        QCOMPARE(result.out, QJsonDocument(expected).toJson(QJsonDocument::Indented));
    }

    // The real ffprobe on a generated film with a title, chapters, a titled
    // audio track and a text subtitle.
    void generatedFilm()
    {
        const QString meta = m_dir.filePath(QStringLiteral("meta.txt"));
        // The second chapter has no title; its line is expected to end in two spaces.
        QVERIFY(writeFile(meta, ";FFMETADATA1\ntitle=Test Film\n"
                                "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=Opening\n"
                                "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\n"));
        const QString srt = m_dir.filePath(QStringLiteral("film.srt"));
        QVERIFY(writeFile(srt, "1\n00:00:00,500 --> 00:00:01,500\nHello\n"));
        // The inputs count from 0: picture, sound, subtitles, then the metadata file, which is why
        // both -map_metadata and -map_chapters say 3. The text is split at spaces after the paths
        // are put in, so the temporary folder's path must have none.
        const QString film = fixture(
            QStringLiteral("film.mkv"),
            QString("-f lavfi -i testsrc=size=320x240:rate=25:duration=2 -f lavfi -i sine=duration=2 "
                    "-i %1 -i %2 -map 0 -map 1 -map 2 -map_metadata 3 -map_chapters 3 -c:v libx264 "
                    "-pix_fmt yuv420p -c:a aac -ac 1 -c:s srt -metadata:s:a:0 language=eng "
                    "-metadata:s:a:0 title=Commentary -metadata:s:s:0 language=ger")
                .arg(srt, meta)
                .split(QLatin1Char(' ')));
        QVERIFY(!film.isEmpty());

        const ProcessResult result = runPelmora({QStringLiteral("info"), film});
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        const QStringList out = QString::fromUtf8(result.out).split(QLatin1Char('\n'));
        // Nine lines, being name, title, format, duration, three streams and two chapters, plus
        // the empty entry after the last newline. Checked first, since the indexes below rely on
        // it.
        QCOMPARE(out.size(), 10);
        // The exact length depends on how the encoders end the streams, so one or two whole
        // seconds with any milliseconds will do.
        QVERIFY2(QRegularExpression(QStringLiteral("^  Duration  0:00:0[12]\\.\\d{3}$")).match(out[3]).hasMatch(),
                 qPrintable(out[3]));
        QCOMPARE(out.mid(0, 3), (QStringList{QStringLiteral("film.mkv"), QStringLiteral("  Title     Test Film"),
                                             QStringLiteral("  Format    Matroska / WebM")}));
        QCOMPARE(out.mid(4), (QStringList{QStringLiteral("  #0 video     h264, 320x240, 25.000 fps"),
                                          QStringLiteral("  #1 audio     aac, mono, eng, \"Commentary\""),
                                          QStringLiteral("  #2 subtitle  subrip, ger"),
                                          QStringLiteral("  Chapter   0:00:00.000  Opening"),
                                          QStringLiteral("  Chapter   0:00:01.000  "),
                                          QString()}));
    }

    void songWithCover()
    {
        const QString song = fixture(
            QStringLiteral("song.m4a"),
            QString("-f lavfi -i sine=duration=1 -f lavfi -i color=c=red:size=64x64:duration=0.04 "
                    "-map 0 -map 1 -c:a aac -c:v png -frames:v 1 -disposition:v attached_pic")
                .split(QLatin1Char(' ')));
        QVERIFY(!song.isEmpty());
        const ProcessResult result = runPelmora({QStringLiteral("info"), song});
        QCOMPARE(result.exitCode, 0);
        const QStringList out = QString::fromUtf8(result.out).split(QLatin1Char('\n'));
        // The rate shown for a single cover picture is left open; codec, size and cover mark are
        // fixed, on exactly one line.
        QVERIFY2(out.filter(QRegularExpression(QStringLiteral("^  #1 video     png, 64x64, .* fps, \\(cover art\\)$")))
                         .size() == 1,
                 result.out.constData());
    }

    // How each picture fact is printed; the exposure text's own rules are
    // tested with the EXIF reader.
    void pictureText_data()
    {
        QTest::addColumn<QByteArray>("tiff");
        QTest::addColumn<QStringList>("facts");
        QTest::newRow("camera")
            << cameraTiff().block()
            << QStringList{QStringLiteral("  Taken     2024-05-01 10:20:30"),
                           QStringLiteral("  Camera    ACME X1"),
                           QStringLiteral("  Lens      ACME 50mm F1.8"),
                           QStringLiteral("  Exposure  1/250 s, f/2.8, ISO 100, 50 mm")};
        // No EXIF segment is added for this row, and no fact lines may follow the size.
        QTest::newRow("no camera data") << QByteArray() << QStringList();
        TiffWriter aperture;
        // One tag, 16/1, gives f/16 alone: the facts that are not there leave no commas behind.
        aperture.rational(TiffWriter::Exif, tag::FNumber, 16, 1);
        QTest::newRow("one exposure fact") << aperture.block() << QStringList{QStringLiteral("  Exposure  f/16")};
    }

    void pictureText()
    {
        QFETCH(QByteArray, tiff);
        QFETCH(QStringList, facts);
        QByteArray jpeg = jpegBytes(64, 48);
        if (!tiff.isEmpty())
            jpeg = insertAfterStart(jpeg, exifSegment(tiff));
        const QString file = m_dir.filePath(QStringLiteral("photo.jpg"));
        QVERIFY(writeFile(file, jpeg));

        const ProcessResult result = runPelmora({QStringLiteral("info"), file});
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        // jpeg.size() is taken after the EXIF segment went in, so it is the size of the file on
        // disk.
        QCOMPARE(result.out, lines(QStringList{QStringLiteral("photo.jpg"), QStringLiteral("  Format    JPEG"),
                                               QStringLiteral("  Size      64x48, %1 bytes").arg(jpeg.size())}
                                   + facts));
    }

    void animatedPicture()
    {
        const QString gif = fixture(QStringLiteral("moving.gif"),
                                    {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                     QStringLiteral("testsrc=size=32x24:rate=5:duration=0.6")});
        QVERIFY(!gif.isEmpty());
        const PictureInfo info = probePicture(gif);
        // The expected format and frame count are taken from info, so this first makes sure that
        // it saw an animation at all: 5 frames a second for 0.6 s.
        QVERIFY(info.animated);
        const ProcessResult result = runPelmora({QStringLiteral("info"), gif});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, lines({QStringLiteral("moving.gif"), QStringLiteral("  Format    ") + info.format,
                                    QStringLiteral("  Size      32x24, %1 bytes").arg(QFileInfo(gif).size()),
                                    QStringLiteral("  Frames    %1").arg(info.frames)}));
    }

    // Pictures print their own object, never a resume point.
    void pictureJsonHasNoResume()
    {
        const QString file = m_dir.filePath(QStringLiteral("resumed.jpg"));
        QVERIFY(writeFile(file, insertAfterStart(jpegBytes(40, 30), exifSegment(cameraTiff().block()))));
        // A position of 5 s is stored on purpose: without it, a missing resume value would prove
        // nothing.
        storePosition(positionsPath(), fileKey(file), 5000);
        const ProcessResult result =
            runPelmora({QStringLiteral("info"), QStringLiteral("resumed.jpg"), QStringLiteral("--json")},
                       QProcessEnvironment::systemEnvironment(), m_dir.path());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out,
                 QJsonDocument(pictureJson(probePicture(file))).toJson(QJsonDocument::Indented));
        // The file name resumed.jpg contains this word too, so the check would also fail if the
        // object came to hold the name or path.
        QVERIFY(!result.out.contains("resume"));
    }

    void unreadablePicture()
    {
        const QString file = m_dir.filePath(QStringLiteral("broken.png"));
        QVERIFY(writeFile(file, "no picture at all"));
        const QString error = probePicture(file).error;
        // The wording is fetched from probePicture() and not written out, so it may change freely.
        // Were it empty, a bare newline would pass below.
        QVERIFY(!error.isEmpty());
        const ProcessResult result = runPelmora({QStringLiteral("info"), file});
        QCOMPARE(result.err, error.toLocal8Bit() + '\n');
        QCOMPARE(result.out, QByteArray());
        QCOMPARE(result.exitCode, 1);
    }
};

QTEST_GUILESS_MAIN(TestInfoCommand)
#include "tst_infocommand.moc"
