#include "backend.h"

#include "filepicker.h"
#include "portalfilepicker.h"
#include "store.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QStandardPaths>

#include <algorithm>

namespace {

// wpctl raises the stream above what the audio output alone can give.
constexpr double boostedMaxVolume = 1.5;

} // namespace

Backend::Backend(const Options &options, QObject *parent)
    : QObject(parent),
      m_options(options),
      m_statePath(positionsPath(options.statePath)),
      m_stateWriter(m_statePath),
      m_boost([this]() -> std::optional<double> {
          if (!m_audioOutput)
              return std::nullopt;
          return m_volume;
      })
{
    if (!m_options.picker)
        m_ownedPicker = std::make_unique<PortalFilePicker>();
    m_picker = m_options.picker ? m_options.picker : m_ownedPicker.get();
    if (m_picker) {
        connect(m_picker, &FilePicker::openSelected, this, &Backend::openUrls);
        connect(m_picker, &FilePicker::failed, this, &Backend::onPickerFailed);
        connect(m_picker, &FilePicker::cancelled, this, &Backend::onPickerCancelled);
        connect(m_picker, &FilePicker::saveSelected, this, &Backend::onSaveSelected);
    }

    if (!QStandardPaths::findExecutable(QStringLiteral("wpctl")).isEmpty())
        m_maxVolume = boostedMaxVolume;
    m_volume = std::clamp(m_stateWriter.preference(QStringLiteral("volume")).toDouble(1.0), 0.0,
                          m_maxVolume);
    m_muted = m_stateWriter.preference(QStringLiteral("muted")).toBool(false);

    connect(&m_tracks, &TrackState::tracksChanged, this, &Backend::tracksChanged);
    connect(&m_tracks, &TrackState::subtitleTextChanged, this, &Backend::subtitleTextChanged);
    connect(&m_tracks, &TrackState::notice, this, &Backend::notice);
    connect(&m_tracks, &TrackState::choicesReady, this, &Backend::onTracksChosen);
    connect(&m_tracks, &TrackState::audioTrackWanted, this, &Backend::playAudioTrack);
    connect(&m_tracks, &TrackState::playerSubtitleWanted, this, &Backend::drawPlayerSubtitle);

    // Each of these may bring what a preview build still waits for.
    for (auto changed : {&Backend::seekableChanged, &Backend::hasVideoChanged,
                         &Backend::durationChanged, &Backend::videoSizeChanged,
                         &Backend::infoChanged})
        connect(this, changed, this, [this] { m_medium.previews.factsChanged(); });
    connect(&m_frames, &FrameRelay::frameSizeChanged, this, &Backend::applyVideoSize,
            Qt::QueuedConnection);
    connect(&m_frames, &FrameRelay::frameOut, this, &Backend::releasePosition, Qt::QueuedConnection);
    // Longer than a frame of any video but a slide show, so a frame carries
    // the clock; a stalled stream's clock lags by no more than this.
    m_positionTimer.setSingleShot(true);
    m_positionTimer.setInterval(250);
    connect(&m_positionTimer, &QTimer::timeout, this, &Backend::releasePosition);
}

Backend::Backend(QObject *parent) : Backend(Options(), parent) {}

Backend::~Backend()
{
    m_medium = Medium();
    m_boost.shutdown();
    m_stateWriter.commitPreferencesAndWait();

    if (!m_player)
        return;
    // The player's sink calls the frame handler directly on a decoder thread.
    // The player goes first, detached and stopped, so that no handler can
    // still run when the mutexes and the last frame below are destroyed.
    QVideoSink *sink = m_frames.takePlayerSink();
    if (sink) {
        disconnect(sink, nullptr, this, nullptr);
        disconnect(sink, nullptr, &m_frames, nullptr);
        disconnect(sink, nullptr, &m_tracks, nullptr);
    }
    disconnect(m_player, nullptr, this, nullptr);
    m_player->setVideoSink(nullptr);
    m_player->stop();
    delete std::exchange(m_player, nullptr);
    delete sink;
    delete std::exchange(m_audioOutput, nullptr);
}

