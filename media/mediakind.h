#pragma once

#include <QSet>
#include <QString>

// What a file is, judged by its extension alone. The numbers are part of the
// interface: callers compare with them.
enum class MediaKind : int { None = 0, Picture = 1, Video = 2, Audio = 3 };

const QSet<QString> &videoExtensions();
const QSet<QString> &audioExtensions();
// Built anew on every call from the image readers installed right now;
// mediaKind keeps its first answer for the rest of the process.
QSet<QString> pictureExtensions();

MediaKind mediaKind(const QString &path);
bool isPictureFile(const QString &path);
