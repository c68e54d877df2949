#pragma once

#include <QString>

#include <atomic>
#include <chrono>

// Watching fake programs from a test: when they have started, and that a
// killed one is really gone.

// Waits (polling every 5 ms, up to 30 s) until the file at marker exists,
// then raises flag and returns when it did so. The fake program writes the
// marker as it starts ("touch", or "echo $$ > tmp; mv tmp marker" to leave
// its pid), so the flag is raised only while the program surely runs. Meant
// for a second thread while the code under test waits on the program.
std::chrono::steady_clock::time_point raiseWhenStarted(const QString &marker, std::atomic<bool> &flag);

// True when no process with this id exists any more (killed and reaped).
// Proves a kill without any bound on how long it took.
bool processGone(qint64 pid);

// The process id a fake program wrote into file ("echo $$ > file"); 0 when
// there is none.
qint64 pidFromFile(const QString &file);
