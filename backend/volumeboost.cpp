/*
 * A volume change or a playback start arms one single-shot timer, and its timeout asks the
 * callback for the current volume and hands it to wpctl. The end of that process, or its failure
 * to start, stops the watchdog and queues another run if one fell due meanwhile. The flags carry
 * what one step leaves for the next, so every path out of a run has to pass through
 * onVolumeProcessFinished.
 */
#include "volumeboost.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

constexpr int settleMs = 250;
// The sound server makes a new stream some time after playback starts and
// gives it its own level; the second pass catches that.
constexpr int secondPassMs = 1500;
constexpr int watchdogMs = 5000;
constexpr int killWaitMs = 1000;

} // namespace

VolumeBoost::VolumeBoost(std::function<std::optional<double>()> volume)
    : m_volume(std::move(volume))
{
    m_boostTimer.setSingleShot(true);
    QObject::connect(&m_boostTimer, &QTimer::timeout, [this] { applyVolumeBoost(); });
    m_volumeWatchdog.setSingleShot(true);
    m_volumeWatchdog.setInterval(watchdogMs);
    QObject::connect(&m_volumeWatchdog, &QTimer::timeout, &m_volumeProcess, &QProcess::kill);
    QObject::connect(&m_volumeProcess, &QProcess::finished, [this] { onVolumeProcessFinished(); });
    QObject::connect(&m_volumeProcess, &QProcess::errorOccurred,
                     [this](QProcess::ProcessError error) { onVolumeProcessError(error); });
}

VolumeBoost::~VolumeBoost()
{
    shutdown();
}

void VolumeBoost::volumeApplied(double volume)
{
    // The flag lets one more run through when the volume comes back down: after 1.30, a change to
    // 0.80 still sets the stream to 1.00, and only then do changes up to 1.0 start nothing.
    if (volume > 1.0 || m_boostActive)
        m_boostTimer.start(settleMs);
}

void VolumeBoost::playbackStarted(double volume)
{
    if (!m_boostActive && volume <= 1.0)
        return;
    m_boostReapply = true;
    m_boostTimer.start(settleMs);
}

void VolumeBoost::applyVolumeBoost()
{
    const std::optional<double> volume = m_volume();
    if (!volume)
        return;
    if (m_volumeProcess.state() != QProcess::NotRunning) {
        m_boostPending = true;
        return;
    }
    const double level = std::max(*volume, 1.0);
    // Armed before the start because a failed start may be reported from inside start(), and its
    // handler stops the watchdog.
    m_volumeWatchdog.start();
    m_volumeProcess.start(QStringLiteral("wpctl"),
                          {QStringLiteral("set-volume"), QStringLiteral("-p"),
                           QString::number(QCoreApplication::applicationPid()),
                           QString::number(level, 'f', 2)});
    // Clearing the flag here sends the second pass into the else branch, which ends the pair and
    // settles m_boostActive.
    if (m_boostReapply) {
        m_boostReapply = false;
        m_boostTimer.start(secondPassMs);
    } else {
        m_boostActive = level > 1.0;
    }
}

void VolumeBoost::shutdown()
{
    m_boostTimer.stop();
    m_volumeWatchdog.stop();
    // Without this, the end of the killed process would reach onVolumeProcessFinished, which could
    // queue a new run during shutdown.
    m_volumeProcess.disconnect();
    if (m_volumeProcess.state() != QProcess::NotRunning) {
        m_volumeProcess.kill();
        m_volumeProcess.waitForFinished(killWaitMs);
    }
}

void VolumeBoost::onVolumeProcessFinished()
{
    m_volumeWatchdog.stop();
    if (!m_boostPending)
        return;
    m_boostPending = false;
    // A later turn of the loop, so the run takes the volume of that moment.
    QMetaObject::invokeMethod(&m_boostTimer, [this] { applyVolumeBoost(); }, Qt::QueuedConnection);
}

void VolumeBoost::onVolumeProcessError(QProcess::ProcessError error)
{
    // Other errors are left alone: a crash, for one, is followed by finished, which does this work
    // itself.
    if (error == QProcess::FailedToStart)
        onVolumeProcessFinished();
}
