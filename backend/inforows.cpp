/*
 * Builds the info card's rows for a picture or for a video or song, and the short texts they are
 * made of. pictureRows and mediaRows pass each value to addRow, which drops an empty one, so a
 * text function returns an empty string to leave a row out. joinLabelParts does the same within a
 * row, dropping a blank part with its separator. Sizes, rates and durations of 0 are taken as
 * unknown.
 */
#include "inforows.h"

#include "exif.h"
#include "language.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QVariantMap>

#include <cmath>

namespace inforows {

namespace {

constexpr qint64 msPerHour = 3600000;
// Below this, megapixels say nothing useful about an icon or a thumbnail.
constexpr double minMegapixels = 0.1;

// Looks texts up in the translation context Backend; under another context the translations would
// not be found and the source text would show.
QString tr(const char *text)
{
    return QCoreApplication::translate("Backend", text);
}

QString dimensions(int width, int height)
{
    // Numbers go in without group separators, as in 1920 × 1080.
    return QStringLiteral("%1 \u00d7 %2").arg(width).arg(height);
}

QString dataSize(const QLocale &locale, qint64 bytes)
{
    // 1536 bytes give 1.50 KiB in an English locale.
    return locale.formattedDataSize(bytes, 2, QLocale::DataSizeIecFormat);
}

QString exposureRow(const QLocale &locale, const ExifInfo &exif)
{
    // Each value above 0 adds a part; with none, the joined text is empty and addRow leaves the
    // row out.
    QStringList parts;
    if (exif.exposure > 0)
        parts << tr("%1 s").arg(exposureTimeText(exif.exposure, locale, 3));
    // One decimal below 10, none from there: f/2.8 but f/11.
    if (exif.aperture > 0)
        parts << QStringLiteral("f/") + locale.toString(exif.aperture, 'f', exif.aperture < 10 ? 1 : 0);
    if (exif.iso > 0)
        parts << QStringLiteral("ISO ") + locale.toString(exif.iso);
    // focalLength35 wins when set; focalLength, rounded to whole millimetres, is the fallback.
    if (exif.focalLength35 > 0)
        parts << tr("%1 mm").arg(locale.toString(exif.focalLength35));
    else if (exif.focalLength > 0)
        parts << tr("%1 mm").arg(locale.toString(exif.focalLength, 'f', 0));
    return joinLabelParts(parts);
}

QString videoRow(const QLocale &locale, const MediaStream &stream)
{
    QStringList parts{codecName(stream)};
    if (stream.width > 0)
        parts << dimensions(stream.width, stream.height);
    if (stream.frameRate > 0) {
        // Whole rates print without decimals, others with three: 25 but 29.970.
        const bool whole = std::floor(stream.frameRate) == stream.frameRate;
        parts << tr("%1 fps").arg(locale.toString(stream.frameRate, 'f', whole ? 0 : 3));
    }
    return joinLabelParts(parts);
}

} // namespace

void addRow(QVariantList &rows, const QString &label, const QString &value)
{
    if (value.isEmpty())
        return;
    rows.append(QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}});
}

QVariantList pictureRows(const QString &fileName, const PictureInfo &picture)
{
    QVariantList rows;
    addRow(rows, tr("File"), fileName);
    if (picture.format.isEmpty())
        return rows;
    const QLocale locale;
    addRow(rows, tr("Format"), picture.format);

    const int width = picture.size.width(), height = picture.size.height();
    QString size = dimensions(width, height);
    // Converting width first keeps the product out of int, where a huge picture would overflow.
    // 4000 by 3000 gives 12.0 MP; 300 by 200 gives 0.06, too little to show.
    const double megapixels = double(width) * height / 1000000;
    if (!picture.vector && megapixels >= minMegapixels)
        size = joinLabelParts({size, tr("%1 MP").arg(locale.toString(megapixels, 'f', 1))});
    addRow(rows, tr("Dimensions"), size);

    if (picture.bytes > 0)
        addRow(rows, tr("Size"), dataSize(locale, picture.bytes));
    if (picture.animated)
        addRow(rows, tr("Frames"), locale.toString(picture.frames));
    const ExifInfo &exif = picture.exif;
    if (exif.taken.isValid())
        addRow(rows, tr("Taken"),
               joinLabelParts({locale.toString(exif.taken.date(), QLocale::LongFormat),
                               locale.toString(exif.taken.time(), QLocale::ShortFormat)}));
    addRow(rows, tr("Camera"), cameraName(exif));
    addRow(rows, tr("Lens"), exif.lens);
    addRow(rows, tr("Exposure"), exposureRow(locale, exif));
    return rows;
}

