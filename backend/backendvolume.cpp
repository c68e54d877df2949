#include "backend.h"

#include <QAudioOutput>
#include <QMediaPlayer>

#include <algorithm>
#include <cmath>

namespace {

// Halves away from zero, as the volume is shown and stored.
double roundToHundredth(double value)
{
    return std::round(value * 100) / 100;
}

} // namespace

void Backend::setVolume(double volume)
{
    // A D-Bus client can send anything; NaN must not reach the output, QML
    // or the state file, where it would not even read back.
    if (!std::isfinite(volume))
        return;
    m_volume = std::min(std::max(volume, 0.0), m_maxVolume);
    if (m_muted && m_volume > 0.0)
        m_muted = false;
    applyVolume();
    m_stateWriter.setPreference(QStringLiteral("volume"), roundToHundredth(m_volume));
    m_stateWriter.setPreference(QStringLiteral("muted"), m_muted);
    emit volumeChanged();
}

void Backend::changeVolume(double delta)
{
    if (!std::isfinite(delta))
        return;
    setVolume(roundToHundredth(m_volume + delta));
}

void Backend::toggleMute()
{
    m_muted = !m_muted;
    applyVolume();
    m_stateWriter.setPreference(QStringLiteral("muted"), m_muted);
    emit volumeChanged();
}

void Backend::applyVolume()
{
    if (!m_audioOutput)
        return;
    // The output's own scale is linear; the volume is perceptual. Above 1.0
    // the output stays at full volume and the boost does the rest.
    m_audioOutput->setVolume(QAudio::convertVolume(float(std::min(m_volume, 1.0)),
                                                   QAudio::LogarithmicVolumeScale,
                                                   QAudio::LinearVolumeScale));
    m_audioOutput->setMuted(m_muted);
    m_boost.volumeApplied(m_volume);
}

void Backend::reapplyBoostOnPlay()
{
    if (m_player)
        m_boost.playbackStarted(m_volume);
}
