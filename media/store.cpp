#include "store.h"

#include "statelocation.h"
#include "storewrite.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>

QString positionsPath(const QString &overridePath)
{
    if (!overridePath.isEmpty())
        return overridePath;
    return genericStateLocation() + QStringLiteral("/pelmora/positions.json");
}

QJsonObject readStore(const QString &storePath)
{
    // Writers replace the file by renaming a whole new one over it, so an
    // unlocked read sees either the old or the new version, never a mix.
    QFile file(storePath);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

qint64 loadPosition(const QString &storePath, const QString &mediaPath)
{
    const QString key = fileKey(mediaPath);
    if (key.isEmpty())
        return -1;
    const QJsonObject entry =
        readStore(storePath).value(QLatin1String("files")).toObject().value(key).toObject();
    // A position that is not a whole number was not written by us: no resume.
    return entry.value(QLatin1String("position")).toInteger(-1);
}

QJsonObject loadPreferences(const QString &storePath)
{
    return readStore(storePath).value(QLatin1String("preferences")).toObject();
}

void storePosition(const QString &storePath, const QString &key, qint64 positionMs)
{
    writeStoreLocked(storePath, [&](QJsonObject &root) {
        QJsonObject files = root.value(QLatin1String("files")).toObject();
        files.insert(key, QJsonObject{{QStringLiteral("position"), positionMs},
                                      {QStringLiteral("at"), QDateTime::currentSecsSinceEpoch()}});
        root.insert(QLatin1String("files"), files);
    });
}

void forgetPosition(const QString &storePath, const QString &mediaPath)
{
    const QString key = fileKey(mediaPath);
    if (key.isEmpty())
        return;
    // Forgetting is what happens for every short clip, so it must not create
    // folders, lock files or stores when there is nothing to forget.
    if (!readStore(storePath).value(QLatin1String("files")).toObject().contains(key))
        return;
    writeStoreLocked(storePath, [&](QJsonObject &root) {
        QJsonObject files = root.value(QLatin1String("files")).toObject();
        files.remove(key);
        root.insert(QLatin1String("files"), files);
    });
}

void rememberPosition(const QString &storePath, const QString &mediaPath, qint64 positionMs,
                      qint64 durationMs)
{
    if (durationMs > 299999) {
        // durationMs * 95 / 100 without the overflow of the product for absurd durations.
        const qint64 limit = durationMs / 100 * 95 + durationMs % 100 * 95 / 100;
        if (positionMs > 0 && positionMs < limit) {
            const QString key = fileKey(mediaPath);
            if (!key.isEmpty())
                storePosition(storePath, key, positionMs);
            return;
        }
    }
    forgetPosition(storePath, mediaPath);
}

void mergePreferences(const QString &storePath, const QJsonObject &changes)
{
    writeStoreLocked(storePath, [&](QJsonObject &root) {
        QJsonObject preferences = root.value(QLatin1String("preferences")).toObject();
        for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
            preferences.insert(it.key(), it.value());
        root.insert(QLatin1String("preferences"), preferences);
    });
}

void savePreferences(const QString &storePath, const QJsonObject &changes)
{
    if (!changes.isEmpty())
        mergePreferences(storePath, changes);
}

void savePreference(const QString &storePath, const QString &name, const QJsonValue &value)
{
    QJsonObject changes;
    changes.insert(name, value);
    savePreferences(storePath, changes);
}
