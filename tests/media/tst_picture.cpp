/*
 * Tests how pictures are probed, loaded and described as JSON, and which frame sizes the memory
 * limits let through. Helpers make the samples on demand, from ffmpeg's synthetic sources, with
 * Qt's image writers or byte by byte. A helper that fails gives an empty path, which the slots
 * check before they go on. The slots then compare the PictureInfo of probePicture, the image of
 * loadPicture or the object of pictureJson with known values.
 */
#include "exifwriter.h"
#include "files.h"
#include "fixtures.h"
#include "imagelimit.h"
#include "images.h"
#include "picture.h"
#include "pipewriter.h"
#include "unprivileged.h"

#include <QFile>
#include <QImageReader>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The extra arguments come after the input, so ffmpeg takes them as output options: "-frames:v 1"
// cuts a testsrc that would otherwise run without end down to one frame.
QString lavfi(const QString &name, const QString &source, const QStringList &extra = {})
{
    return fixture(name, QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source}
                             + extra);
}

const char *svgText = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"80\">"
                      "<rect x=\"10\" y=\"10\" width=\"50\" height=\"30\" fill=\"red\"/></svg>\n";

// One icon file holding the images of two single-image icons: the header,
// both directory entries with their data offsets moved, then both images.
QByteArray twoImageIcon(const QByteArray &first, const QByteArray &second)
{
    // 22 bytes are the 6-byte header and one 16-byte directory entry. With less than that, the
    // reads at offset 18 would run past the end. The empty result is caught by the check at the
    // start of writtenFormats().
    if (first.size() < 22 || second.size() < 22)
        return QByteArray();
    // Icon files store numbers with the lowest byte first. The step through quint8 matters where
    // char is signed: a byte of 0x80 would otherwise widen to 0xFFFFFF80 and spoil the upper
    // bytes.
    const auto le32 = [](const QByteArray &bytes, int at) {
        return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8
            | quint32(quint8(bytes[at + 2])) << 16 | quint32(quint8(bytes[at + 3])) << 24;
    };
    const auto put32 = [](QByteArray &bytes, int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char(value >> (8 * i));
    };
    // Offset 18 is 6 + 12, the field of the first entry that says where its image starts.
    // Everything from there to the end is taken, which works only because each input holds a
    // single image.
    const QByteArray firstData = first.mid(int(le32(first, 18)));
    const QByteArray secondData = second.mid(int(le32(second, 18)));
    QByteArray icon = first.left(6);
    // The low byte of the image count in the copied header; the high byte stays 0.
    icon[4] = 2;
    QByteArray firstEntry = first.mid(6, 16), secondEntry = second.mid(6, 16);
    // The data now starts behind the header and two entries, at 6 + 2 * 16 = 38, and the second
    // image follows the first directly: after 1000 bytes of first image it would start at 1038.
    // Both offsets rely on the order in which the parts are joined below.
    put32(firstEntry, 12, 6 + 2 * 16);
    put32(secondEntry, 12, quint32(6 + 2 * 16 + firstData.size()));
    return icon + firstEntry + secondEntry + firstData + secondData;
}

} // namespace

