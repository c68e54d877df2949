#include "mediakind.h"

#include <QImageReader>

namespace {

QSet<QString> setOf(std::initializer_list<const char *> names)
{
    QSet<QString> set;
    for (const char *name : names)
        set.insert(QString::fromLatin1(name));
    return set;
}

// The names every picture set holds, whatever plug-ins are installed.
const QSet<QString> &fixedPictureExtensions()
{
    static const QSet<QString> set = setOf({"jpg", "jpeg", "png", "gif", "webp", "bmp", "svg"});
    return set;
}

} // namespace

const QSet<QString> &videoExtensions()
{
    static const QSet<QString> set = setOf({"mkv", "mp4", "m4v", "mov", "webm", "avi", "wmv",
                                            "flv", "mpg", "mpeg", "m2ts", "mts", "ts", "ogv",
                                            "3gp", "3g2", "asf", "vob", "divx", "f4v"});
    return set;
}

const QSet<QString> &audioExtensions()
{
    static const QSet<QString> set = setOf({"mp3", "flac", "ogg", "oga", "opus", "m4a", "aac",
                                            "wav", "wma", "alac", "aiff", "aif", "ape", "mka",
                                            "wv"});
    return set;
}

QSet<QString> pictureExtensions()
{
    QSet<QString> set = fixedPictureExtensions();
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        set.insert(QString::fromLatin1(format).toLower());
    // A PDF reader must not make documents pictures, and no image plug-in may
    // claim a container that plays as video or sound.
    set.remove(QStringLiteral("pdf"));
    for (const QString &ext : videoExtensions())
        set.remove(ext);
    for (const QString &ext : audioExtensions())
        set.remove(ext);
    return set;
}

MediaKind mediaKind(const QString &path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (videoExtensions().contains(ext))
        return MediaKind::Video;
    if (audioExtensions().contains(ext))
        return MediaKind::Audio;
    // Qt lists its image readers only by loading every image plug-in there
    // is; the common names answer without that, so that a command on one
    // JPEG loads the JPEG reader alone.
    if (fixedPictureExtensions().contains(ext))
        return MediaKind::Picture;
    static const QSet<QString> pictures = pictureExtensions();
    if (pictures.contains(ext))
        return MediaKind::Picture;
    return MediaKind::None;
}

bool isPictureFile(const QString &path)
{
    return mediaKind(path) == MediaKind::Picture;
}
