/*
 * Reads a photo's camera facts through exif::readExifFrom and words them for display. The number
 * and text functions share one convention: an empty string or a value of 0 or less means the fact
 * is absent and is left out of the result.
 */
#include "exif.h"

#include "exifsearch.h"

#include <QFile>
#include <QStringList>

#include <cmath>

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
    // With the make "ACME CORPORATION", a model "Acme X1" is returned as it is, while "X1" becomes
    // "ACME X1".
    if (exif.model.startsWith(brand, Qt::CaseInsensitive))
        return exif.model;
    return brand + QLatin1Char(' ') + exif.model;
}

QString exposureTimeText(double seconds, const QLocale &locale, int digits)
{
    // Written as a negation so that NaN, which fails every comparison, also ends here.
    if (!(seconds > 0))
        return QString();
    if (seconds > 0.5)
        return locale.toString(seconds, 'g', digits);
    // Rounding absorbs an inexact stored time: 0.0333 has the reciprocal 30.03 and reads "1/30".
    return QStringLiteral("1/") + QString::number(std::llround(1 / seconds));
}

QString exposureText(const ExifInfo &exif)
{
    const auto number = [](double value) { return QString::number(value, 'g', 6); };
    QStringList parts;
    if (exif.exposure > 0)
        parts << exposureTimeText(exif.exposure) + QStringLiteral(" s");
    if (exif.aperture > 0)
        parts << QStringLiteral("f/") + number(exif.aperture);
    if (exif.iso > 0)
        parts << QStringLiteral("ISO %1").arg(exif.iso);
    if (exif.focalLength > 0)
        parts << number(exif.focalLength) + QStringLiteral(" mm");
    return parts.join(QLatin1String(", "));
}
