/*
 * Tests the EXIF reader by building small JPEG, PNG, WebP and TIFF files in memory, writing them
 * to a temporary folder and reading them back. The result is flattened by describe() into one
 * line, so a table row can state a whole outcome as a string, and an empty string means that
 * nothing was found. One table varies the container around a block, another varies the block and
 * reads it from three containers. The rest checks the texts made from the fields, how many bytes
 * the reader takes from a large photo, and its speed.
 */
#include "files.h"
#include "exif.h"
#include "exifsearch.h"
#include "exifwriter.h"
#include "fixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using W = TiffWriter;

// Every field that the reader filled, in a form a table row can state.
QString describe(const ExifInfo &exif)
{
    QStringList parts;
    if (exif.taken.isValid())
        parts << QStringLiteral("taken=") + exif.taken.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!exif.make.isEmpty())
        parts << QStringLiteral("make=") + exif.make;
    if (!exif.model.isEmpty())
        parts << QStringLiteral("model=") + exif.model;
    if (!exif.lens.isEmpty())
        parts << QStringLiteral("lens=") + exif.lens;
    // Numbers are compared with 0, not tested for being positive, so a negative value that the
    // reader lets through shows up, as in "exposure=-0.25".
    if (exif.exposure != 0)
        parts << QStringLiteral("exposure=") + QString::number(exif.exposure);
    if (exif.aperture != 0)
        parts << QStringLiteral("aperture=") + QString::number(exif.aperture);
    if (exif.focalLength != 0)
        parts << QStringLiteral("focalLength=") + QString::number(exif.focalLength);
    if (exif.focalLength35 != 0)
        parts << QStringLiteral("focalLength35=") + QString::number(exif.focalLength35);
    if (exif.iso != 0)
        parts << QStringLiteral("iso=") + QString::number(exif.iso);
    return parts.join(QStringLiteral("; "));
}

// The parts stand in the order in which describe() appends them, and numbers have the form of
// QString::number(), so 1/250 is 0.004. The date is the one from the Exif IFD, which differs from
// IFD0's on purpose: a row shows which of the two was used.
const QString everything = QStringLiteral(
    "taken=2024-05-01 10:20:30; make=ACME CORPORATION; model=X1; lens=ACME 50mm F1.8; "
    "exposure=0.004; aperture=2.8; focalLength=50; focalLength35=75; iso=100");
// What is left when the Exif IFD cannot be read: IFD0's make, model and
// modification date.
const QString ifd0Only = QStringLiteral("taken=2025-01-02 03:04:05; make=ACME CORPORATION; model=X1");

QByteArray inJpeg(const W &tiff)
{
    return jpegFile({exifSegment(tiff.block())});
}

// The header chunk of a 1 x 1 RGBA picture, so that the PNGs look real.
QByteArray ihdr()
{
    return pngChunk("IHDR", QByteArray::fromHex("00000001000000010806000000"));
}

// A device that counts what is read from the file behind it, to show that the
// reader stays in the headers and the EXIF block.
class CountingFile : public QIODevice
{
public:
    explicit CountingFile(const QString &path) : m_file(path) {}

    bool open(OpenMode mode) override
    {
        // The file behind is opened for reading whatever the mode. Unbuffered keeps QIODevice from
        // reading ahead in blocks of its own, which would count bytes that the reader never asked
        // for.
        return m_file.open(QIODevice::ReadOnly) && QIODevice::open(mode | QIODevice::Unbuffered);
    }
    qint64 size() const override { return m_file.size(); }
    // Both positions have to move: the base class keeps its own, while readData() takes the bytes
    // from wherever m_file stands.
    bool seek(qint64 pos) override { return QIODevice::seek(pos) && m_file.seek(pos); }
    // Sum of the bytes handed out. Bytes skipped by seeking do not count, and bytes read twice
    // count twice.
    qint64 read_ = 0;

protected:
    // An error (-1) or the end of the file (0) is passed on and leaves the count as it is.
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = m_file.read(data, maxSize);
        if (n > 0)
            read_ += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QFile m_file;
};

} // namespace