// One object serves the whole run, so files written to m_dir stay from slot to slot until the
// object is destroyed. A new slot that needs other contents should use a file name of its own.
class TestPicture : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString write(const QString &name, const QByteArray &bytes) { return writeIn(m_dir, name, bytes); }

    // A 400 x 300 JPEG as an encoder writes it, with an EXIF segment put in
    // front of everything else the way cameras do.
    QString jpegWithExif(const QString &name, const QByteArray &segment)
    {
        const QString plain = lavfi(QStringLiteral("plain.jpg"), QStringLiteral("testsrc=size=400x300"),
                                    {QStringLiteral("-frames:v"), QStringLiteral("1")});
        if (plain.isEmpty())
            return QString();
        // An empty segment is allowed: transparency() uses it to get a JPEG with no EXIF added.
        return write(name, insertAfterStart(readFile(plain), segment));
    }

    // The frame count is part of the file name, so the still and the animated sample do not share
    // a file.
    QString gif(int frames)
    {
        return lavfi(QStringLiteral("frames%1.gif").arg(frames),
                     QStringLiteral("testsrc=size=64x48:rate=12"),
                     {QStringLiteral("-frames:v"), QString::number(frames)});
    }

    // The rgba pixel format gives the PNG an alpha channel to hold the half-transparent red.
    // opaquePng() has the same 32 x 24 size without that channel, so transparency() can expect the
    // two to differ in that one flag.
    QString alphaPng()
    {
        return lavfi(QStringLiteral("alpha.png"), QStringLiteral("color=c=red@0.5:size=32x24"),
                     {QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-pix_fmt"),
                      QStringLiteral("rgba")});
    }

    QString opaquePng()
    {
        return lavfi(QStringLiteral("opaque.png"), QStringLiteral("testsrc=size=32x24"),
                     {QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-pix_fmt"),
                      QStringLiteral("rgb24")});
    }

    QString svgz()
    {
        QProcess gzip;
        gzip.start(QStringLiteral("gzip"), {QStringLiteral("-c")});
        gzip.write(svgText);
        // gzip reads until its input ends. Without this it would keep waiting for more text, and
        // the wait below would use up its 10 seconds.
        gzip.closeWriteChannel();
        // A gzip that is not installed also ends here, because waitForFinished() returns false
        // when no process is running.
        if (!gzip.waitForFinished(10000) || gzip.exitCode() != 0)
            return QString();
        return write(QStringLiteral("drawing.svgz"), gzip.readAllStandardOutput());
    }

    // 400 x 300, with a red square in the top-left corner on blue.
    QString markedPng()
    {
        // The format has no alpha and PNG keeps pixels without loss, so load() can compare exact
        // colours, even at the outermost pixel of the corner.
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::blue);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                image.setPixel(x, y, qRgb(255, 0, 0));
        const QString path = m_dir.filePath(QStringLiteral("marked.png"));
        return image.save(path) ? path : QString();
    }

