#pragma once

#include <QString>

// What a path names, following links. Only a regular file is ever opened:
// opening a named pipe waits for a writer, and a device or socket may wait
// forever or never end, so every path from outside is sorted here first.
// Looking costs one stat() and opens nothing.
enum class PathKind {
    Missing,     // nothing there
    Unreachable, // a folder on the way may not be entered, so whether it exists is not known
    File,
    Folder,
    Pipe,
    Socket,
    Device,
};

PathKind pathKind(const QString &path);

// "a folder", "a named pipe", "a socket" or "a device"; empty for a regular
// file or nothing.
QString pathKindText(PathKind kind);

// The one line for an input that is not a regular file: "No such file: "
// and the name as typed, or the name followed by what it is ("clips is a
// folder, not a file."). Empty for a regular file.
QString notAFileMessage(const QString &onDisk, const QString &typed);