class TestExif : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Goes up before each use, so every written file gets a new name (file1, file2 and so on) and
    // no row reads what another one left.
    int m_files = 0;

    QString write(const QByteArray &bytes)
    {
        return writeIn(m_dir, QStringLiteral("file%1").arg(++m_files), bytes);
    }

private slots:
    // Qt Test runs containers() once for each row made here. An empty expected string says that
    // the reader must find nothing, either because the file holds no reachable block or because
    // the container is not one it reads.
    void containers_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("expected");
        const QByteArray camera = cameraTiff().block();
        // The length is given because the bytes contain zeros; without it QByteArray would end at
        // the first one. The same goes for the other literals with a number after them.
        const QByteArray jfif = jpegSegment(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
        // Start of scan: compressed image data follows this segment, so the reader looks no
        // further for EXIF.
        const QByteArray scan = jpegSegment(0xDA, QByteArray::fromHex("03010002110311003f00"));

        QTest::newRow("jpeg") << inJpeg(cameraTiff()) << everything;
        QTest::newRow("jpeg big-endian") << inJpeg(cameraTiff(false)) << everything;
        QTest::newRow("jpeg after JFIF") << jpegFile({jfif, exifSegment(camera)}) << everything;
        QTest::newRow("xmp before exif") << jpegFile({xmpSegment(), exifSegment(camera)}) << everything;
        QTest::newRow("only xmp") << jpegFile({jfif, xmpSegment(), scan}) << QString();
        // JPEG lets a marker be preceded by any number of extra 0xFF bytes. They have to be
        // skipped, not taken for a marker.
        QTest::newRow("fill bytes")
            << QByteArray("\xFF\xD8\xFF\xFF") + jfif + QByteArray("\xFF\xFF\xFF") + exifSegment(camera)
            << everything;
        // Markers 0x01 and 0xD0 stand alone. A reader that took the next two bytes for a length
        // would jump past the EXIF segment.
        QTest::newRow("markers without length")
            << QByteArray("\xFF\xD8\xFF\x01\xFF\xD0") + exifSegment(camera) << everything;
        QTest::newRow("scan before exif") << jpegFile({jfif, scan, exifSegment(camera)}) << QString();
        QTest::newRow("end before exif") << QByteArray("\xFF\xD8\xFF\xD9") + exifSegment(camera) << QString();
        // Three bytes cannot hold the six of the signature "Exif\0\0". Such a segment is passed
        // over and the search goes on.
        QTest::newRow("too short for a signature")
            << jpegFile({jpegSegment(0xE1, "Exi"), exifSegment(camera)}) << everything;
        // The second block would supply all the other fields; that only the make appears shows
        // that blocks are not merged.
        QTest::newRow("only the first exif segment")
            << jpegFile({exifSegment(W().text(W::Ifd0, tag::Make, "First").block()), exifSegment(camera)})
            << QStringLiteral("make=First");
        // The first EXIF segment ends the search even when its block is unreadable, so the good
        // one after it is not used.
        QTest::newRow("damaged first exif segment")
            << jpegFile({exifSegment("garbage!"), exifSegment(camera)}) << QString();
        QTest::newRow("segment length below 2")
            << QByteArray("\xFF\xD8\xFF\xE0\x00\x01") + exifSegment(camera) << QString();
        QTest::newRow("no marker after segment")
            << QByteArray("\xFF\xD8") + jfif + QByteArray(1, '\0') + exifSegment(camera) << QString();
        // 60 bytes reach into the block but not to its end. A block that is cut off gives nothing
        // at all, not the fields that happen to be there.
        QTest::newRow("cut inside exif") << inJpeg(cameraTiff()).left(60) << QString();
        QTest::newRow("cut after start") << QByteArray("\xFF\xD8\xFF") << QString();

        QTest::newRow("png") << pngFile({ihdr(), pngChunk("eXIf", camera), pngChunk("IEND", {})}) << everything;
        // A PNG chunk normally holds the bare TIFF block. A leading "Exif\0\0", as in JPEG, is
        // accepted too, and likewise in WebP below.
        QTest::newRow("png with signature")
            << pngFile({ihdr(), pngChunk("eXIf", QByteArray("Exif\0\0", 6) + camera), pngChunk("IEND", {})})
            << everything;
        QTest::newRow("png exif after end")
            << pngFile({ihdr(), pngChunk("IEND", {}), pngChunk("eXIf", camera)}) << QString();
        // The chunk claims 4294967280 bytes, far more than the file has. The reader must not wrap
        // around on that length and find the chunk behind it.
        QTest::newRow("png huge chunk")
            << pngFile({ihdr(), QByteArray::fromHex("fffffff0") + "tEXt", pngChunk("eXIf", camera)}) << QString();
        QTest::newRow("png truncated exif")
            << pngFile({ihdr(), pngChunk("eXIf", camera)}).chopped(200) << QString();

        const QByteArray vp8x = riffChunk("VP8X", QByteArray(10, '\0'));
        // RIFF chunks start at even offsets: the size field of "abc" says 3, but 4 bytes have to
        // be skipped to reach the next chunk.
        QTest::newRow("webp odd chunk")
            << webpFile({vp8x, riffChunk("ICCP", "abc"), riffChunk("EXIF", camera)}) << everything;
        QTest::newRow("webp with signature")
            << webpFile({vp8x, riffChunk("EXIF", QByteArray("Exif\0\0", 6) + camera)}) << everything;
        // The counterpart: with the pad byte left out, skipping 4 bytes lands on the "X" of
        // "EXIF", so the chunk is missed.
        QTest::newRow("webp odd chunk without pad")
            << webpFile({vp8x, QByteArray("ICCP\x03\0\0\0abc", 11), riffChunk("EXIF", camera)}) << QString();
        QTest::newRow("riff that is no webp")
            << QByteArray("RIFF\0\0\0\0WAVE") + riffChunk("EXIF", camera) << QString();

        QTest::newRow("tiff") << camera << everything;
        QTest::newRow("tiff big-endian")
            << W(false).text(W::Ifd0, tag::Make, "Acme").text(W::Ifd0, tag::Model, "Acme X1").block()
            << QStringLiteral("make=Acme; model=Acme X1");
        // BigTIFF has version 43 in place of 42 and offsets of 8 bytes. It has to be refused by
        // its header, although ordinary TIFF data follows.
        QTest::newRow("bigtiff")
            << QByteArray("II+\0\x08\0\0\0\x10\0\0\0\0\0\0\0", 16) + camera.mid(8) << QString();
        QTest::newRow("bigtiff big-endian")
            << QByteArray("MM\0+\0\x08\0\0\0\0\0\0\0\0\0\x10", 16) + cameraTiff(false).block().mid(8)
            << QString();
        // This row and the next two put a good block behind the header of a format that the reader
        // does not know. It goes by the start of the file and does not search for "Exif". The
        // literals are split after the hex escape where the next letter would otherwise be read as
        // part of it.
        QTest::newRow("heif")
            << QByteArray("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24) + QByteArray("Exif\0\0", 6) + camera
            << QString();
        QTest::newRow("avif")
            << QByteArray("\0\0\0\x1C" "ftypavif\0\0\0\0avifmif1miaf", 28) + QByteArray("Exif\0\0", 6) + camera
            << QString();
        QTest::newRow("jpeg xl")
            << QByteArray("\0\0\0\x0CJXL \r\n\x87\n", 12) + QByteArray("\0\0\0\x10" "Exif\0\0\0\0", 12) + camera
            << QString();
        QTest::newRow("empty file") << QByteArray() << QString();
        QTest::newRow("text") << QByteArray("Exif II* Make Model\n") << QString();
    }

    void containers()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        QCOMPARE(describe(readExif(write(file))), expected);
    }

    // Each row is a TIFF block alone; blocks() wraps it. Damage should cost as little as possible:
    // a bad entry loses its own field, a bad Exif IFD loses the fields in it, and a bad IFD0 loses
    // everything, since the pointer to the Exif IFD lies there.
    void blocks_data()
    {
        QTest::addColumn<QByteArray>("tiff");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char *name, const W &tiff, const QString &expected) {
            QTest::newRow(name) << tiff.block() << expected;
        };

        row("magic not 42", cameraTiff().magic(41), QString());
        QTest::newRow("shorter than 8 bytes") << QByteArray("II*\0\x08\0\0", 7) << QString();
        QTest::newRow("no byte order") << QByteArray("XX*\0\x08\0\0\0\0\0\0\0") << QString();
        // 200 entries of 12 bytes and the count need 2402 bytes, more than the block has. The
        // directory is dropped whole, without reading the entries that would fit.
        row("ifd0 overruns the block", cameraTiff().entryCount(W::Ifd0, 200), QString());
        // The offset is 0xFFFFFFF0 in little-endian order. Adding 16 or more to it in 32 bits
        // wraps around to the start of the block, so a bounds check made that way would pass.
        QTest::newRow("ifd0 beyond the block")
            << QByteArray("II*\0\xF0\xFF\xFF\xFF", 8) + cameraTiff().block().mid(8) << QString();
        row("exif ifd overruns the block", cameraTiff().entryCount(W::Exif, 200), ifd0Only);
        row("exif ifd beyond the block", cameraTiff().exifPointer(1u << 30), ifd0Only);
        // The pointer counts only as LONG or, in the next row, as IFD. With any other result the
        // Exif fields are gone and the date falls back to IFD0's.
        row("exif pointer as SHORT", cameraTiff().exifPointerType(tifftype::Short), ifd0Only);
        row("exif pointer as IFD", cameraTiff().exifPointerType(tifftype::Ifd), everything);
        row("numbers of ifd0 ignored", W().rational(W::Ifd0, tag::ExposureTime, 1, 100), QString());

        row("exposure 1/250", W().rational(W::Exif, tag::ExposureTime, 1, 250), QStringLiteral("exposure=0.004"));
        row("aperture 28/10", W().rational(W::Exif, tag::FNumber, 28, 10), QStringLiteral("aperture=2.8"));
        // A denominator of 0 leaves the field at 0, which means absent, instead of making it
        // infinite.
        row("zero denominator", W().rational(W::Exif, tag::ExposureTime, 1, 0), QString());
        // The reader keeps the sign. It is isEmpty() and exposureText() that treat negative
        // numbers as absent, as their tables below show.
        row("negative srational", W().srational(W::Exif, tag::ExposureTime, -1, 4),
            QStringLiteral("exposure=-0.25"));
        row("negative srational denominator", W().srational(W::Exif, tag::FocalLength, 30, -2),
            QStringLiteral("focalLength=-15"));
        row("srational zero denominator", W().srational(W::Exif, tag::FocalLength, 30, 0), QString());
        row("aperture as LONG", W().longs(W::Exif, tag::FNumber, {4}), QStringLiteral("aperture=4"));
        row("exposure as FLOAT", W().entry(W::Exif, tag::ExposureTime, tifftype::Float, 1, QByteArray("\0\0\x80?", 4)),
            QString());
        row("iso as two SHORTs", W().shorts(W::Exif, tag::Iso, {200, 400}), QStringLiteral("iso=200"));
        row("iso 0", W().shorts(W::Exif, tag::Iso, {0}), QString());
        row("iso as LONG", W().longs(W::Exif, tag::Iso, {3200}), QStringLiteral("iso=3200"));
        // 125/2 is 62.5, and the whole number kept is 62, not 63.
        row("iso as RATIONAL", W().rational(W::Exif, tag::Iso, 125, 2), QStringLiteral("iso=62"));
        // 3000000000 is above 2147483647, the largest int. It is dropped, since a plain conversion
        // could turn it negative; the next row is the last value that fits.
        row("iso beyond int", W().longs(W::Exif, tag::Iso, {3000000000u}), QString());
        row("iso at int's end", W().longs(W::Exif, tag::Iso, {2147483647u}), QStringLiteral("iso=2147483647"));
        row("focal length 35 below 1", W().rational(W::Exif, tag::FocalLength35, 1, 2), QString());
        // Within a directory the last entry of a tag wins, unlike EXIF segments in a JPEG, where
        // the first one does.
        row("repeated tag", W().shorts(W::Exif, tag::Iso, {100}).shorts(W::Exif, tag::Iso, {800}),
            QStringLiteral("iso=800"));
        // TIFF's types run from 1 to 13 here, so 0 and 14 are the nearest values outside, with no
        // known size per item.
        row("unknown type 0", W().entry(W::Exif, tag::Iso, 0, 1, W().u16(5)), QString());
        row("unknown type 14", W().entry(W::Exif, tag::Iso, 14, 1, W().u16(5)), QString());
        row("bad entry beside good", W().entry(W::Exif, tag::Iso, 14, 1, {}).shorts(W::Exif, tag::FocalLength35, {28}),
            QStringLiteral("focalLength35=28"));

        row("value past the end", W().entry(W::Ifd0, tag::Make, tifftype::Ascii, 1000, "ACME").text(W::Ifd0, tag::Model, "X1"),
            QStringLiteral("model=X1"));
        // 0xFFFFFFFC + 8 is 4 when added in 32 bits, which looks like a place inside the block.
        // The check has to hold without that wrap; the RATIONAL in the next row, also 8 bytes
        // long, tests the same for numbers.
        row("value offset past the end",
            W().pointing(W::Ifd0, tag::Make, tifftype::Ascii, 8, 0xFFFFFFFC).text(W::Ifd0, tag::Model, "X1"),
            QStringLiteral("model=X1"));
        row("value offset wrapping around",
            W().pointing(W::Exif, tag::ExposureTime, tifftype::Rational, 1, 0xFFFFFFFC), QString());
        // An offset may point anywhere inside the block, even at its header. The 5 bytes at 0 are
        // "II*", a zero and one more, and the text ends at the zero. The count is 5 because up to
        // 4 bytes would lie in the entry itself.
        row("value inside the block elsewhere",
            W().pointing(W::Ifd0, tag::Make, tifftype::Ascii, 5, 0).text(W::Ifd0, tag::Model, "X1"),
            QStringLiteral("make=II*; model=X1"));
        // 0x20000000 SHORTs of 2 bytes are 0x40000000 bytes, one gigabyte. The entry is dropped
        // although its first value is there.
        row("count of a gigabyte", W().entry(W::Exif, tag::Iso, tifftype::Short, 0x20000000, W().u16(5)), QString());
        row("zero count", W().entry(W::Ifd0, tag::Make, tifftype::Ascii, 0, "AC"), QString());
        row("text cut at zero and trimmed", W().text(W::Ifd0, tag::Make, QByteArray("  ACME \0junk", 12)),
            QStringLiteral("make=ACME"));
        // The count alone bounds the text, so a missing closing zero neither loses it nor draws in
        // the bytes after it.
        row("text without closing zero", W().entry(W::Ifd0, tag::Model, tifftype::Ascii, 2, "X1"),
            QStringLiteral("model=X1"));
        row("utf-8 text", W().text(W::Exif, tag::LensModel, "Objektiv Ü 35"), QStringLiteral("lens=Objektiv Ü 35"));
        row("text of type SHORT", W().shorts(W::Ifd0, tag::Make, {5}), QString());
        row("text of type BYTE", W().entry(W::Ifd0, tag::Make, tifftype::Byte, 4, "ACME"), QString());

        const QByteArray modified = "2025:01:02 03:04:05";
        row("date from exif ifd", W().text(W::Ifd0, tag::DateTime, modified)
                                      .text(W::Exif, tag::DateTimeOriginal, "2024:05:01 10:20:30"),
            QStringLiteral("taken=2024-05-01 10:20:30"));
        row("date missing", W().text(W::Ifd0, tag::DateTime, modified),
            QStringLiteral("taken=2025-01-02 03:04:05"));
        // Trimmed, this date is empty and counts as missing, so the modification date steps in.
        row("date blank", W().text(W::Ifd0, tag::DateTime, modified).text(W::Exif, tag::DateTimeOriginal, "   "),
            QStringLiteral("taken=2025-01-02 03:04:05"));
        // Here the colons remain after trimming. The date is present but unreadable, and the
        // modification date must not pass for the time of the shot; the zeros in the next row are
        // handled the same way.
        row("date of spaces not replaced",
            W().text(W::Ifd0, tag::DateTime, modified).text(W::Exif, tag::DateTimeOriginal, "    :  :     :  :  "),
            QString());
        row("date of zeros not replaced",
            W().text(W::Ifd0, tag::DateTime, modified).text(W::Exif, tag::DateTimeOriginal, "0000:00:00 00:00:00"),
            QString());
        // Only the form with colons, "yyyy:MM:dd HH:mm:ss", is read as a date; neither dashes nor
        // a fraction after the seconds are tolerated.
        row("date with dashes", W().text(W::Exif, tag::DateTimeOriginal, "2024-05-01 10:20:30"), QString());
        row("date with fractions", W().text(W::Exif, tag::DateTimeOriginal, "2024:05:01 10:20:30.5"), QString());
    }

    void blocks()
    {
        QFETCH(QByteArray, tiff);
        QFETCH(QString, expected);
        // The same block must read alike in every container.
        QCOMPARE(describe(readExif(write(jpegFile({exifSegment(tiff)})))), expected);
        QCOMPARE(describe(readExif(write(pngFile({ihdr(), pngChunk("eXIf", tiff)})))), expected);
        // There is no VP8X chunk in front, so the EXIF chunk must be found without one.
        QCOMPARE(describe(readExif(write(webpFile({riffChunk("EXIF", tiff)})))), expected);
    }

    // A missing file and a folder in place of a file both give an empty result, which callers
    // cannot tell from a picture without EXIF.
    void unreadableFiles()
    {
        QVERIFY(readExif(m_dir.filePath(QStringLiteral("missing.jpg"))).isEmpty());
        QVERIFY(readExif(m_dir.path()).isEmpty());
    }

    // The numbers 0 to 8 are the cases of the switch in isEmpty(), one for each field. A new field
    // needs a case there and a higher limit here; -1 matches no case and leaves the default
    // object.
    void isEmpty_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<bool>("empty");
        for (int field = 0; field < 9; ++field)
            QTest::addRow("field %d set", field) << field << false;
        QTest::newRow("negative exposure") << 100 << true;
        QTest::newRow("nothing") << -1 << true;
    }

    void isEmpty()
    {
        QFETCH(int, field);
        QFETCH(bool, empty);
        ExifInfo exif;
        switch (field) {
        case 0: exif.taken = QDateTime(QDate(2024, 5, 1), QTime(10, 0)); break;
        case 1: exif.make = QStringLiteral("ACME"); break;
        case 2: exif.model = QStringLiteral("X1"); break;
        case 3: exif.lens = QStringLiteral("50mm"); break;
        case 4: exif.exposure = 0.004; break;
        case 5: exif.aperture = 2.8; break;
        case 6: exif.focalLength = 50; break;
        case 7: exif.focalLength35 = 75; break;
        case 8: exif.iso = 100; break;
        case 100: exif.exposure = -0.25; break;
        }
        QCOMPARE(exif.isEmpty(), empty);
    }

    // The first word of the make serves as the brand. It goes in front of the model unless the
    // model already has it, in whatever case; with no model the make is shown in full.
    void cameraName_data()
    {
        QTest::addColumn<QString>("make");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("name");
        QTest::newRow("model repeats brand in other case") << "ACME CORPORATION" << "Acme X1" << "Acme X1";
        QTest::newRow("model without brand") << "ACME CORPORATION" << "X1" << "ACME X1";
        QTest::newRow("one-word make") << "FUJIFILM" << "X-T4" << "FUJIFILM X-T4";
        QTest::newRow("one-word make in model") << "Canon" << "Canon EOS R5" << "Canon EOS R5";
        QTest::newRow("make alone") << "ACME CORPORATION" << "" << "ACME CORPORATION";
        QTest::newRow("model alone") << "" << "X1" << "X1";
        QTest::newRow("neither") << "" << "" << "";
    }

    void cameraName()
    {
        QFETCH(QString, make);
        QFETCH(QString, model);
        QFETCH(QString, name);
        ExifInfo exif;
        exif.make = make;
        exif.model = model;
        // The :: is needed because this test has the same name as the function it tests and would
        // hide it.
        QCOMPARE(::cameraName(exif), name);
    }

    // The exposure time reads as a fraction only up to half a second; every
    // number has up to six significant digits.
    void exposureText_data()
    {
        QTest::addColumn<double>("exposure");
        QTest::addColumn<double>("aperture");
        QTest::addColumn<int>("iso");
        QTest::addColumn<double>("focalLength");
        QTest::addColumn<QString>("text");
        QTest::newRow("all four") << 0.004 << 2.8 << 100 << 50.0 << "1/250 s, f/2.8, ISO 100, 50 mm";
        QTest::newRow("none") << 0.0 << 0.0 << 0 << 0.0 << "";
        // Below 0 counts as not set, so these give the same empty text as the row of zeros.
        QTest::newRow("negative values are absent") << -0.004 << -2.8 << -100 << -50.0 << "";
        QTest::newRow("two seconds") << 2.0 << 0.0 << 0 << 0.0 << "2 s";
        QTest::newRow("long, fractional") << 1.3 << 0.0 << 0 << 0.0 << "1.3 s";
        QTest::newRow("one second") << 1.0 << 0.0 << 0 << 0.0 << "1 s";
        QTest::newRow("0.8 s") << 0.8 << 0.0 << 0 << 0.0 << "0.8 s";
        QTest::newRow("two thirds") << 2.0 / 3 << 0.0 << 0 << 0.0 << "0.666667 s";
        QTest::newRow("exactly half a second") << 0.5 << 0.0 << 0 << 0.0 << "1/2 s";
        // 1 / 0.3 is 3.33, and the denominator is rounded to a whole number.
        QTest::newRow("0.3 s") << 0.3 << 0.0 << 0 << 0.0 << "1/3 s";
        // 1 / 0.4 is exactly 2.5. Rounding half to even would give 1/2 here.
        QTest::newRow("a 2.5th rounds away from zero") << 0.4 << 0.0 << 0 << 0.0 << "1/3 s";
        QTest::newRow("a long fraction") << 1.0 / 8000 << 0.0 << 0 << 0.0 << "1/8000 s";
        // Absent parts leave no separator behind: the text starts with the aperture, and a single
        // comma joins the two that are set.
        QTest::newRow("six significant digits") << 0.0 << 16.0 << 0 << 1234.567 << "f/16, 1234.57 mm";
        QTest::newRow("ISO alone") << 0.0 << 0.0 << 6400 << 0.0 << "ISO 6400";
    }

    void exposureText()
    {
        QFETCH(double, exposure);
        QFETCH(double, aperture);
        QFETCH(int, iso);
        QFETCH(double, focalLength);
        QFETCH(QString, text);
        ExifInfo exif;
        exif.exposure = exposure;
        exif.aperture = aperture;
        exif.iso = iso;
        exif.focalLength = focalLength;
        QCOMPARE(::exposureText(exif), text);
    }

    // The time alone, as a window shows it in the reader's language.
    void exposureTimeInLocale_data()
    {
        // The digits are significant ones, not decimals: 1.23456 with 3 gives 1.23, where three
        // decimals would give 1.235.
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("text");
        QTest::newRow("decimal comma") << 2.5 << "de" << 3 << "2,5";
        QTest::newRow("three digits") << 1.23456 << "en" << 3 << "1.23";
        // English number formatting would write 4000 as "4,000", which has no place in a fraction.
        QTest::newRow("no group separator in the fraction") << 1.0 / 4000 << "en" << 3 << "1/4000";
        QTest::newRow("zero is empty") << 0.0 << "en" << 3 << "";
    }

    void exposureTimeInLocale()
    {
        QFETCH(double, seconds);
        QFETCH(QString, locale);
        QFETCH(int, digits);
        QFETCH(QString, text);
        QCOMPARE(exposureTimeText(seconds, QLocale(locale), digits), text);
    }

    // A 20-megapixel photo whose EXIF block carries a large thumbnail: the
    // reader must read that segment and a few header bytes, nothing of the
    // image data.
    void readsOnlyTheBlock()
    {
        const QString photo = bigPhoto();
        QVERIFY(!photo.isEmpty());
        CountingFile file(photo);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Reading through the device gives the full result first; a low byte count would mean
        // little if the reader had missed fields.
        QCOMPARE(describe(exif::readExifFrom(file)), everything);
        // A JPEG segment can have at most 65535 bytes after its marker, so the limit leaves only
        // some hundred bytes for finding it.
        QVERIFY2(file.read_ < 66000, qPrintable(QString::number(file.read_)));
        // Makes sure that the photo is large enough for the limit above to prove something.
        QVERIFY(file.size() > 2000000);
    }

    // The photo is made before the measured part, which Qt Test may run many times. The check at
    // the end shows that the measured reads did find the block.
    void speed()
    {
        const QString photo = bigPhoto();
        QVERIFY(!photo.isEmpty());
        ExifInfo exif;
        QBENCHMARK {
            exif = readExif(photo);
        }
        QCOMPARE(exif.iso, 100);
    }

