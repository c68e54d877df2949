#pragma once

#include <QList>
#include <QString>

#include <atomic>

namespace subtitles {

// One timed piece of subtitle text.
struct Cue
{
    qint64 startMs = 0;
    // Exclusive: the first millisecond at which the text is gone again.
    qint64 endMs = 0;
    // Plain lines joined by line feeds; never empty.
    QString text;
    // The largest endMs of this cue and of every cue before it, which lets a
    // lookup stop walking back as soon as nothing earlier can still show.
    qint64 maxEndMs = 0;
};

// A subtitle file lying beside a video.
struct SubtitleFile
{
    QString path;
    // Lower-case language code from the file name, or empty.
    QString language;
    // What the user sees for the track.
    QString label;
};

// The subtitle files named after a video in its folder, in natural order of
// their paths.
QList<SubtitleFile> sidecarFiles(const QString &videoPath);

// Milliseconds of "h:mm:ss.mmm" or "mm:ss,mmm"; -1 when the text has another
// shape or a value too large for any medium.
qint64 parseTime(const QString &text);

// Cues of WebVTT or SubRip text, ordered by start (input order among equal
// starts). Malformed cues are dropped.
QList<Cue> parse(const QString &text);

// Subtitle stream number `stream` (counted among the file's subtitle streams)
// of a media or subtitle file, converted by ffmpeg. Blocks while ffmpeg runs;
// empty with *error set on failure, empty without it when cancelled before
// the start.
QList<Cue> load(const QString &path, int stream, QString *error = nullptr,
                const std::atomic<bool> *cancel = nullptr);

// The text on screen at a position: every cue showing then, in start order,
// one under another. Empty when none shows.
QString textAt(const QList<Cue> &cues, qint64 positionMs);

} // namespace subtitles
