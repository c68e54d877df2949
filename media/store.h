#pragma once

#include "filekey.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// One small JSON file, shared by every running copy of the program, holds the
// resume positions of long media (under "files", keyed by fileKey) and the
// user's preferences (under "preferences"). Every call reads the file afresh;
// every write rereads it under a lock file and replaces it atomically, so that
// readers need no lock and writers never lose each other's entries. Failures
// are silent: a store that cannot be read reads as empty, a write that cannot
// be made is dropped.

// overridePath when not empty, else positions.json in the program's folder
// under the generic state location.
QString positionsPath(const QString &overridePath = QString());

QJsonObject readStore(const QString &storePath);
// The resume position in ms, -1 when none is stored for this version of the file.
qint64 loadPosition(const QString &storePath, const QString &mediaPath);
QJsonObject loadPreferences(const QString &storePath);

void storePosition(const QString &storePath, const QString &key, qint64 positionMs);
void forgetPosition(const QString &storePath, const QString &mediaPath);
// Keeps the position only where resuming is worth it: media of at least five
// minutes left after the start and before 95 % of the way; forgets it otherwise.
void rememberPosition(const QString &storePath, const QString &mediaPath, qint64 positionMs,
                      qint64 durationMs);

void mergePreferences(const QString &storePath, const QJsonObject &changes);
void savePreferences(const QString &storePath, const QJsonObject &changes);
void savePreference(const QString &storePath, const QString &name, const QJsonValue &value);
