#include "backend.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QtDebug>

#include <algorithm>
#include <utility>

bool Backend::playing() const
{
    // GStreamer stays in its playing state after an error; a medium that
    // cannot play is not playing.
    return m_player && m_medium.errorKind == NoError
           && m_player->playbackState() == QMediaPlayer::PlayingState;
}

bool Backend::loading() const
{
    return m_player && m_player->mediaStatus() == QMediaPlayer::LoadingMedia;
}

void Backend::ensurePlayer()
{
    if (m_player)
        return;
    m_player = new QMediaPlayer(this);
    if (m_options.audio) {
        m_audioOutput = new QAudioOutput(this);
        m_player->setAudioOutput(m_audioOutput);
        applyVolume();
    }
    auto *sink = new QVideoSink(this);
    m_player->setVideoSink(sink);
    m_frames.setPlayerSink(sink);
    connect(sink, &QVideoSink::videoFrameChanged, &m_frames, &FrameRelay::offer,
            Qt::DirectConnection);
    connect(sink, &QVideoSink::subtitleTextChanged, &m_tracks, &TrackState::setPlayerText);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this,
            &Backend::onPlaybackStateChanged);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &Backend::onMediaStatusChanged);
    connect(m_player, &QMediaPlayer::positionChanged, this, &Backend::onPositionChanged);
    connect(m_player, &QMediaPlayer::durationChanged, this, &Backend::onDurationChanged);
    connect(m_player, &QMediaPlayer::seekableChanged, this, &Backend::onSeekableChanged);
    connect(m_player, &QMediaPlayer::hasVideoChanged, this, &Backend::onHasVideoChanged);
    connect(m_player, &QMediaPlayer::tracksChanged, this, &Backend::onPlayerTracksChanged);
    connect(m_player, &QMediaPlayer::metaDataChanged, this, &Backend::updateMetadata);
    connect(m_player, &QMediaPlayer::errorOccurred, this, &Backend::onPlayerError);
    connect(m_player, &QMediaPlayer::sourceChanged, this, &Backend::onPlayerSourceChanged);
    // Qt 6.4 offers no pitch compensation; other rates change the pitch.
    emit playerReadyChanged();
}

void Backend::onPlayerSourceChanged()
{
    // Setting a source tears the old pipeline down before it returns, so
    // every frame and status from here on belongs to the new medium. The
    // empty source given first to load a file afresh is not the new medium.
    const bool current = !m_player || m_player->source() == m_source;
    m_frames.openGate(current);
    m_medium.onSource = current && !m_source.isEmpty();
    m_resume.sourceChanged();
}

QSize Backend::videoSize() const
{
    // The first frames and the player's metadata may come before the
    // rotation of a turned stream is known, and the window takes a video's
    // shape once: a local file's size is shown once the probe has said
    // whether the stream is turned.
    if (m_source.isLocalFile() && !m_medium.probed)
        return QSize(-1, -1);
    return m_medium.videoSize;
}

void Backend::applyVideoSize(qint64 generation, QSize size, bool rotated)
{
    if (generation != m_mediaGeneration)
        return;
    // The medium's first frame is out.
    startHeldProbe();
    // Frames without a turn of their own leave it to the metadata.
    if (!rotated && m_medium.videoRotated)
        size.transpose();
    if (!rotated)
        size = turnedByProbe(size);
    if (size == m_medium.videoSize)
        return;
    m_medium.videoSize = size;
    emit videoSizeChanged();
}

void Backend::setVideoSink(QVideoSink *sink)
{
    m_frames.setOutput(sink);
}

void Backend::setRhi(QRhi *rhi)
{
    m_frames.setRhi(rhi);
}

void Backend::onMediaStatusChanged()
{
    // Stopping the old pipeline, on a change of medium or on close, reports a
    // loaded medium once more: taken as the new one's first ready status, it
    // would spend the resume jump there and let a later close store 0.
    if (!m_medium.onSource) {
        emit statusChanged();
        return;
    }
    switch (m_player->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
        if (!m_medium.loaded)
            onFirstReady();
        // A song has no frame to wait for.
        if (!m_player->hasVideo())
            startHeldProbe();
        break;
    case QMediaPlayer::EndOfMedia:
        startHeldProbe();
        m_medium.ended = true;
        m_medium.position = m_duration;
        emit positionChanged();
        m_resume.leave(place());
        break;
    case QMediaPlayer::InvalidMedia:
        startHeldProbe();
        if (m_medium.errorKind == NoError) {
            setErrorKind(NotPlayable);
            emit playingChanged();
        }
        break;
    default:
        break;
    }
    emit statusChanged();
}

