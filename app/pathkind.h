#pragma once

#include <QString>

// What a command-line path names, following links: the commands read and
// write regular files only, and say what else they were given.
enum class PathKind { Missing, File, Folder, Pipe, Socket, Device };

PathKind pathKind(const QString &path);

// "a folder", "a named pipe", "a socket" or "a device"; empty for a regular
// file or nothing.
QString pathKindText(PathKind kind);

// The one line for an input that is not a regular file: "No such file: "
// and the name as typed, or the name followed by what it is ("clips is a
// folder, not a file."). Empty for a regular file.
QString notAFileMessage(const QString &onDisk, const QString &typed);
