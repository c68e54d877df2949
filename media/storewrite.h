#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

// Internal to the store: the read-modify-write that every writer shares.

// Never more entries than this under "files".
inline constexpr int maxStoredFiles = 500;
// How long a writer waits for another process's lock before dropping its write.
inline constexpr int storeLockWaitMs = 2000;
// A lock file older than this is taken to be left behind by a dead writer.
inline constexpr int storeStaleLockMs = 5000;
// A lock file that names no owner and is older than this was left by a
// writer killed between making it and writing its name into it; a live
// writer names itself within microseconds.
inline constexpr int storeAbandonedLockMs = 1000;

// Takes the lock, rereads the store, applies change to the root, prunes
// "files" and replaces the file; temporary files that killed writers left
// beside the store go on the way. Does nothing when the lock is not obtained
// in time or the new file cannot be made.
void writeStoreLocked(const QString &storePath, const std::function<void(QJsonObject &root)> &change);
