/*
 * Decides when the preview build of one medium starts. The build falls due at the ready status or,
 * for a medium opened paused, once it has both become ready and played, in either order.
 * schedule() then marks it pending and starts the delay; at the timeout the facts are read afresh,
 * and either the build starts or it stays pending until factsChanged() starts the delay again.
 */
#include "previewschedule.h"

#include <QTimer>

struct PreviewSchedule::State
{
    QTimer timer;
    frames::Previews previews;
    ReadFacts facts;
    bool waitForPlay = false;
    bool ready = false;
    bool pending = false;
};

PreviewSchedule::PreviewSchedule(int delayMs, bool openedPaused, ReadFacts facts, Ready ready)
    : m_state(std::make_unique<State>())
{
    State *state = m_state.get();
    state->facts = std::move(facts);
    state->waitForPlay = openedPaused;
    state->timer.setSingleShot(true);
    state->timer.setInterval(delayMs);
    // The state stays where it is when the schedule moves, so it is what
    // the handlers hold.
    QObject::connect(&state->timer, &QTimer::timeout, &state->previews, [state] {
        if (!state->pending)
            return;
        const Facts facts = state->facts();
        // pending stays set here, which is what lets factsChanged() try again.
        if (!canBuild(facts))
            return;
        state->pending = false;
        state->previews.start(facts.path, double(facts.durationMs) / 1000.0, facts.videoSize);
    });
    QObject::connect(&state->previews, &frames::Previews::ready, &state->previews,
                     [ready = std::move(ready)](const QString &atlasPath,
                                                const frames::PreviewLayout &layout) {
                         if (ready)
                             ready(atlasPath, layout);
                     });
}

PreviewSchedule::PreviewSchedule() = default;
PreviewSchedule::PreviewSchedule(PreviewSchedule &&) noexcept = default;
PreviewSchedule &PreviewSchedule::operator=(PreviewSchedule &&) noexcept = default;
// frames::Previews calls its build off as it goes.
PreviewSchedule::~PreviewSchedule() = default;

void PreviewSchedule::mediumReady()
{
    if (!m_state || m_state->ready)
        return;
    // Never cleared again, just as waitForPlay is never set again, so schedule() runs at most once
    // for a medium.
    m_state->ready = true;
    if (!m_state->waitForPlay)
        schedule();
}

void PreviewSchedule::playing()
{
    if (!m_state || !m_state->waitForPlay)
        return;
    m_state->waitForPlay = false;
    if (m_state->ready)
        schedule();
}

void PreviewSchedule::factsChanged()
{
    // A running delay is left alone: the facts are read only when it ends, so it will see this
    // change anyway, and frequent changes cannot keep putting the build off.
    if (m_state && m_state->pending && !m_state->timer.isActive())
        m_state->timer.start();
}

void PreviewSchedule::schedule()
{
    // The callers have already made sure that m_state is not null.
    m_state->pending = true;
    m_state->timer.start();
}

bool PreviewSchedule::pending() const
{
    return m_state && m_state->pending;
}

bool PreviewSchedule::counting() const
{
    return m_state && m_state->timer.isActive();
}

bool PreviewSchedule::canBuild(const Facts &facts)
{
    return !facts.path.isEmpty() && facts.seekable && facts.hasVideo && facts.durationMs > 0
           && facts.videoSize.width() > 0 && facts.videoSize.height() > 0;
}
