#include "backend.h"

bool Backend::playing() const
{
    return false;
}

bool Backend::loading() const
{
    return false;
}

void Backend::setVideoSink(QVideoSink *) {}

void Backend::setRhi(QRhi *) {}

void Backend::ensurePlayer() {}

void Backend::onVideoFrame(const QVideoFrame &) {}

void Backend::applyVideoSize(qint64, QSize, bool) {}

void Backend::onPlaybackStateChanged() {}

void Backend::onMediaStatusChanged() {}

void Backend::onPositionChanged(qint64) {}

void Backend::onDurationChanged(qint64) {}

void Backend::onSeekableChanged(bool) {}

void Backend::onHasVideoChanged(bool) {}

void Backend::onPlayerError() {}

void Backend::onPreviewInputChanged() {}

void Backend::startPreviews() {}

void Backend::onPreviewsReady(const QString &, const frames::PreviewLayout &) {}
