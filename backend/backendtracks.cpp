#include "backend.h"

#include "trackchoice.h"

#include <QAudioOutput>
#include <QMediaPlayer>

QString Backend::subtitleLabel() const
{
    return m_tracks.subtitleLabel();
}

QString Backend::audioLabel() const
{
    return m_tracks.audioLabel();
}

void Backend::cycleSubtitles()
{
    m_tracks.cycleSubtitles();
}

void Backend::cycleAudio()
{
    m_tracks.cycleAudio();
}

void Backend::onPlayerTracksChanged()
{
    if (m_medium.isPicture || m_player->source().isEmpty())
        return;
    m_tracks.setPlayerTracks(
        {m_player->audioTracks(), m_player->subtitleTracks(), m_player->activeAudioTrack()});
}

void Backend::onTracksChosen()
{
    updateInfo();
    emit infoChanged();
}

bool Backend::waitsForTheClock(std::optional<int> &pending, int index)
{
    if (m_medium.clock.runs()) {
        pending.reset();
        return false;
    }
    pending = index;
    return true;
}

void Backend::playAudioTrack(int index)
{
    if (!m_player)
        return;
    // Switched before its clock runs, GStreamer 1.22's player leaves a flush
    // for the next pause, seek or stop, and the new track's decoder waits on
    // sinks that hold their first buffer: that flush deadlocks with the GUI
    // thread waiting in it. Nothing is heard before the clock runs anyway.
    if (waitsForTheClock(m_medium.audioTrackWhenRunning, index))
        return;
    const int active = m_player->activeAudioTrack();
    if (active == index)
        return;
    // GStreamer 1.22 goes on converting the new track's sound with the old
    // channel count and crashes. An output taken off and put back negotiates
    // afresh; it may come back as a new stream, so a boost is set again.
    const bool renegotiate = m_audioOutput
                             && !trackchoice::switchesInPlace(
                                 streamsOfType(m_medium.mediaInfo, QStringLiteral("audio")), active, index);
    if (renegotiate)
        m_player->setAudioOutput(nullptr);
    m_player->setActiveAudioTrack(index);
    if (renegotiate) {
        m_player->setAudioOutput(m_audioOutput);
        if (playing())
            reapplyBoostOnPlay();
    }
}

void Backend::drawPlayerSubtitle(int index)
{
    // Qt's GStreamer player rebuilds its pipeline on every track change and
    // leaves it running even when paused, while still reporting the pause:
    // the picture runs on under a frozen clock. Asking only for real changes
    // keeps a paused video still when the choice is our own cues. A switch
    // before the clock runs waits, as an audio track's does.
    if (!m_player)
        return;
    if (waitsForTheClock(m_medium.subtitleTrackWhenRunning, index))
        return;
    if (m_player->activeSubtitleTrack() != index)
        m_player->setActiveSubtitleTrack(index);
}
