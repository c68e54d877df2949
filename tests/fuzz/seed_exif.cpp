// Writes a starting corpus for fuzz_exif into the folder given as the first
// argument: each container with a full camera block, and the damage the
// reader must survive.

#include "exifwriter.h"

#include <QDir>
#include <QFile>

#include <cstdio>

// Builds small JPEG, PNG, WebP and bare TIFF files in memory, then writes each one under its own
// name, so that fuzzing starts from recognisable containers instead of random bytes. Two camera
// blocks are made once and wrapped in the different containers, while the damaged variants ask the
// writer for wrong entry counts, types or pointers. A failure ends the run with status 1 and
// leaves the seeds already written in place.
int main(int argc, char **argv)
{
    // The program name is itself an argument, so fewer than two means that no folder was given.
    if (argc < 2) {
        std::fprintf(stderr, "usage: seed_exif <folder>\n");
        return 1;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // Creates the folder with its missing parents and also succeeds when it already exists, so the
    // tool can run again over an old corpus.
    if (!dir.mkpath(QStringLiteral(".")))
        return 1;

    using W = TiffWriter;
    const QByteArray little = cameraTiff(true).block();
    const QByteArray big = cameraTiff(false).block();
    // The length is given because the text holds zero bytes; without it the array would stop after
    // the four letters.
    const QByteArray jfif = jpegSegment(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
    const QByteArray scan = jpegSegment(0xDA, QByteArray::fromHex("03010002110311003f00"));
    const QByteArray ihdr = pngChunk("IHDR", QByteArray::fromHex("00000001000000010806000000"));
    const QList<QPair<const char *, QByteArray>> seeds{
        {"jpeg-le", jpegFile({jfif, exifSegment(little), scan})},
        {"jpeg-be", jpegFile({exifSegment(big), scan})},
        {"jpeg-xmp-first", jpegFile({xmpSegment(), exifSegment(little)})},
        {"jpeg-fill", QByteArray("\xFF\xD8\xFF\xFF\xFF\x01\xFF\xD0") + exifSegment(big)},
        {"jpeg-scan-first", jpegFile({scan, exifSegment(little)})},
        {"jpeg-orientation", jpegFile({orientationSegment(6), scan})},
        {"png", pngFile({ihdr, pngChunk("eXIf", little), pngChunk("IEND", {})})},
        {"png-signature", pngFile({ihdr, pngChunk("eXIf", QByteArray("Exif\0\0", 6) + big), pngChunk("IEND", {})})},
        {"png-after-end", pngFile({ihdr, pngChunk("IEND", {}), pngChunk("eXIf", little)})},
        {"webp-odd", webpFile({riffChunk("VP8X", QByteArray(10, '\0')), riffChunk("ICCP", "abc"),
                               riffChunk("EXIF", little)})},
        {"webp-signature", webpFile({riffChunk("EXIF", QByteArray("Exif\0\0", 6) + big)})},
        {"tiff-le", little},
        {"tiff-be", big},
        {"tiff-ifd0-overrun", cameraTiff().entryCount(W::Ifd0, 300).block()},
        {"tiff-exif-overrun", cameraTiff(false).entryCount(W::Exif, 300).block()},
        {"tiff-exif-pointer-ifd", cameraTiff().exifPointerType(tifftype::Ifd).block()},
        {"tiff-numbers", W().srational(W::Exif, tag::ExposureTime, -1, 3)
                             .rational(W::Exif, tag::FNumber, 1, 0)
                             .shorts(W::Exif, tag::Iso, {200, 400})
                             .longs(W::Exif, tag::FocalLength35, {0xFFFFFFFF})
                             .text(W::Exif, tag::DateTimeOriginal, "    :  :     :  :  ")
                             .text(W::Ifd0, tag::DateTime, "2025:01:02 03:04:05")
                             .block()},
        {"tiff-pointing", W(false).pointing(W::Ifd0, tag::Make, tifftype::Ascii, 64, 0xFFFFFFF0)
                              .pointing(W::Exif, tag::ExposureTime, tifftype::Rational, 1, 2)
                              .block()},
    };
    for (const auto &[name, bytes] : seeds) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        // A failed write returns -1 and a short one a smaller count, so one comparison catches
        // both. Opening truncates, so a second run replaces seeds of the same name.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "seed_exif: cannot write %s\n", name);
            return 1;
        }
    }
    return 0;
}
