#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QTimer>

// The Backend's remembered state: the preferences, kept in memory as the
// truth for this run and written to the state file 500 ms after the last
// change, and the resume positions. Every write runs on one private thread,
// in the order it was asked for, so no write ever blocks the GUI thread and a
// position written before a preference change lands first. GUI thread only.
class StateWriter
{
public:
    // Reads the preferences of the state file once; a missing or broken file
    // reads as none.
    explicit StateWriter(const QString &statePath);
    // Writes what is still pending and waits for every write.
    ~StateWriter();

    QJsonValue preference(const QString &name) const { return m_preferences.value(name); }

    // Records a preference; an unchanged value neither dirties nor delays.
    void setPreference(const QString &name, const QJsonValue &value);
    // Starts the write of the changed preferences now, with their values of
    // this moment. Nothing to write, nothing started.
    void commitPreferences();
    // commitPreferences, then blocks until every write queued so far is done.
    void commitPreferencesAndWait();

    // Queues the store (or the forgetting) of one medium's resume position;
    // the store decides which by the position and the duration.
    void queuePosition(const QString &mediaPath, qint64 positionMs, qint64 durationMs);
    // The stored resume position of a medium, -1 when none. Waits for the
    // writes queued so far, so that a position just left is what comes back.
    qint64 storedPosition(const QString &mediaPath);

private:
    const QString m_statePath;
    QJsonObject m_preferences;
    QSet<QString> m_dirtyPreferences;
    QTimer m_preferenceTimer;
    QThreadPool m_writePool;
};
