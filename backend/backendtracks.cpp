#include "backend.h"

QString Backend::subtitleLabel() const
{
    return QString();
}

QString Backend::audioLabel() const
{
    return QString();
}

void Backend::cycleSubtitles() {}

void Backend::cycleAudio() {}

void Backend::onPlayerTracksChanged() {}

void Backend::onSinkSubtitleText(const QString &) {}

void Backend::setupTracks() {}

void Backend::updateTrackLabels() {}

void Backend::setAudioTrack(int, bool) {}

void Backend::setSubtitleTrack(int, bool) {}

void Backend::loadCues(int) {}

void Backend::updateSubtitleText() {}
