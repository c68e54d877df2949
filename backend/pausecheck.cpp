#include "pausecheck.h"

#include <QTimer>

namespace {

constexpr int checksToHold = 20;
constexpr qint64 slipUs = 500000;

} // namespace

struct PauseCheck::State
{
    QTimer timer;
    ShownUs shown;
    StillPaused paused;
    Hold hold;
    qint64 markUs = -1;  // the frame time the picture must stay near
    int checks = 0;

    void check()
    {
        if (!paused()) {
            timer.stop();
            return;
        }
        const qint64 now = shown();
        if (now > markUs + slipUs) {
            markUs = now;
            checks = 0;
            hold(now / 1000);
        } else if (now >= 0 && ++checks >= checksToHold) {
            // Checks before the first frame say nothing either way.
            timer.stop();
        }
    }
};

PauseCheck::PauseCheck(ShownUs shown, StillPaused paused, Hold hold, int intervalMs)
    : m_state(std::make_unique<State>())
{
    State *state = m_state.get();
    state->shown = std::move(shown);
    state->paused = std::move(paused);
    state->hold = std::move(hold);
    state->timer.setInterval(intervalMs);
    // The state stays where it is when the check moves, so it is what the
    // handler holds.
    QObject::connect(&state->timer, &QTimer::timeout, &state->timer, [state] { state->check(); });
}

PauseCheck::PauseCheck() = default;
PauseCheck::PauseCheck(PauseCheck &&) noexcept = default;
PauseCheck &PauseCheck::operator=(PauseCheck &&) noexcept = default;
PauseCheck::~PauseCheck() = default;

void PauseCheck::start(qint64 markUs)
{
    if (!m_state)
        return;
    m_state->markUs = markUs;
    m_state->checks = 0;
    m_state->timer.start();
}

void PauseCheck::moveMark(qint64 markUs)
{
    if (m_state)
        m_state->markUs = markUs;
}

bool PauseCheck::active() const
{
    return m_state && m_state->timer.isActive();
}
