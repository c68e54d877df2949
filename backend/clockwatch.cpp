/*
 * Counts successive rises of the reported position while the player plays.
 */
#include "clockwatch.h"

void ClockWatch::playing(qint64 positionMs)
{
    m_playing = true;
    m_last = positionMs;
    m_rises = 0;
}

void ClockWatch::notPlaying()
{
    m_playing = false;
    m_rises = 0;
}

void ClockWatch::seeked(qint64 targetMs)
{
    m_last = targetMs;
    m_rises = 0;
}

bool ClockWatch::position(qint64 ms)
{
    if (!m_playing)
        return false;
    const bool wasRunning = runs();
    // After playing(100), reports 140 and 180 give two rises; another 180 resets them.
    m_rises = ms > m_last ? m_rises + 1 : 0;
    m_last = ms;
    return runs() && !wasRunning;
}
