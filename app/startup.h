#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

struct MediaInfo;

// How the window starts, decided from the command line's first file alone.
struct StartPlan
{
    QStringList files;  // the files to open, without a leading "open"
    QUrl firstUrl;      // the first file as a URL; empty without files
    bool hold = false;  // a picture or a folder: opened at once, window held hidden
    bool probe = false; // another local file (no pipe, socket or device): its shape is probed first
};

// arguments without the program name; relative names resolve against
// currentFolder. Reads the file system only to tell what the first file is.
StartPlan planStart(const QStringList &arguments, const QString &currentFolder);

// What the QML's openAt receives after the start-up probe: the first video
// stream's size as shown (turned by a quarter turn), or -1 x -1 and whether
// the file is a song (probed fine, no video stream).
struct OpenAtArguments
{
    int width = -1;
    int height = -1;
    bool song = false;

    bool operator==(const OpenAtArguments &) const = default;
};

OpenAtArguments openAtArguments(const MediaInfo &info);
