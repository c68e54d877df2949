#include "resumetracker.h"

#include "statewriter.h"

#include <algorithm>
#include <utility>

ResumeTracker::ResumeTracker(StateWriter &writer, Seek seek)
    : m_writer(writer), m_seek(std::move(seek))
{
}

void ResumeTracker::forget()
{
    m_stored = -1;
    m_pending = -1;
    m_resumedFrom = -1;
    m_ready = false;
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

void ResumeTracker::ready(bool seekable)
{
    if (m_ready)
        return;
    m_ready = true;
    m_pending = std::exchange(m_stored, -1);
    if (m_pending <= 0) {
        m_pending = -1;
        return;
    }
    if (seekable)
        jump();
}

void ResumeTracker::seekableNow()
{
    if (m_ready && m_pending > 0)
        jump();
}

void ResumeTracker::jump()
{
    m_resumedFrom = std::exchange(m_pending, -1);
    // Taken at once, as any seek is: a store before the player reports its
    // new position would otherwise store the start and lose the resume.
    if (m_seek)
        m_seek(std::max<qint64>(0, m_resumedFrom - leadMs));
}

void ResumeTracker::leave(const Place &place)
{
    if (!place.playable || place.path.isEmpty() || !m_ready)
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

void ResumeTracker::close(const Place &place)
{
    leave(place);
    // The player stopped by a close reports its medium at the start, and
    // may call it ready once more; neither is where the viewer left it.
    m_ready = false;
    m_pending = -1;
}
