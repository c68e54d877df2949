/*
 * Answers questions about a probed media record and turns the record into JSON. Cover pictures sit
 * in the stream list as "video" streams with attachedPic set, so the lookups for real video test
 * both, while the JSON keeps them and marks them. mediaInfoJson passes each stream to streamJson,
 * which asks isTextSubtitle about subtitles. The functions read only the record handed in and
 * share nothing but a constant codec table.
 */
#include "mediainfo.h"

#include <QJsonArray>
#include <QSet>

#include <cstdlib>

const MediaStream *firstVideoStream(const MediaInfo &info)
{
    // The address returned points into info's own list, so a temporary MediaInfo must not be
    // passed when the result is kept.
    for (const MediaStream &stream : info.streams) {
        if (stream.type == QLatin1String("video") && !stream.attachedPic)
            return &stream;
    }
    return nullptr;
}

QSize shownSize(const MediaStream &stream)
{
    // Widened first: the magnitude of the lowest int does not fit an int.
    const bool turned = std::abs(qint64(stream.rotation)) % 180 == 90;
    // Angles of 90, -90, 270 and 450 all leave 90 here and swap the sides: 1920 x 1080 at -90
    // becomes 1080 x 1920. Angles of 180 or 45 leave the size as it is.
    return turned ? QSize(stream.height, stream.width) : QSize(stream.width, stream.height);
}

QList<MediaStream> streamsOfType(const MediaInfo &info, const QString &type)
{
    const bool video = type == QLatin1String("video");
    QList<MediaStream> result;
    for (const MediaStream &stream : info.streams) {
        // The cover test applies only when "video" was asked for; for other types the flag is
        // ignored.
        if (stream.type == type && !(video && stream.attachedPic))
            result.append(stream);
    }
    return result;
}

bool isTextSubtitle(const MediaStream &stream)
{
    // Built on the first call and only read afterwards. Names match exactly, in lower case, and a
    // codec that is not listed counts as not text.
    static const QSet<QString> textCodecs{
        QStringLiteral("subrip"),   QStringLiteral("srt"),        QStringLiteral("ass"),
        QStringLiteral("ssa"),      QStringLiteral("webvtt"),     QStringLiteral("mov_text"),
        QStringLiteral("text"),     QStringLiteral("microdvd"),   QStringLiteral("subviewer"),
        QStringLiteral("subviewer1"), QStringLiteral("realtext"), QStringLiteral("sami"),
        QStringLiteral("stl"),      QStringLiteral("jacosub"),    QStringLiteral("mpl2"),
        QStringLiteral("pjs"),      QStringLiteral("vplayer"),    QStringLiteral("eia_608"),
    };
    return stream.type == QLatin1String("subtitle") && textCodecs.contains(stream.codec);
}

namespace {

QJsonObject streamJson(const MediaStream &stream)
{
    QJsonObject object{
        {QStringLiteral("index"), stream.index},
        {QStringLiteral("type"), stream.type},
        {QStringLiteral("codec"), stream.codec},
    };
    // An absent key means that the file carried no such tag; index, type and codec above are
    // written in every case.
    if (!stream.language.isEmpty())
        object.insert(QStringLiteral("language"), stream.language);
    if (!stream.title.isEmpty())
        object.insert(QStringLiteral("title"), stream.title);
    // Each type adds its own fields; a stream of another type keeps just the common ones.
    if (stream.type == QLatin1String("video")) {
        object.insert(QStringLiteral("width"), stream.width);
        object.insert(QStringLiteral("height"), stream.height);
        object.insert(QStringLiteral("frameRate"), stream.frameRate);
        if (stream.attachedPic)
            object.insert(QStringLiteral("coverArt"), true);
    } else if (stream.type == QLatin1String("audio")) {
        object.insert(QStringLiteral("channels"), stream.channels);
        if (!stream.channelLayout.isEmpty())
            object.insert(QStringLiteral("channelLayout"), stream.channelLayout);
    } else if (stream.type == QLatin1String("subtitle")) {
        // Written for false as well as true, unlike the flags, so that a bitmap subtitle is marked
        // as such.
        object.insert(QStringLiteral("text"), isTextSubtitle(stream));
    }
    if (stream.isDefault)
        object.insert(QStringLiteral("default"), true);
    return object;
}

} // namespace

QJsonObject mediaInfoJson(const MediaInfo &info)
{
    QJsonArray streams;
    for (const MediaStream &stream : info.streams)
        streams.append(streamJson(stream));
    QJsonArray chapters;
    for (const MediaChapter &chapter : info.chapters) {
        chapters.append(QJsonObject{
            {QStringLiteral("start"), chapter.start},
            {QStringLiteral("end"), chapter.end},
            {QStringLiteral("title"), chapter.title.isNull() ? QStringLiteral("") : chapter.title},
        });
    }
    // Numbers are written even when they are 0. The record's error and toolMissing are not carried
    // over, so a caller has to tell a failed probe apart before using this object.
    QJsonObject object{
        {QStringLiteral("path"), info.path},
        {QStringLiteral("format"), info.format.isNull() ? QStringLiteral("") : info.format},
        {QStringLiteral("duration"), info.duration},
        {QStringLiteral("size"), info.size},
        {QStringLiteral("bitRate"), info.bitRate},
        {QStringLiteral("streams"), streams},
        {QStringLiteral("chapters"), chapters},
    };
    if (!info.title.isEmpty())
        object.insert(QStringLiteral("title"), info.title);
    if (!info.artist.isEmpty())
        object.insert(QStringLiteral("artist"), info.artist);
    return object;
}
