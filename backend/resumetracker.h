#pragma once

#include <QString>
#include <QtGlobal>

class StateWriter;

// Where playback of a medium resumes and what is stored when the viewer
// leaves it: the stored position is read when a medium loads, spent once
// as a jump when it is ready and can seek, and the place left is written
// back through the state writer. Only this class decides what is stored;
// the Backend says when. GUI thread only.
class ResumeTracker
{
public:
    // What the Backend knows of its medium at the moment of a store.
    struct Place
    {
        bool playable = false;  // a video or song the player has, without an error
        QString path;           // the local file; empty for anything else
        bool loaded = false;    // the player has called the medium ready
        bool stopped = false;
        bool ended = false;
        qint64 positionMs = 0;
        qint64 durationMs = 0;
    };

    // Not owned; outlives the tracker.
    explicit ResumeTracker(StateWriter &writer);

    // A new medium: what was known of the old one is forgotten, and a local
    // file's stored position (path not empty) is read, waiting for the
    // stores queued so far.
    void mediumLoaded(const QString &path);
    // The player has taken a new source: a jump still waiting is dropped.
    void sourceChanged();
    // The medium's first ready status. Returns where to seek, or -1: a
    // medium that cannot seek yet keeps the jump until seekableNow.
    qint64 ready(bool seekable);
    // The ready medium became seekable: the jump still waiting, or -1.
    qint64 seekableNow();
    // Forgets the medium: no jump is due and none was made.
    void forget();
    // The viewer went back to the start: the resume no longer stands.
    void startedOver() { m_resumedFrom = -1; }

    // Stores where the viewer is, or forgets an ended medium; writes
    // nothing where a store would lose the place (see the .cpp).
    void store(const Place &place);

    // The stored position the last jump came from, -1 when none.
    qint64 resumedFrom() const { return m_resumedFrom; }
    // A jump is due once the medium can seek.
    bool waiting() const { return m_pending > 0; }

    // Playback resumes this much before where it was left, so that the
    // viewer finds the thread again.
    static constexpr qint64 leadMs = 3000;

private:
    qint64 jump();

    StateWriter &m_writer;
    qint64 m_stored = -1;       // read at load, until the first ready status
    qint64 m_pending = -1;      // ready, waiting to become seekable
    qint64 m_resumedFrom = -1;
};