QVariantList mediaRows(const QString &fileName, const MediaInfo &media,
                       const QList<subtitles::SubtitleFile> &subtitleFiles)
{
    QVariantList rows;
    addRow(rows, tr("File"), fileName);
    if (!media.error.isEmpty()) {
        addRow(rows, tr("Problem"), media.error);
        return rows;
    }
    const QLocale locale;
    addRow(rows, tr("Title"), media.title);
    addRow(rows, tr("Container"), media.format);
    // Duration is in seconds: 83.5 becomes 83500 ms, shown as 01:23.
    if (media.duration > 0)
        addRow(rows, tr("Duration"), clockText(qint64(media.duration * 1000)));
    if (media.size > 0)
        addRow(rows, tr("Size"), dataSize(locale, media.size));
    if (media.bitRate > 0)
        addRow(rows, tr("Bit rate"), tr("%1 kb/s").arg(locale.toString(media.bitRate / 1000)));

    // Audio and subtitles are numbered separately, by order among their own kind: streams audio,
    // subtitle, audio give Audio 1, Subtitles 1, Audio 2.
    int audio = 0, subtitle = 0;
    for (const MediaStream &stream : media.streams) {
        // An attached picture, such as cover art, is stored as a video stream but is no video to
        // list.
        if (stream.type == QLatin1String("video") && !stream.attachedPic) {
            addRow(rows, tr("Video"), videoRow(locale, stream));
        } else if (stream.type == QLatin1String("audio")) {
            addRow(rows, tr("Audio %1").arg(++audio),
                   joinLabelParts({languageName(stream.language), stream.title, codecName(stream),
                                   channelLabel(stream)}));
        } else if (stream.type == QLatin1String("subtitle")) {
            // An empty last part adds nothing for a text subtitle; any other is marked as not
            // supported.
            addRow(rows, tr("Subtitles %1").arg(++subtitle),
                   joinLabelParts({languageName(stream.language), stream.title, codecName(stream),
                                   isTextSubtitle(stream) ? QString() : tr("not supported")}));
        }
    }
    // These rows share one unnumbered label, and the file name tells them apart.
    for (const subtitles::SubtitleFile &file : subtitleFiles)
        addRow(rows, tr("Subtitle file"), QFileInfo(file.path).fileName());
    if (!media.chapters.isEmpty())
        addRow(rows, tr("Chapters"), QString::number(media.chapters.size()));
    return rows;
}

