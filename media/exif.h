#pragma once

#include <QDateTime>
#include <QString>

// The camera facts a photo's EXIF block may carry. Every field left at its
// default means the file did not say (or said it in a way we could not read).
struct ExifInfo
{
    QDateTime taken; // the camera's own clock, read as local time
    QString make;
    QString model;
    QString lens;
    double exposure = 0;    // seconds
    double aperture = 0;    // f-number
    double focalLength = 0; // millimetres
    int focalLength35 = 0;  // millimetres, 35 mm equivalent
    int iso = 0;

    bool isEmpty() const;
};

// Finds the EXIF block of a JPEG, PNG, WebP or bare TIFF file and reads it.
// Reads only headers and the block itself; never fails, damage just leaves
// fields empty.
ExifInfo readExif(const QString &path);

// Make and model as one text, without repeating the brand when the model
// already starts with it.
QString cameraName(const ExifInfo &exif);
