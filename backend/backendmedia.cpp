#include "backend.h"

void Backend::startLoadJob(const QString &) {}

void Backend::applyMediaInfo(const MediaInfo &, const QList<subtitles::SubtitleFile> &, qint64) {}

void Backend::updateMetadata() {}
