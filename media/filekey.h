#pragma once

#include <QString>

// The identity of one version of one media file: 32 lower-case hex digits
// derived from its absolute path, size and modification time, so that any
// change to the file yields a new key. Null for a file that does not exist.
QString fileKey(const QString &mediaPath);
