#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace frames {

// The exact frame of the video at path at the given second (negative counts
// as 0), decoded; a null image on failure with *error (when given) set.
QImage grabFrame(const QString &path, QString *error, double seconds);

// Writes image as a PNG at path atomically: on failure whatever was there
// stays as it was. A new file gets 0666 less the umask; an existing one keeps
// its permissions.
bool savePng(const QImage &image, const QString &path, QString *error);

// Hands a complete PNG file to the Wayland clipboard through wl-copy. The
// callers word the failure themselves.
bool copyPng(const QByteArray &png);
// Whether copyPng can work here: wl-copy is found and there is a Wayland
// display. Lets a caller skip encoding a PNG nobody will take.
bool canCopyPng();

} // namespace frames
