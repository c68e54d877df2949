#pragma once

#include <QImage>
#include <QString>

#include <atomic>

class QThreadPool;

// Posters and filmstrips: the still and the ten flip-book frames that the
// folder grid shows for a video, built once and kept in the preview cache
// (previewcache.h). Every function blocks while ffmpeg runs and may be called
// from any thread; cancel, when given, stops the work early with a null image.
namespace frames {

// One still 3 seconds in (the first frame of a shorter video), 640 pixels
// wide, cached on disk.
QImage poster(const QString &videoPath, const std::atomic<bool> *cancel);
// The ten frames side by side, cached on disk and in memory.
QImage makeFilmstrip(const QString &videoPath, const std::atomic<bool> *cancel);
// Frame index (0 to 9) of the strip, made first when needed.
QImage filmstripFrame(const QString &videoPath, int index, const std::atomic<bool> *cancel);
// True when nothing more can be done about the video's strip.
bool filmstripSettled(const QString &videoPath);

// The pool that strips are built on, apart from the global one.
QThreadPool *filmstripPool();

} // namespace frames
