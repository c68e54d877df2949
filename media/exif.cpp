#include "exif.h"

#include "exifsearch.h"

#include <QFile>

bool ExifInfo::isEmpty() const
{
    return !taken.isValid() && make.isEmpty() && model.isEmpty() && lens.isEmpty() && exposure <= 0
        && aperture <= 0 && focalLength <= 0 && focalLength35 <= 0 && iso <= 0;
}

ExifInfo readExif(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ExifInfo();
    return exif::readExifFrom(file);
}

QString cameraName(const ExifInfo &exif)
{
    if (exif.model.isEmpty())
        return exif.make;
    if (exif.make.isEmpty())
        return exif.model;
    // Makers register long company names ("ACME CORPORATION") and usually
    // repeat the brand in the model; one word of it is enough.
    const QString brand = exif.make.section(QLatin1Char(' '), 0, 0);
    if (exif.model.startsWith(brand, Qt::CaseInsensitive))
        return exif.model;
    return brand + QLatin1Char(' ') + exif.model;
}
