#include "backend.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QMutexLocker>
#include <QtDebug>

#include <algorithm>

namespace {

// Playback resumes a little before where it was left, so that the viewer
// finds the thread again.
constexpr qint64 resumeLeadMs = 3000;

} // namespace

bool Backend::playing() const
{
    // GStreamer stays in its playing state after an error; a medium that
    // cannot play is not playing.
    return m_player && m_errorKind == NoError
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
    {
        const QMutexLocker lock(&m_rhiMutex);
        m_videoSink = sink;
        sink->setRhi(m_rhi);
    }
    connect(sink, &QVideoSink::videoFrameChanged, this, &Backend::onVideoFrame,
            Qt::DirectConnection);
    connect(sink, &QVideoSink::subtitleTextChanged, this, &Backend::onSinkSubtitleText);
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
    {
        const QMutexLocker lock(&m_frameMutex);
        m_framesAccepted = current;
    }
    m_onSource = current && !m_source.isEmpty();
    m_pendingResume = -1;
}

void Backend::onVideoFrame(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return;
    qint64 generation = 0;
    bool sizeChanged = false;
    bool turned = false;
    QSize displaySize;
    {
        const QMutexLocker lock(&m_frameMutex);
        // Between a change of medium and the player's new source the old
        // medium still decodes; such a frame must not become the new item's
        // picture, which copy and save frame would hand out under its name.
        if (!m_framesAccepted)
            return;
        m_lastFrame = frame;
        generation = m_mediaGeneration;
        if (frame.size() != m_lastFrameSize) {
            m_lastFrameSize = frame.size();
            sizeChanged = true;
            const int angle = int(frame.rotationAngle());
            turned = angle == 90 || angle == 270;
            displaySize = turned ? frame.size().transposed() : frame.size();
        }
    }
    {
        const QMutexLocker lock(&m_sinkMutex);
        if (m_qmlSink)
            m_qmlSink->setVideoFrame(frame);
    }
    if (sizeChanged && displaySize.width() >= 0 && displaySize.height() >= 0) {
        QMetaObject::invokeMethod(
            this, [this, generation, displaySize, turned] {
                applyVideoSize(generation, displaySize, turned);
            },
            Qt::QueuedConnection);
    }
}

QSize Backend::videoSize() const
{
    // The first frames and the player's metadata may come before the
    // rotation of a turned stream is known, and the window takes a video's
    // shape once: a local file's size is shown once the probe has said
    // whether the stream is turned.
    if (m_source.isLocalFile() && !m_probed)
        return QSize(-1, -1);
    return m_videoSize;
}

void Backend::applyVideoSize(qint64 generation, QSize size, bool rotated)
{
    if (generation != m_mediaGeneration)
        return;
    // Frames without a turn of their own leave it to the metadata.
    if (!rotated && m_videoRotated)
        size.transpose();
    if (!rotated)
        size = turnedByProbe(size);
    if (size == m_videoSize)
        return;
    m_videoSize = size;
    emit videoSizeChanged();
}

void Backend::setVideoSink(QVideoSink *sink)
{
    const QVideoFrame frame = frameOnScreen();
    if (sink) {
        // An output that goes away without saying so must not be written to.
        connect(sink, &QObject::destroyed, this, [this, sink] {
            const QMutexLocker lock(&m_sinkMutex);
            if (m_qmlSink == sink)
                m_qmlSink = nullptr;
        });
    }
    const QMutexLocker lock(&m_sinkMutex);
    m_qmlSink = sink;
    if (sink && frame.isValid())
        sink->setVideoFrame(frame);
}

void Backend::setRhi(QRhi *rhi)
{
    const QMutexLocker lock(&m_rhiMutex);
    m_rhi = rhi;
    if (m_videoSink)
        m_videoSink->setRhi(rhi);
}

void Backend::onMediaStatusChanged()
{
    // Stopping the old pipeline, on a change of medium or on close, reports a
    // loaded medium once more: taken as the new one's first ready status, it
    // would spend the resume jump there and let a later close store 0.
    if (!m_onSource) {
        emit statusChanged();
        return;
    }
    switch (m_player->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
        if (!m_loaded)
            onFirstReady();
        break;
    case QMediaPlayer::EndOfMedia:
        m_ended = true;
        m_position = m_duration;
        emit positionChanged();
        savePosition();
        break;
    case QMediaPlayer::InvalidMedia:
        if (m_errorKind == NoError) {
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
    m_loaded = true;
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
    // Some players call a medium loaded a moment before it can seek; the
    // jump then waits until this medium becomes seekable.
    if (m_resumePosition > 0) {
        m_pendingResume = m_resumePosition;
        if (m_seekable)
            applyResume();
    }
    m_resumePosition = -1;

    m_previewsPending = m_options.previews && m_source.isLocalFile() && !m_pausedOnLoad;
    if (m_previewsPending)
        m_previewTimer.start();
}

void Backend::applyResume()
{
    m_resumedFrom = std::exchange(m_pendingResume, -1);
    // Taken at once, as any seek is: a save before the player reports its
    // new position would otherwise store the start and lose the resume.
    seekTo(m_resumedFrom - resumeLeadMs);
}

void Backend::onPlaybackStateChanged()
{
    if (m_player && m_player->playbackState() == QMediaPlayer::PlayingState) {
        if (m_pausedOnLoad) {
            m_pausedOnLoad = false;
            m_previewsPending = m_options.previews && m_loaded;
            if (m_previewsPending)
                m_previewTimer.start();
        }
        reapplyBoostOnPlay();
    }
    emit playingChanged();
}

void Backend::onPositionChanged(qint64 ms)
{
    // At the end the position stays at the duration, whatever the player
    // still reports on its way down.
    if (m_ended && m_player->mediaStatus() == QMediaPlayer::EndOfMedia)
        return;
    m_position = ms;
    emit positionChanged();
    updateSubtitleText();
    updateChapter();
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
    if (seekable && m_loaded && m_pendingResume > 0)
        applyResume();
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

void Backend::onPreviewInputChanged()
{
    if (m_previewsPending && !m_previewTimer.isActive())
        m_previewTimer.start();
}

void Backend::startPreviews()
{
    if (!m_previewsPending || !m_source.isLocalFile() || !m_seekable || !m_hasVideo
        || m_duration <= 0)
        return;
    QSize size = m_videoSize;
    if (size.width() <= 0 || size.height() <= 0) {
        const MediaStream *stream = firstVideoStream(m_mediaInfo);
        if (!stream)
            return;
        size = shownSize(*stream);
        if (size.width() <= 0 || size.height() <= 0)
            return;
    }
    m_previewsPending = false;
    m_previews.start(m_source.toLocalFile(), m_duration / 1000.0, size);
}

void Backend::onPreviewsReady(const QString &atlasPath, const frames::PreviewLayout &layout)
{
    m_previewSource = QUrl::fromLocalFile(atlasPath);
    m_previewCount = layout.count;
    m_previewColumns = layout.columns;
    m_previewTileSize = layout.tileSize;
    m_previewInterval = layout.interval;
    emit previewsChanged();
}
