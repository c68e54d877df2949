#pragma once

#include <QString>

// One step that undoing a move to the Trash takes back.
struct TrashEntry
{
    QString path;         // where the file was, absolute
    QString trashedPath;  // where the Trash keeps it
    int playlistIndex = -1;
};

// Moves a file to the freedesktop Trash of the data home. Returns its path
// inside the Trash, or empty when it could not be moved (the file is then
// where it was).
QString moveToTrash(const QString &path);

// Puts a trashed file back where it was and drops its Trash information.
// Refuses when something now stands at the old path.
bool restoreFromTrash(const TrashEntry &entry);
