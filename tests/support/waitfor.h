#pragma once

#include <QDeadlineTimer>
#include <QTest>

// Polls the condition until it holds or timeoutMs of real time have passed,
// handling events between polls. QTRY counts its own steps instead, so a
// condition that takes a screenshot each time stretches its time-out many
// times over.
template <typename Condition>
bool waitFor(Condition condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}
