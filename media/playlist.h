#pragma once

#include <QString>
#include <QStringList>

// Sorts paths by file name the way people count: numbers by value, case
// ignored, collated for the current default locale. Equal names fall back to
// a case-sensitive comparison of the whole path, so the order is total.
void sortNaturally(QStringList &paths);

// The playlist around an opened file: the media of its folder that suit it
// (pictures never among songs, songs never among pictures), in natural order.
// The file itself is always part of it.
QStringList folderSiblings(const QString &file);

// The playlist of an opened folder: its pictures or its songs, whichever are
// more (songs on a tie), together with all its videos, in natural order.
QStringList folderMedia(const QString &folder);
