/*
 * Reads picture files through QImageReader, either for facts about them or for their pixels.
 * probePicture and loadPicture both ask permissionError before they create a reader, so a pipe or
 * device is never opened. Both also take the stored orientation into account, which makes the
 * probed size agree with the upright image. pictureJson then writes out a record that probePicture
 * filled.
 */
#include "picture.h"

#include "pathkind.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPixelFormat>
#include <QTransform>

namespace {

QString formatName(const QByteArray &readerFormat)
{
    static const QHash<QByteArray, QString> names{
        {"jpeg", QStringLiteral("JPEG")}, {"jpg", QStringLiteral("JPEG")},
        {"png", QStringLiteral("PNG")},   {"webp", QStringLiteral("WebP")},
        {"gif", QStringLiteral("GIF")},   {"bmp", QStringLiteral("BMP")},
        {"tiff", QStringLiteral("TIFF")}, {"tif", QStringLiteral("TIFF")},
        {"svg", QStringLiteral("SVG")},   {"svgz", QStringLiteral("SVG")},
        {"heic", QStringLiteral("HEIF")}, {"heif", QStringLiteral("HEIF")},
        {"avif", QStringLiteral("AVIF")}, {"jxl", QStringLiteral("JPEG XL")},
        {"ico", QStringLiteral("ICO")},   {"icns", QStringLiteral("ICNS")},
        {"tga", QStringLiteral("TGA")},
    };
    // Lookup ignores case. A format missing from the table is shown in capitals, so "pcx" becomes
    // "PCX".
    const QByteArray key = readerFormat.toLower();
    const auto it = names.constFind(key);
    return it != names.constEnd() ? *it : QString::fromLatin1(readerFormat).toUpper();
}

// The decoder reports a file it may not open as one of an unknown format
// (or as missing), which sends the user looking in the wrong place. What is
// not a regular file is never handed to it: opening a named pipe waits for a
// writer, and a device may never end.
QString permissionError(const QFileInfo &file)
{
    const PathKind kind = pathKind(file.filePath());
    if (kind == PathKind::Pipe || kind == PathKind::Socket || kind == PathKind::Device)
        return file.fileName() + QStringLiteral(" is ") + pathKindText(kind) + QStringLiteral(", not a file.");
    // isFile() comes first so that a missing path is not called unreadable. Missing files and
    // folders pass with an empty text and are left for the reader to refuse.
    if (file.isFile() && !file.isReadable())
        return file.fileName() + QStringLiteral(" can't be read.");
    return QString();
}

// A GIF's frames are all decoded at the size of its logical screen, from the
// header, while the reader reports the first frame's own rectangle: a file of
// 1 x 1 frames on a 9000 x 9000 screen shows, and takes memory, at 9000 x 9000.
QSize gifScreenSize(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QSize();
    // A GIF starts with a six-byte signature and version, then the screen width and height in two
    // bytes each, so ten bytes are enough.
    const QByteArray header = file.read(10);
    if (header.size() < 10 || !header.startsWith("GIF"))
        return QSize();
    // The low byte comes first: 0x28 0x23 gives 0x2328, which is 9000. Without the uchar casts a
    // byte above 127 could turn negative and spoil the sum.
    const auto little16 = [&header](int at) { return int(uchar(header[at])) | int(uchar(header[at + 1])) << 8; };
    return QSize(little16(6), little16(8));
}

} // namespace

PictureInfo probePicture(const QString &path)
{
    PictureInfo info;
    const QFileInfo file(path);
    // Set before the checks, so the byte count is there even when the probe fails.
    info.bytes = file.size();
    info.error = permissionError(file);
    if (!info.error.isEmpty())
        return info;

    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        info.error = QStringLiteral("Not a picture format Pelmora can read: ") + file.fileName();
        return info;
    }

    const QByteArray format = reader.format();
    info.format = formatName(format);
    info.vector = format.toLower().startsWith("svg");

    QSize size = reader.size();
    if (format.toLower() == "gif") {
        const QSize screen = gifScreenSize(path);
        // A screen with a zero side, or a header that could not be read, keeps the reader's own
        // size.
        if (!screen.isEmpty())
            size = screen;
    }
    // The reader's size ignores the orientation even with auto-transform on, so it is turned here.
    // The Rotate90 bit is also part of the 270 degree and the mirrored quarter turns, so one test
    // covers them: 4000 x 3000 becomes 3000 x 4000.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    info.size = size;

    // imageCount() gives 0 when the format cannot tell, which still means one picture.
    info.frames = qMax(1, reader.imageCount());
    info.animated = reader.supportsAnimation() && info.frames > 1;

    if (info.vector) {
        info.transparent = true;
    } else {
        // The pixel format comes from the header, without decoding. When the reader cannot name
        // it, the picture counts as opaque. A vector picture has no such format and is taken as
        // transparent above.
        const QImage::Format pixels = reader.imageFormat();
        info.transparent = pixels != QImage::Format_Invalid
            && QImage::toPixelFormat(pixels).alphaUsage() == QPixelFormat::UsesAlpha;
    }

    info.exif = readExif(path);
    return info;
}

QImage loadPicture(const QString &path, int rotation, QString *error)
{
    const QString denied = permissionError(QFileInfo(path));
    if (!denied.isEmpty()) {
        if (error)
            *error = denied;
        return QImage();
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        // error is written only on failure; after success it still holds whatever the caller had
        // in it.
        if (error)
            *error = reader.errorString();
        return image;
    }
    // Whole turns drop out: 450 becomes 90 and 720 becomes 0, which skips the copy. The sign
    // survives, so -90 turns anticlockwise.
    const int turn = rotation % 360;
    if (turn != 0)
        image = image.transformed(QTransform().rotate(turn), Qt::FastTransformation);
    return image;
}

QJsonObject pictureJson(const PictureInfo &info)
{
    QJsonObject json{
        {QStringLiteral("type"), QStringLiteral("picture")},
        {QStringLiteral("format"), info.format},
        {QStringLiteral("width"), info.size.width()},
        {QStringLiteral("height"), info.size.height()},
        {QStringLiteral("size"), info.bytes},
        {QStringLiteral("frames"), info.frames},
        {QStringLiteral("animated"), info.animated},
        {QStringLiteral("transparent"), info.transparent},
    };
    const ExifInfo &exif = info.exif;
    // Only facts that were found get a key: an invalid date, an empty text or a number that is not
    // above 0 is left out.
    if (exif.taken.isValid())
        json.insert(QStringLiteral("taken"), exif.taken.toString(Qt::ISODate));
    const QString camera = cameraName(exif);
    if (!camera.isEmpty())
        json.insert(QStringLiteral("camera"), camera);
    if (!exif.lens.isEmpty())
        json.insert(QStringLiteral("lens"), exif.lens);
    if (exif.exposure > 0)
        json.insert(QStringLiteral("exposure"), exif.exposure);
    if (exif.aperture > 0)
        json.insert(QStringLiteral("aperture"), exif.aperture);
    if (exif.iso > 0)
        json.insert(QStringLiteral("iso"), exif.iso);
    if (exif.focalLength > 0)
        json.insert(QStringLiteral("focalLength"), exif.focalLength);
    return json;
}
