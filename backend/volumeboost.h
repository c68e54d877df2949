#pragma once

#include <QProcess>
#include <QTimer>

#include <functional>
#include <optional>

// Raises the program's own stream in the sound server above 100 % by running
// wpctl, since the audio output itself stops at full volume. A burst of
// changes ends in one run 250 ms after the last; runs never overlap, changes
// during a run collapse into one later run with the volume of that moment,
// and a run that hangs is killed after 5 s. Output and exit code are never
// read: a missing or failing wpctl costs nothing but the boost. GUI thread only.
class VolumeBoost
{
public:
    // volume answers the volume to apply now, or nothing while there is no
    // audio output to boost.
    explicit VolumeBoost(std::function<std::optional<double>()> volume);
    ~VolumeBoost();

    // The volume was handed to the audio output.
    void volumeApplied(double volume);
    // Playback started: the sound server may have made a fresh stream at its
    // own level, so the level is set twice, 250 ms and about 1750 ms later.
    void playbackStarted(double volume);
    // Sets the stream level now, or after the run that is under way.
    void applyVolumeBoost();
    // Stops scheduling, kills a running wpctl and waits up to 1000 ms for it.
    void shutdown();

private:
    void onVolumeProcessFinished();
    void onVolumeProcessError(QProcess::ProcessError error);

    std::function<std::optional<double>()> m_volume;
    // The stream level may differ from 1.00 and is set again on each change.
    bool m_boostActive = true;
    // The next run is the first of the two after a playback start.
    bool m_boostReapply = false;
    // A run fell due while wpctl was running.
    bool m_boostPending = false;
    QProcess m_volumeProcess;
    QTimer m_volumeWatchdog;
    QTimer m_boostTimer;
};
