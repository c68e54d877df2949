#pragma once

#include <QDateTime>
#include <QLocale>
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

// The exposure time as cameras show it, without its unit. Up to half a second
// it is the fraction "1/N", N the reciprocal to the nearest whole number
// (halves away from zero); above, where 1/N could only be 1/1 or 1/2 and
// would misstate the time, the seconds in locale with up to digits
// significant digits ("0.8", "2.5"). The N of the fraction is plain digits in
// every locale, as on the camera. Empty for 0 or less.
QString exposureTimeText(double seconds, const QLocale &locale = QLocale::c(), int digits = 6);

// The exposure facts on one line, each only when above 0: the exposure time
// followed by " s", "f/" and the aperture, "ISO " and the speed, the focal
// length followed by " mm"; numbers in the shortest form with up to 6
// significant digits, parts joined by ", " ("1/250 s, f/2.8, ISO 100, 50 mm").
// Empty when the camera wrote none of them.
QString exposureText(const ExifInfo &exif);
