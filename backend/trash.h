#pragma once

#include <QString>

// One step that undoing a move to the Trash takes back.
struct TrashEntry
{
    QString path;         // where the file was, absolute
    QString trashedPath;  // where the Trash keeps it
    int playlistIndex = -1;
};
