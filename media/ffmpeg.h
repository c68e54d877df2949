#pragma once

#include "toolprocess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>

namespace frames {

// Runs ffmpeg quietly with args after its fixed prefix and returns everything
// it wrote to standard output, or empty on any failure. Blocks the calling
// thread; checks cancel before starting and every 100 ms while waiting. On a
// failure that was not a cancel before the start, *error (when given) gets one
// text: a missing tool, a time-out, or ffmpeg's own last error line. Belongs
// to the frame, poster and preview code; nothing outside media/ calls it.
QByteArray ffmpeg(const QStringList &args, int timeoutMs, QString *error, ChildPriority priority,
                  const std::atomic<bool> *cancel);

} // namespace frames