QString codecName(const MediaStream &stream)
{
    // Built once, on the first call. Keys must match the codec's text exactly, lower case
    // included; two PCM keys share one name.
    static const QHash<QString, QString> names = {
        {QStringLiteral("h264"), QStringLiteral("H.264")},
        {QStringLiteral("hevc"), QStringLiteral("HEVC")},
        {QStringLiteral("av1"), QStringLiteral("AV1")},
        {QStringLiteral("vp9"), QStringLiteral("VP9")},
        {QStringLiteral("vp8"), QStringLiteral("VP8")},
        {QStringLiteral("mpeg4"), QStringLiteral("MPEG-4")},
        {QStringLiteral("mpeg2video"), QStringLiteral("MPEG-2")},
        {QStringLiteral("mpeg1video"), QStringLiteral("MPEG-1")},
        {QStringLiteral("prores"), QStringLiteral("ProRes")},
        {QStringLiteral("theora"), QStringLiteral("Theora")},
        {QStringLiteral("wmv3"), QStringLiteral("WMV")},
        {QStringLiteral("aac"), QStringLiteral("AAC")},
        {QStringLiteral("opus"), QStringLiteral("Opus")},
        {QStringLiteral("vorbis"), QStringLiteral("Vorbis")},
        {QStringLiteral("mp3"), QStringLiteral("MP3")},
        {QStringLiteral("flac"), QStringLiteral("FLAC")},
        {QStringLiteral("ac3"), QStringLiteral("Dolby Digital")},
        {QStringLiteral("eac3"), QStringLiteral("Dolby Digital Plus")},
        {QStringLiteral("truehd"), QStringLiteral("Dolby TrueHD")},
        {QStringLiteral("dts"), QStringLiteral("DTS")},
        {QStringLiteral("alac"), QStringLiteral("ALAC")},
        {QStringLiteral("pcm_s16le"), QStringLiteral("PCM")},
        {QStringLiteral("pcm_s24le"), QStringLiteral("PCM")},
        {QStringLiteral("subrip"), QStringLiteral("SubRip")},
        {QStringLiteral("ass"), QStringLiteral("ASS")},
        {QStringLiteral("ssa"), QStringLiteral("SSA")},
        {QStringLiteral("webvtt"), QStringLiteral("WebVTT")},
        {QStringLiteral("mov_text"), QStringLiteral("MP4 text")},
        {QStringLiteral("hdmv_pgs_subtitle"), QStringLiteral("PGS")},
        {QStringLiteral("dvd_subtitle"), QStringLiteral("VobSub")},
        {QStringLiteral("dvb_subtitle"), QStringLiteral("DVB")},
        {QStringLiteral("mjpeg"), QStringLiteral("JPEG")},
        {QStringLiteral("png"), QStringLiteral("PNG")},
    };
    // An unlisted codec such as dnxhd shows as DNXHD; an empty one stays empty, and joinLabelParts
    // drops it.
    return names.value(stream.codec, stream.codec.toUpper());
}

QString channelLabel(const MediaStream &stream)
{
    // Cuts the layout at its first bracket: 5.1(side) becomes 5.1.
    const QString layout = stream.channelLayout.section(QLatin1Char('('), 0, 0);
    if (layout == QLatin1String("mono") || stream.channels == 1)
        return tr("mono");
    if (layout == QLatin1String("stereo") || stream.channels == 2)
        return tr("stereo");
    // Only layouts that begin with a digit are shown as they are; a named one such as quad falls
    // through to its channel count, 4.
    if (!layout.isEmpty() && layout.at(0).isDigit())
        return layout;
    if (stream.channels > 0)
        return QString::number(stream.channels);
    return QString();
}

QString joinLabelParts(const QStringList &parts)
{
    QStringList kept;
    for (const QString &part : parts) {
        // English, a blank title and AAC give English · AAC, with no doubled dot for the gap.
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            kept << trimmed;
    }
    return kept.join(QStringLiteral(" \u00b7 "));
}

QString clockText(qint64 ms)
{
    // Whole seconds, rounded down, so 59999 ms is still 00:59.
    const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
    const auto twoDigits = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    // 3599999 ms gives 59:59 and 3600000 gives 1:00:00, so minutes never reach 60 here.
    if (ms < msPerHour)
        return twoDigits(seconds / 60) + QLatin1Char(':') + twoDigits(seconds % 60);
    // The minutes divide first and then wrap: 3725 seconds are 62 minutes, leaving 2, so 1:02:05.
    return QString::number(seconds / 3600) + QLatin1Char(':') + twoDigits(seconds / 60 % 60)
        + QLatin1Char(':') + twoDigits(seconds % 60);
}

} // namespace inforows
