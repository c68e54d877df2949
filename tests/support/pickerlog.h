#pragma once

#include "filepicker.h"

#include <QStringList>
#include <QUrl>

// Writes down every outcome of a file chooser as one line, in order:
// "openSelected URL URL...", "saveSelected URL", "cancelled" or
// "failed MESSAGE", with URLs fully encoded. Needs the backend library, so
// only backend tests include it.
class PickerLog
{
public:
    explicit PickerLog(FilePicker &picker)
    {
        QObject::connect(&picker, &FilePicker::openSelected, &picker, [this](const QList<QUrl> &urls) {
            QStringList line{QStringLiteral("openSelected")};
            for (const QUrl &url : urls)
                line << QString::fromLatin1(url.toEncoded());
            lines << line.join(QLatin1Char(' '));
        });
        QObject::connect(&picker, &FilePicker::saveSelected, &picker, [this](const QUrl &url) {
            lines << QStringLiteral("saveSelected ") + QString::fromLatin1(url.toEncoded());
        });
        QObject::connect(&picker, &FilePicker::cancelled, &picker,
                         [this] { lines << QStringLiteral("cancelled"); });
        QObject::connect(&picker, &FilePicker::failed, &picker,
                         [this](const QString &message) { lines << QStringLiteral("failed ") + message; });
    }

    QStringList lines;
};
