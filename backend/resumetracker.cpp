#include "resumetracker.h"

#include "statewriter.h"

#include <algorithm>
#include <utility>

ResumeTracker::ResumeTracker(StateWriter &writer) : m_writer(writer) {}

void ResumeTracker::forget()
{
    m_stored = -1;
    m_pending = -1;
    m_resumedFrom = -1;
}

void ResumeTracker::mediumLoaded(const QString &path)
{
    forget();
    m_stored = path.isEmpty() ? -1 : m_writer.storedPosition(path);
}

void ResumeTracker::sourceChanged()
{
    m_pending = -1;
}

qint64 ResumeTracker::ready(bool seekable)
{
    // Some players call a medium loaded a moment before it can seek; the
    // jump then waits until this medium becomes seekable.
    m_pending = std::exchange(m_stored, -1);
    if (m_pending <= 0) {
        m_pending = -1;
        return -1;
    }
    return seekable ? jump() : -1;
}

qint64 ResumeTracker::seekableNow()
{
    return m_pending > 0 ? jump() : -1;
}

qint64 ResumeTracker::jump()
{
    m_resumedFrom = std::exchange(m_pending, -1);
    return std::max<qint64>(0, m_resumedFrom - leadMs);
}

void ResumeTracker::store(const Place &place)
{
    if (!place.playable || place.path.isEmpty() || !place.loaded)
        return;
    // stop stored the position before going back to the start, and a resume
    // still waiting for the medium to seek has not left the start yet:
    // storing the start now would forget where the viewer was. A seek made
    // after the stop is where the viewer left it, and is stored.
    if ((place.stopped && place.positionMs == 0) || waiting())
        return;
    // An ended medium is stored at its end, which makes the store forget it.
    m_writer.queuePosition(place.path, place.ended ? place.durationMs : place.positionMs,
                           place.durationMs);
}
