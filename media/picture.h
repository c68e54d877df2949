#pragma once

#include "exif.h"

#include <QImage>
#include <QJsonObject>
#include <QSize>
#include <QString>

// What a picture file holds, learnt from its header without decoding pixels.
struct PictureInfo
{
    // Empty for a readable picture; "<name> can't be read." for a file we
    // may not open, else "Not a picture format Pelmora can read: <name>".
    QString error;
    QString format; // display name, such as "JPEG"
    QSize size;     // as displayed: EXIF orientation applied; -1 x -1 when unknown
    qint64 bytes = 0;
    int frames = 1;
    bool animated = false;
    bool transparent = false;
    bool vector = false;
    ExifInfo exif;
};

PictureInfo probePicture(const QString &path);

// Decodes the picture upright (EXIF orientation), then turns it by the
// user's rotation in degrees, clockwise for positive values. On failure
// returns a null image and, when error is given, "<name> can't be read." for
// a file we may not open, else the reader's message.
QImage loadPicture(const QString &path, int rotation, QString *error);

// The picture object of the info command's JSON output.
QJsonObject pictureJson(const PictureInfo &info);