void Backend::onFirstReady()
{
    m_medium.loaded = true;
    if (m_hasVideo != m_player->hasVideo()) {
        m_hasVideo = m_player->hasVideo();
        emit hasVideoChanged();
    }
    if (m_duration != m_player->duration()) {
        m_duration = m_player->duration();
        emit durationChanged();
    }
    if (m_seekable != m_player->isSeekable()) {
        m_seekable = m_player->isSeekable();
        emit seekableChanged();
    }
    m_resume.ready(m_seekable);
    m_medium.previews.mediumReady();
}

void Backend::onPlaybackStateChanged()
{
    if (m_player && m_player->playbackState() == QMediaPlayer::PlayingState) {
        m_medium.clock.playing(m_player->position());
        m_medium.previews.playing();
        reapplyBoostOnPlay();
    } else {
        m_medium.clock.notPlaying();
        // No frame may come to carry it.
        releasePosition();
    }
    emit playingChanged();
}

void Backend::onPositionChanged(qint64 ms)
{
    if (m_medium.clock.position(ms)) {
        if (const auto audio = std::exchange(m_medium.audioTrackWhenRunning, std::nullopt))
            playAudioTrack(*audio);
        if (const auto subtitle = std::exchange(m_medium.subtitleTrackWhenRunning, std::nullopt))
            drawPlayerSubtitle(*subtitle);
    }
    // At the end the position stays at the duration, whatever the player
    // still reports on its way down.
    if (m_medium.ended && m_player->mediaStatus() == QMediaPlayer::EndOfMedia)
        return;
    m_medium.position = ms;
    announcePosition();
    m_tracks.setPosition(ms);
    updateChapter();
}

void Backend::announcePosition()
{
    // Told at once, the window would draw a whole frame between two of the
    // video's for the clock and timeline alone: a third more frames.
    if (!playing() || !m_hasVideo || !m_frames.hasOutput()) {
        emit positionChanged();
        return;
    }
    if (std::exchange(m_positionHeld, true))
        return;
    m_frames.announceNextFrame();
    m_positionTimer.start();
}

void Backend::releasePosition()
{
    if (!std::exchange(m_positionHeld, false))
        return;
    m_positionTimer.stop();
    emit positionChanged();
}

void Backend::onDurationChanged(qint64 ms)
{
    m_duration = ms;
    emit durationChanged();
}

void Backend::onSeekableChanged(bool seekable)
{
    m_seekable = seekable;
    emit seekableChanged();
    if (seekable)
        m_resume.seekableNow();
}

void Backend::onHasVideoChanged(bool hasVideo)
{
    m_hasVideo = hasVideo;
    emit hasVideoChanged();
}

void Backend::onPlayerError()
{
    const QMediaPlayer::Error error = m_player->error();
    if (error == QMediaPlayer::NoError)
        return;
    qWarning("pelmora: %s", qPrintable(m_player->errorString()));
    startHeldProbe();
    setErrorKind(playerErrorKind(error));
    emit playingChanged();
}

int Backend::playerErrorKind(int error)
{
    switch (error) {
    case QMediaPlayer::NoError:
        return NoError;
    case QMediaPlayer::FormatError:
        return FormatUnsupported;
    case QMediaPlayer::AccessDeniedError:
        return AccessDenied;
    default:
        return NotPlayable;
    }
}

PreviewSchedule::Facts Backend::previewFacts() const
{
    PreviewSchedule::Facts facts;
    facts.path = m_source.isLocalFile() ? m_source.toLocalFile() : QString();
    facts.seekable = m_seekable;
    facts.hasVideo = m_hasVideo;
    facts.durationMs = m_duration;
    facts.videoSize = m_medium.videoSize;
    // Before the first frame the probe knows the size.
    if (facts.videoSize.width() <= 0 || facts.videoSize.height() <= 0) {
        if (const MediaStream *stream = firstVideoStream(m_medium.mediaInfo))
            facts.videoSize = shownSize(*stream);
    }
    return facts;
}

void Backend::onPreviewsReady(const QString &atlasPath, const frames::PreviewLayout &layout)
{
    m_medium.previewSource = QUrl::fromLocalFile(atlasPath);
    m_medium.previewCount = layout.count;
    m_medium.previewColumns = layout.columns;
    m_medium.previewTileSize = layout.tileSize;
    m_medium.previewInterval = layout.interval;
    emit previewsChanged();
}
