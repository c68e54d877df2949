#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

// Checks that a pause is really done. Under load GStreamer can take a pause
// while its pipeline is still on the way to playing and then play on,
// reporting the pause all along. Half a second of new frames means the
// pause was not done; the check then seeks to where the picture has got to,
// which flushes the runaway part of the pipeline (a play and pause again
// does not reach it), and watches again, since on a slow machine the
// runaway part can catch up once more. A picture that has held for 20
// checks in a row ends the check, and so does playing again.
//
// One pause of one medium: the check lives in its medium, so a new medium
// or a close calls it off by replacing it. A default-made check is off and
// does nothing. GUI thread only.
class PauseCheck
{
public:
    // The start time of the frame on screen in microseconds, -1 for none.
    using ShownUs = std::function<qint64()>;
    using StillPaused = std::function<bool()>;
    // Seeks to where the picture has got to.
    using Hold = std::function<void(qint64 ms)>;

    PauseCheck();
    PauseCheck(ShownUs shown, StillPaused paused, Hold hold, int intervalMs = 500);
    PauseCheck(PauseCheck &&) noexcept;
    PauseCheck &operator=(PauseCheck &&) noexcept;
    ~PauseCheck();

    explicit operator bool() const { return bool(m_state); }

    // A pause was asked for with this frame on screen: checks begin.
    void start(qint64 markUs);
    // A seek while paused moves where the picture must stay.
    void moveMark(qint64 markUs);
    bool active() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
