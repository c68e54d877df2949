#pragma once

#include "mediainfo.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <atomic>

// Runs ffprobe on path and reads its answer. Blocks the calling thread for at
// most about timeoutMs, plus 5 s for the start and 1 s for a kill; needs no
// event loop. cancel (may be null) is polled every 100 ms and only read.
// Never throws: every failure comes back as error with path set.
MediaInfo probeMedia(const QString &path, int timeoutMs, const std::atomic<bool> *cancel);

// Reads ffprobe's JSON answer (format, streams and chapters). Missing or odd
// members leave defaults; only an unreadable or empty answer is an error.
MediaInfo parseProbeJson(const QByteArray &output, const QString &path);

// The tag name of object's "tags" whatever its case, trimmed; a null string
// when absent. Keys are visited in the object's sorted order, so "TITLE"
// wins over "Title", and that over "title".
QString probeTag(const QJsonObject &object, const char *name);

// ffprobe's rate text such as "30000/1001" or "25"; 0 when it is no rate.
double parseRate(const QString &text);