void Backend::resetMedia()
{
    // The old medium's work sees its cancel flag raised, and its preview
    // build, pause check and file watch go with it.
    m_medium = Medium();
    m_frames.newMedium(++m_mediaGeneration);
    m_tracks.newMedium(m_medium.cancel.flag());
    m_resume.forget();
    emit pictureCleared();
}

void Backend::stopPlayer()
{
    // GStreamer 1.22 can deadlock in stop, its streaming threads waiting on
    // each other, while they still settle a switch of audio track; a pause
    // first brings them to rest. Setting a new source stops the player too.
    if (m_player->playbackState() == QMediaPlayer::PlayingState)
        m_player->pause();
    m_player->stop();
}

void Backend::unloadAll()
{
    resetMedia();
    if (m_player) {
        stopPlayer();
        m_player->setSource(QUrl());
    }
    m_source.clear();
    m_playlist.clear();
    m_playlistIndex = -1;
    emitAllChanged();
}

void Backend::emitAllChanged()
{
    emit mediaChanged();
    emit metadataChanged();
    emit errorChanged();
    emit positionChanged();
    emit durationChanged();
    emit seekableChanged();
    emit hasVideoChanged();
    emit statusChanged();
    emit playingChanged();
    emit subtitleTextChanged();
    emit tracksChanged();
    emit chapterChanged();
    emit infoChanged();
    emit playlistChanged();
    emit previewsChanged();
    emit pictureChanged();
    emit rotationChanged();
}

void Backend::setErrorKind(int kind)
{
    if (m_medium.errorKind == kind)
        return;
    m_medium.errorKind = kind;
    emit errorChanged();
}

ResumeTracker::Place Backend::place() const
{
    ResumeTracker::Place place;
    place.playable = m_player && !m_medium.isPicture && m_medium.errorKind == NoError;
    place.path = m_source.isLocalFile() ? m_source.toLocalFile() : QString();
    place.stopped = m_medium.stopped;
    place.ended = m_medium.ended;
    place.positionMs = m_medium.position;
    place.durationMs = m_duration;
    return place;
}

void Backend::close()
{
    m_resume.close(place());
    // What the stopped player reports from here on is not news of the
    // medium: its statuses would call it ready once more, and its facts
    // would start the previews again.
    m_medium.loaded = false;
    m_medium.onSource = false;
    m_medium.previews = PreviewSchedule();
    m_medium.pauseCheck = PauseCheck();
    m_medium.cancel.raise();
    if (m_player)
        stopPlayer();
    m_stateWriter.commitPreferencesAndWait();
}

QString Backend::fileName() const
{
    if (m_source.isEmpty())
        return QString();
    if (m_source.isLocalFile())
        return QFileInfo(m_source.toLocalFile()).fileName();
    return m_source.toString();
}

QString Backend::title() const
{
    return m_medium.title.isEmpty() ? fileName() : m_medium.title;
}

QString Backend::error() const
{
    switch (m_medium.errorKind) {
    case Missing:
        return tr("%1 doesn't exist.").arg(fileName());
    case Unreadable:
        return tr("%1 can't be read.").arg(fileName());
    case NotPlayable:
        return tr("This file could not be played.");
    case FormatUnsupported:
        return tr("Its format or codec isn't one ffmpeg can play.");
    case AccessDenied:
        return tr("Permission to open it was denied.");
    case PictureFormat:
        return tr("Its format isn't one Pelmora can show.");
    case PictureNotShown:
        return tr("This picture could not be shown.");
    case NamedPipe:
        return tr("%1 is a named pipe, not a file.").arg(fileName());
    case Socket:
        return tr("%1 is a socket, not a file.").arg(fileName());
    case Device:
        return tr("%1 is a device, not a file.").arg(fileName());
    default:
        return QString();
    }
}
