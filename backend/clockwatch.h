#pragma once

#include <QtGlobal>

// Whether the player's clock really runs. Qt reports playing as soon as it
// asks GStreamer to play, while the pipeline may still be starting; a track
// switched then leaves GStreamer 1.22 a flush to make at the next pause,
// seek or stop, which can deadlock with the GUI thread waiting in it. Two
// rising positions in a row while playing mean the clock runs: a seek's
// jump is one rise at most, and a pipeline still starting reports the same
// position. A seek or any state but playing starts the count over.
class ClockWatch
{
public:
    void playing(qint64 positionMs);
    void notPlaying();
    void seeked(qint64 targetMs);
    // A position report; true for the one that first shows the clock running.
    bool position(qint64 ms);
    bool runs() const { return m_playing && m_rises >= 2; }

private:
    bool m_playing = false;
    qint64 m_last = -1;
    int m_rises = 0;
};
