#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class StateWriter;

// Where playback of a medium resumes and what is stored when the viewer
// leaves it, in one place: the stored position is read when a medium loads,
// spent once as a jump when the medium is first ready and can seek, and the
// place left is written back through the state writer. The Backend only
// passes on what the player and the viewer did; this class decides what is
// stored and makes the jump. GUI thread only.
class ResumeTracker
{
public:
    // What the Backend knows of its medium at the moment the viewer leaves it.
    struct Place
    {
        bool playable = false;  // a video or song the player has, without an error
        QString path;           // the local file; empty for anything else
        bool stopped = false;
        bool ended = false;
        qint64 positionMs = 0;
        qint64 durationMs = 0;
    };

    // Moves the player; the Backend's own seek, so that the position shown
    // follows at once.
    using Seek = std::function<void(qint64 ms)>;

    // The writer is not owned and outlives the tracker.
    ResumeTracker(StateWriter &writer, Seek seek);

    // A new medium: what was known of the old one is forgotten, and a local
    // file's stored position (path not empty) is read, waiting for the
    // stores queued so far.
    void mediumLoaded(const QString &path);
    // The player has taken a new source: a jump still waiting is dropped.
    void sourceChanged();
    // The medium's first ready status: jumps now, or once the medium can
    // seek (some players call a medium loaded a moment before that). Later
    // calls for the same medium do nothing.
    void ready(bool seekable);
    // The ready medium became seekable: a jump still waiting is made.
    void seekableNow();
    // The viewer went back to the start: the resume no longer stands.
    void startedOver() { m_resumedFrom = -1; }

    // The viewer leaves the place (stop, the end, another item, quit):
    // stores it, or forgets an ended medium. Stores nothing for a medium
    // that was never ready or is closed, nor where a store would lose the
    // place (see the .cpp).
    void leave(const Place &place);
    // Stores the place as leave does, then takes the medium as done with:
    // what the stopped player reports afterwards stores nothing more, so a
    // second close keeps what the first stored.
    void close(const Place &place);
    // Forgets the medium: nothing is due, stored or remembered.
    void forget();

    // The stored position the last jump came from, -1 when none.
    qint64 resumedFrom() const { return m_resumedFrom; }
    // A jump is due once the medium can seek.
    bool waiting() const { return m_pending > 0; }

    // Playback resumes this much before where it was left, so that the
    // viewer finds the thread again.
    static constexpr qint64 leadMs = 3000;

private:
    void jump();

    StateWriter &m_writer;
    Seek m_seek;
    qint64 m_stored = -1;       // read at load, until the first ready status
    qint64 m_pending = -1;      // ready, waiting to become seekable
    qint64 m_resumedFrom = -1;
    bool m_ready = false;       // the first ready status came, and no close since
};
