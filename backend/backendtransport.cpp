#include "backend.h"

void Backend::togglePlay() {}

void Backend::play() {}

void Backend::pause() {}

void Backend::stop() {}

void Backend::seek(qint64) {}

void Backend::seekBy(qint64) {}

void Backend::seekFraction(double) {}

void Backend::startOver() {}

void Backend::stepFrame(int) {}

void Backend::changeRate(double) {}

void Backend::resetRate() {}

void Backend::toggleLoop() {}

void Backend::jumpChapter(int) {}

QString Backend::chapterAt(qint64) const
{
    return QString();
}

void Backend::seekTo(qint64) {}

void Backend::updateChapter() {}
