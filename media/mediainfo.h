#pragma once

#include <QJsonObject>
#include <QList>
#include <QSize>
#include <QString>

// One stream of a probed file, as ffprobe described it.
struct MediaStream
{
    int index = -1;
    QString type;  // ffprobe's codec type unchanged: "video", "audio", "subtitle", ...
    QString codec;
    QString language;  // as tagged, null for "und"
    QString title;
    int width = 0;  // the stream's own size, before any rotation
    int height = 0;
    int rotation = 0;  // degrees, as ffprobe signs them
    double frameRate = 0;
    int channels = 0;
    QString channelLayout;
    bool isDefault = false;
    bool attachedPic = false;  // a cover picture, not a video
};

struct MediaChapter
{
    double start = 0;  // seconds
    double end = 0;
    QString title;
};

// What one ffprobe run learnt about a file. error is empty on success; on
// failure it is a sentence for the user, or ffprobe's own last error line.
struct MediaInfo
{
    QString error;
    bool toolMissing = false;
    QString path;  // exactly as the caller gave it, failures included
    QString format;  // the container's long name
    QString title;
    QString artist;
    double duration = 0;  // seconds
    qint64 size = 0;  // bytes
    qint64 bitRate = 0;  // bits per second
    QList<MediaStream> streams;
    QList<MediaChapter> chapters;
};

// The first real video stream, cover pictures skipped; null when none. The
// pointer lives as long as the record's stream list is left unchanged.
const MediaStream *firstVideoStream(const MediaInfo &info);

// The stream's picture as shown: width and height swapped when it is turned
// by a quarter turn either way.
QSize shownSize(const MediaStream &stream);

// Copies of the streams of exactly this type, in order; asked for "video",
// cover pictures are left out.
QList<MediaStream> streamsOfType(const MediaInfo &info, const QString &type);

// Only text subtitles can be shown; bitmap ones (DVD, PGS) cannot.
bool isTextSubtitle(const MediaStream &stream);

// The media object that `info --json` prints. Flags that are false and texts
// that are empty are left out rather than written.
QJsonObject mediaInfoJson(const MediaInfo &info);
