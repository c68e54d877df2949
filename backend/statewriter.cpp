/*
 * Collects preference changes in memory as a set of changed names and sends them off as one merged
 * write, while each resume position is queued on its own. Both kinds of write go to the same
 * one-thread pool and carry copies of what they need, so they never touch the object from that
 * thread. Waiting for the pool to empty is therefore enough to see all that was asked for before.
 */
#include "statewriter.h"

#include "store.h"

#include <QRunnable>

namespace {

// Long enough that a held key or a dragged slider ends in one write.
constexpr int preferenceDelayMs = 500;

} // namespace

StateWriter::StateWriter(const QString &statePath)
    : m_statePath(statePath), m_preferences(loadPreferences(statePath))
{
    // With a second thread two saves could overlap or change places.
    m_writePool.setMaxThreadCount(1);
    m_preferenceTimer.setSingleShot(true);
    m_preferenceTimer.setInterval(preferenceDelayMs);
    QObject::connect(&m_preferenceTimer, &QTimer::timeout, [this] { commitPreferences(); });
}

StateWriter::~StateWriter()
{
    commitPreferencesAndWait();
}

void StateWriter::setPreference(const QString &name, const QJsonValue &value)
{
    if (m_preferences.value(name) == value)
        return;
    m_preferences.insert(name, value);
    m_dirtyPreferences.insert(name);
    // Starting a running timer begins its wait again: changes at 0, 300 and 600 ms end in one
    // write at about 1100 ms.
    m_preferenceTimer.start();
}

void StateWriter::commitPreferences()
{
    m_preferenceTimer.stop();
    if (m_dirtyPreferences.isEmpty())
        return;
    QJsonObject changes;
    for (const QString &name : std::as_const(m_dirtyPreferences))
        changes.insert(name, m_preferences.value(name));
    m_dirtyPreferences.clear();
    m_writePool.start(QRunnable::create(
        [statePath = m_statePath, changes] { savePreferences(statePath, changes); }));
}

void StateWriter::commitPreferencesAndWait()
{
    commitPreferences();
    m_writePool.waitForDone(-1);
}

void StateWriter::queuePosition(const QString &mediaPath, qint64 positionMs, qint64 durationMs)
{
    m_writePool.start(QRunnable::create([statePath = m_statePath, mediaPath, positionMs, durationMs] {
        ::rememberPosition(statePath, mediaPath, positionMs, durationMs);
    }));
}

qint64 StateWriter::storedPosition(const QString &mediaPath)
{
    m_writePool.waitForDone(-1);
    return ::loadPosition(m_statePath, mediaPath);
}