private:
    // Makes the photo on first use and keeps it in m_dir, so either test can run alone or first.
    // An empty path means that it could not be made, which the callers check.
    QString bigPhoto()
    {
        const QString path = m_dir.filePath(QStringLiteral("photo.jpg"));
        if (QFile::exists(path))
            return path;
        // 5472 x 3648 is just under 20 million pixels. The noise compresses badly, which keeps the
        // JPEG well above the size that readsOnlyTheBlock() asks for.
        const QString plain = fixture(QStringLiteral("20mp.jpg"),
                                      {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                       QStringLiteral("testsrc2=size=5472x3648"), QStringLiteral("-vf"),
                                       QStringLiteral("noise=alls=30:allf=t"), QStringLiteral("-frames:v"),
                                       QStringLiteral("1"), QStringLiteral("-q:v"), QStringLiteral("3")});
        if (plain.isEmpty())
            return QString();
        QFile in(plain);
        if (!in.open(QIODevice::ReadOnly))
            return QString();
        // The length field of a segment is limited to 65535, itself and the 6 signature bytes
        // included. That leaves 65527 for the block, so 64000 trailing bytes still allow about
        // 1500 for the directories and their values.
        const QByteArray segment = exifSegment(cameraTiff().trailing(64000).block());
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(insertAfterStart(in.readAll(), segment)) < 0)
            return QString();
        // Leaving the function closes the file and writes out what is still buffered, before the
        // caller opens the path.
        return path;
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc file has to be
// included because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestExif)
#include "tst_exif.moc"