private slots:
    // The sizes are those of the picture as shown. EXIF orientations 5 to 8 swap the sides, so the
    // stored 400 x 300 becomes 300 x 400, while 1 to 4 keep it.
    void orientation_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::newRow("upright") << 1 << QSize(400, 300);
        QTest::newRow("upside down") << 3 << QSize(400, 300);
        QTest::newRow("mirrored and turned") << 5 << QSize(300, 400);
        QTest::newRow("turned right") << 6 << QSize(300, 400);
        QTest::newRow("turned left") << 8 << QSize(300, 400);
    }

    void orientation()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        const QString path = jpegWithExif(QStringLiteral("turned%1.jpg").arg(orientation),
                                          orientationSegment(quint16(orientation)));
        QVERIFY(!path.isEmpty());
        const PictureInfo info = probePicture(path);
        QVERIFY(info.error.isEmpty());
        QCOMPARE(info.format, QStringLiteral("JPEG"));
        QCOMPARE(info.size, size);
        // The size of the file on disk, with the inserted segment, not that of the decoded pixels.
        QCOMPARE(info.bytes, QFileInfo(path).size());
        QCOMPARE(info.frames, 1);
        QVERIFY(!info.animated);
        QVERIFY(!info.transparent);
        QVERIFY(!info.vector);
        // The orientation is already expressed in the size and does not count as camera data, so
        // this stays empty although the file has an EXIF segment.
        QVERIFY(info.exif.isEmpty());
    }

    // The number of frames makes a GIF animated, not its format: the same source cut to one frame
    // has to come out as a still.
    void frames_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("animated");
        QTest::newRow("animated") << 12 << true;
        QTest::newRow("still") << 1 << false;
    }

    void frames()
    {
        QFETCH(int, count);
        QFETCH(bool, animated);
        const QString path = gif(count);
        QVERIFY(!path.isEmpty());
        const PictureInfo info = probePicture(path);
        QCOMPARE(info.format, QStringLiteral("GIF"));
        QCOMPARE(info.size, QSize(64, 48));
        QCOMPARE(info.frames, count);
        QCOMPARE(info.animated, animated);
    }

    // Formats Qt writes itself: the name shown, the number of images and
    // the size. An icon with two sizes is not an animation; the ICNS reader
    // cannot tell a size without decoding, so it stays unknown.
    void writtenFormats_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QSize>("size");
        const QImage image = solidImage({48, 32}, Qt::darkGreen);
        QTest::newRow("BMP") << "a.bmp" << imageBytes(image, "BMP") << "BMP" << 1 << QSize(48, 32);
        QTest::newRow("PPM") << "a.ppm" << imageBytes(image, "PPM") << "PPM" << 1 << QSize(48, 32);
        QTest::newRow("XPM") << "a.xpm" << imageBytes(image, "XPM") << "XPM" << 1 << QSize(48, 32);
        // WEBP is the name Qt's writer is asked for, WebP the spelling the probe has to show.
        QTest::newRow("WebP") << "a.webp" << imageBytes(image, "WEBP") << "WebP" << 1 << QSize(48, 32);
        QTest::newRow("TIFF") << "a.tiff" << imageBytes(image, "TIFF") << "TIFF" << 1 << QSize(48, 32);
        const QImage square = solidImage({32, 32}, Qt::darkGreen);
        // The two images differ in size, 32 x 32 and 16 x 16; the size expected is that of the
        // first one in the file.
        QTest::newRow("ICO, two images")
            << "a.ico" << twoImageIcon(imageBytes(square, "ICO"), imageBytes(square.scaled(16, 16), "ICO")) << "ICO"
            << 2 << QSize(32, 32);
        QTest::newRow("ICNS") << "a.icns" << imageBytes(square, "ICNS") << "ICNS" << 1 << QSize(-1, -1);
    }

    void writtenFormats()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, format);
        QFETCH(int, frames);
        QFETCH(QSize, size);
        // The bytes were encoded while the table was built. Checked here, a missing writer plugin
        // fails its own row with a clear message instead of looking like a probe that went wrong.
        QVERIFY2(!bytes.isEmpty(), "Qt could not write the format");
        const PictureInfo info = probePicture(write(name, bytes));
        QCOMPARE(info.error, QString());
        QCOMPARE(info.format, format);
        QCOMPARE(info.frames, frames);
        QVERIFY(!info.animated);
        QCOMPARE(info.size, size);
        QCOMPARE(info.bytes, bytes.size());
    }

    void transparency_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("transparent");
        QTest::addColumn<bool>("vector");
        QTest::newRow("png with alpha") << "alpha" << "PNG" << true << false;
        QTest::newRow("png without alpha") << "opaque" << "PNG" << false << false;
        QTest::newRow("jpeg") << "jpeg" << "JPEG" << false << false;
        // The drawing paints no background of its own, so it is expected to be transparent as well
        // as vector.
        QTest::newRow("svg") << "svg" << "SVG" << true << true;
        QTest::newRow("compressed svg") << "svgz" << "SVG" << true << true;
    }

    // The table names a kind instead of a path because the samples are made here, where a failed
    // helper ends one row and leaves the others to run.
    void transparency()
    {
        QFETCH(QString, kind);
        QFETCH(QString, format);
        QFETCH(bool, transparent);
        QFETCH(bool, vector);
        QString path;
        // Right for the two PNG samples; the other branches replace it with their own size.
        QSize size(32, 24);
        if (kind == QLatin1String("alpha")) {
            path = alphaPng();
        } else if (kind == QLatin1String("opaque")) {
            path = opaquePng();
        } else if (kind == QLatin1String("jpeg")) {
            path = jpegWithExif(QStringLiteral("plain-copy.jpg"), QByteArray());
            size = QSize(400, 300);
        } else if (kind == QLatin1String("svg")) {
            path = write(QStringLiteral("drawing.svg"), svgText);
            size = QSize(120, 80);
        } else {
            path = svgz();
            size = QSize(120, 80);
        }
        QVERIFY(!path.isEmpty());
        const PictureInfo info = probePicture(path);
        QVERIFY2(info.error.isEmpty(), qPrintable(info.error));
        QCOMPARE(info.format, format);
        QCOMPARE(info.size, size);
        QCOMPARE(info.transparent, transparent);
        QCOMPARE(info.vector, vector);
        QCOMPARE(info.frames, 1);
        QVERIFY(!info.animated);
    }

    void notAPicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text named as png") << "notes.png" << QByteArray("just some notes\n");
        QTest::newRow("text") << "notes.txt" << QByteArray("just some notes\n");
        QTest::newRow("empty") << "empty.jpg" << QByteArray();
        // A lone "-" is not file content but a mark for notAPicture() to write nothing and probe a
        // path that does not exist.
        QTest::newRow("missing") << "missing.png" << QByteArray("-");
    }

    void notAPicture()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = bytes == "-" ? m_dir.filePath(name) : write(name, bytes);
        const PictureInfo info = probePicture(path);
        QCOMPARE(info.error, QStringLiteral("Not a picture format Pelmora can read: ") + name);
        // The file size is reported even when the format is unknown: 16 for the line of notes. A
        // missing file gives 0, the same as an empty one.
        QCOMPARE(info.bytes, bytes == "-" ? 0 : bytes.size());
        // (-1, -1) is what a default QSize holds and means unknown. The number of frames stays 1,
        // not 0, after a failed probe.
        QCOMPARE(info.size, QSize(-1, -1));
        QCOMPARE(info.frames, 1);
        QVERIFY(info.format.isEmpty());
        QVERIFY(!info.animated && !info.transparent && !info.vector);
        QVERIFY(info.exif.isEmpty());
    }

    // A picture that exists but may not be read says so, rather than that
    // its format is unknown.
    void withoutPermission()
    {
        // Root may read a file whatever its mode, so the lock below would have no effect. The test
        // runs again as an ordinary user and this run passes on the outcome. The slot's name is
        // given as text, so a renamed slot needs the change here too.
        if (isRoot()) {
            QVERIFY(rerunUnprivileged(QStringLiteral("withoutPermission")));
            return;
        }
        const QString path = write(QStringLiteral("locked.png"), imageBytes(solidImage({8, 6}, Qt::red), "PNG"));
        // Leaves the owner the right to write but not to read: the file can still be found, yet
        // opening it for reading fails.
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
        const PictureInfo info = probePicture(path);
        QCOMPARE(info.error, QStringLiteral("locked.png can't be read."));
        QCOMPARE(info.size, QSize(-1, -1));
        QString error;
        // Loading has to give the same reason as probing, along with a null image.
        QVERIFY(loadPicture(path, 0, &error).isNull());
        QCOMPARE(error, QStringLiteral("locked.png can't be read."));
    }

    // A picture reader would wait in open() on a pipe until a writer came;
    // what is not a file is named, never opened.
    void notAFile()
    {
        PipeWriter pipe(m_dir.filePath(QStringLiteral("pipe.jpg")));
        QVERIFY(pipe.made());
        const PictureInfo info = probePicture(m_dir.filePath(QStringLiteral("pipe.jpg")));
        QCOMPARE(info.error, QStringLiteral("pipe.jpg is a named pipe, not a file."));
        QCOMPARE(info.size, QSize(-1, -1));
        QString error;
        QVERIFY(loadPicture(m_dir.filePath(QStringLiteral("pipe.jpg")), 0, &error).isNull());
        QCOMPARE(error, QStringLiteral("pipe.jpg is a named pipe, not a file."));
        // The message uses the last part of the path, so /dev/null appears as "null".
        QCOMPARE(probePicture(QStringLiteral("/dev/null")).error, QStringLiteral("null is a device, not a file."));
        // Comes last on purpose: it covers the probe and the load above, neither of which may have
        // opened the pipe.
        QVERIFY(!pipe.released());
    }

    // Every frame of a GIF decodes at the size of its logical screen, what
    // ever the rectangle of its first frame: that is the size shown.
    void gifOfTinyFrames()
    {
        // The leading :: reaches the free function that builds the file. Without it the name would
        // mean this slot, which takes no arguments.
        const QString path = write(QStringLiteral("bomb.gif"), ::gifOfTinyFrames(QSize(4000, 3000), 20));
        const PictureInfo info = probePicture(path);
        QVERIFY(info.error.isEmpty());
        QCOMPARE(info.size, QSize(4000, 3000));
        QCOMPARE(info.frames, 20);
        QVERIFY(info.animated);
        // Qt's reader backs up the probe: the first frame alone decodes to 4000 x 3000 pixels,
        // about 46 MiB at four bytes each, however small its own rectangle is.
        QImageReader reader(path);
        QCOMPARE(reader.read().size(), QSize(4000, 3000));
    }

    void animationFits_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("limitMiB");
        QTest::addColumn<bool>("fits");
        // The rows work out at four bytes a pixel: 1024 x 256 is exactly 1 MiB, so four frames
        // fill a limit of 4 MiB and still fit, while the fifth in the next row goes over.
        QTest::newRow("exactly the limit") << QSize(1024, 256) << 4 << 4 << true;
        QTest::newRow("one frame over") << QSize(1024, 256) << 5 << 4 << false;
        QTest::newRow("one frame above the limit") << QSize(2048, 1024) << 1 << 4 << false;
        // One such frame takes about 309 MiB and would fit by itself; it is the sum over all
        // frames that counts.
        QTest::newRow("30 of 9000 x 9000") << QSize(9000, 9000) << 30 << 382 << false;
        QTest::newRow("300 of 4000 x 4000") << QSize(4000, 4000) << 300 << 382 << false;
        QTest::newRow("ordinary animation") << QSize(480, 270) << 120 << 382 << true;
        // At four bytes a pixel the total is about 3.7e19, more than 64 bits can hold. A plain
        // multiplication could wrap round to a small number and pass, so the check has to get by
        // without it.
        QTest::newRow("frames beyond any product") << QSize(65535, 65535) << 2147483647 << 382 << false;
        // Multiplied out, -1 x -1 would look like a single pixel, and 12 frames like 48 bytes. An
        // unknown size has to be refused before any arithmetic.
        QTest::newRow("size unknown") << QSize(-1, -1) << 12 << 382 << false;
        // A limit of 0 means no limit, as it does for QImageReader's allocation limit.
        QTest::newRow("no limit") << QSize(9000, 9000) << 30 << 0 << true;
    }

    void animationFits()
    {
        QFETCH(QSize, frame);
        QFETCH(int, frames);
        QFETCH(int, limitMiB);
        QFETCH(bool, fits);
        QCOMPARE(imagelimit::animationFits(frame, frames, limitMiB), fits);
    }

    void stillFrameFits_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<int>("limitMiB");
        QTest::addColumn<bool>("fits");
        // A still frame is counted three times: 1 MiB becomes 3 MiB and just fits, and one more
        // row of pixels is too much. An 8K frame takes about 127 MiB, so three copies need about
        // 380 and stay within 382, while 9000 x 9000 would need about 927.
        QTest::newRow("three copies exactly") << QSize(1024, 256) << 3 << true;
        QTest::newRow("just over") << QSize(1024, 257) << 3 << false;
        QTest::newRow("an 8K frame") << QSize(7680, 4320) << 382 << true;
        QTest::newRow("9000 x 9000") << QSize(9000, 9000) << 382 << false;
        QTest::newRow("4000 x 4000") << QSize(4000, 4000) << 382 << true;
        QTest::newRow("no limit") << QSize(9000, 9000) << 0 << true;
    }

    void stillFrameFits()
    {
        QFETCH(QSize, frame);
        QFETCH(int, limitMiB);
        QFETCH(bool, fits);
        QCOMPARE(imagelimit::stillFrameFits(frame, limitMiB), fits);
    }

    void cameraData()
    {
        // The orientation comes from the decoder, the facts from our reader:
        // both must see the same block.
        const QString path = jpegWithExif(
            QStringLiteral("photo.jpg"),
            exifSegment(cameraTiff().shorts(TiffWriter::Ifd0, tag::Orientation, {6}).block()));
        QVERIFY(!path.isEmpty());
        const PictureInfo info = probePicture(path);
        // Orientation 6 turns the stored 400 x 300, which shows that the decoder found the block.
        QCOMPARE(info.size, QSize(300, 400));
        QCOMPARE(info.exif.make, QStringLiteral("ACME CORPORATION"));
        QCOMPARE(info.exif.iso, 100);

        const QJsonObject json = pictureJson(info);
        // The whole list is compared, so an additional key fails as surely as a missing one.
        // QJsonObject returns its keys sorted, hence the alphabetical order.
        QCOMPARE(json.keys(), QStringList({"animated", "aperture", "camera", "exposure", "focalLength", "format",
                                           "frames", "height", "iso", "lens", "size", "taken", "transparent",
                                           "type", "width"}));
        QCOMPARE(json.value("taken").toString(), QStringLiteral("2024-05-01T10:20:30"));
        // Not simply the make with something added: the make in this file is ACME CORPORATION, of
        // which ACME remains.
        QCOMPARE(json.value("camera").toString(), QStringLiteral("ACME X1"));
        QCOMPARE(json.value("lens").toString(), QStringLiteral("ACME 50mm F1.8"));
        // Exposure is a plain number of seconds, here 1/250.
        QCOMPARE(json.value("exposure").toDouble(), 0.004);
        QCOMPARE(json.value("aperture").toDouble(), 2.8);
        QCOMPARE(json.value("focalLength").toDouble(), 50.0);
        QVERIFY(json.value("iso").isDouble());
        QCOMPARE(json.value("iso").toInt(), 100);
        QCOMPARE(json.value("width").toInt(), 300);
        QCOMPARE(json.value("height").toInt(), 400);
    }

    void jsonWithoutExif()
    {
        const QString path = alphaPng();
        QVERIFY(!path.isEmpty());
        const QJsonObject json = pictureJson(probePicture(path));
        // Compares the complete object, so a camera key with a null or empty value would fail as
        // well.
        QCOMPARE(json, QJsonObject({{"type", "picture"},
                                    {"format", "PNG"},
                                    {"width", 32},
                                    {"height", 24},
                                    {"size", QFileInfo(path).size()},
                                    {"frames", 1},
                                    {"animated", false},
                                    {"transparent", true}}));
    }

    void jsonLeavesOutEmptyAndNegative()
    {
        // The eight keys counted at the end are as many as jsonWithoutExif() lists. The negative
        // exposure, the 35 mm focal length, the vector flag and the error are set here and must
        // not add a key. The size is left unknown, and the count still has to be 8.
        PictureInfo info;
        info.format = QStringLiteral("JPEG");
        info.exif.exposure = -0.25;
        info.exif.focalLength35 = 75;
        info.vector = true;
        info.error = QStringLiteral("x");
        QCOMPARE(pictureJson(info).size(), 8);
    }

    void load_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("marked"); // where the red corner ends up
        QTest::newRow("none") << 0 << QSize(400, 300) << QPoint(0, 0);
        QTest::newRow("full turn") << 360 << QSize(400, 300) << QPoint(0, 0);
        // A turn to the right moves the pixel (x, y) of the 400 x 300 picture to (299 - y, x), so
        // the corner (0, 0) lands at (299, 0), the top right.
        QTest::newRow("quarter right") << 90 << QSize(300, 400) << QPoint(299, 0);
        QTest::newRow("quarter left") << -90 << QSize(300, 400) << QPoint(0, 399);
        QTest::newRow("half") << 180 << QSize(400, 300) << QPoint(399, 299);
        // 450 - 360 and -270 + 360 are both 90, so this row and the next expect the same as a
        // quarter right.
        QTest::newRow("over a full turn") << 450 << QSize(300, 400) << QPoint(299, 0);
        QTest::newRow("three quarters left") << -270 << QSize(300, 400) << QPoint(299, 0);
    }

    void load()
    {
        QFETCH(int, rotation);
        QFETCH(QSize, size);
        QFETCH(QPoint, marked);
        const QString path = markedPng();
        QVERIFY(!path.isEmpty());
        // Starting with text shows that a successful load leaves the string alone; with an empty
        // one, clearing it would go unnoticed.
        QString error = QStringLiteral("untouched");
        const QImage image = loadPicture(path, rotation, &error);
        QCOMPARE(image.size(), size);
        QCOMPARE(QColor(image.pixel(marked)), QColor(Qt::red));
        QCOMPARE(QColor(image.pixel(size.width() / 2, size.height() / 2)), QColor(Qt::blue));
        QCOMPARE(error, QStringLiteral("untouched"));
    }

    // The camera's orientation comes first, then the user's turn. A mirrored
    // orientation tells the two orders apart: turned first, the marked
    // corner would end up elsewhere.
    void loadAppliesOrientationFirst_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("marked"); // a pixel of the red corner as shown
        // Orientation 5 mirrors along the diagonal from the top-left corner,
        // which keeps that corner where it is.
        QTest::newRow("orientation alone") << 0 << QSize(300, 400) << QPoint(5, 5);
        // The oriented picture is 300 x 400 with the red corner at (5, 5). The right turn takes
        // that to (399 - 5, 5) = (394, 5). Turned first and mirrored after, the corner would be at
        // the bottom left, around (5, 294).
        QTest::newRow("then a quarter right") << 90 << QSize(400, 300) << QPoint(394, 5);
        QTest::newRow("then a quarter left") << -90 << QSize(400, 300) << QPoint(5, 294);
    }

    void loadAppliesOrientationFirst()
    {
        QFETCH(int, rotation);
        QFETCH(QSize, size);
        QFETCH(QPoint, marked);
        // 400 x 300 as stored, blue with a red square in the top-left corner.
        QImage stored = solidImage({400, 300}, Qt::blue);
        // JPEG is lossy and can smear colours near an edge. The square is therefore larger than in
        // markedPng(), the pixels tested lie a few steps inside it, and the checks below allow a
        // range instead of one exact colour.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                stored.setPixel(x, y, qRgb(255, 0, 0));
        const QString path = write(QStringLiteral("mirrored.jpg"),
                                   insertAfterStart(imageBytes(stored, "JPEG", 95), orientationSegment(5)));
        const QImage image = loadPicture(path, rotation, nullptr);
        QCOMPARE(image.size(), size);
        const QColor corner(image.pixel(marked));
        QVERIFY2(corner.red() > 200 && corner.blue() < 80, qPrintable(corner.name()));
        const QColor middle(image.pixel(size.width() / 2, size.height() / 2));
        QVERIFY2(middle.blue() > 200 && middle.red() < 80, qPrintable(middle.name()));
    }

    void loadFailure()
    {
        // The name promises a PNG but the content is none. The wording of the error is left open;
        // it only has to be there.
        const QString path = write(QStringLiteral("broken.png"), "not a png");
        QString error;
        QVERIFY(loadPicture(path, 90, &error).isNull());
        QVERIFY(!error.isEmpty());
        // The error pointer is optional on the failing path too, where there would be a message to
        // write through it.
        QVERIFY(loadPicture(path, 0, nullptr).isNull());
    }
};

// Runs with a QCoreApplication and no display, which is enough for QImage and its readers; a test
// using QPixmap would need the GUI variant.
QTEST_GUILESS_MAIN(TestPicture)
#include "tst_picture.moc"
