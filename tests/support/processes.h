#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>

// Watching fake programs from a test: when they have started, and that a
// killed one is really gone.

class FakeProgram;
class QProcess;

// Waits (polling every 5 ms, up to 30 s) until program has started a run,
// then raises flag and returns when it did so; so the flag is raised only
// while the program surely runs. Meant for a second thread while the code
// under test waits on the program:
//     std::thread raiser([&] { raisedAt = raiseWhenStarted(ffmpeg, cancel); });
std::chrono::steady_clock::time_point raiseWhenStarted(const FakeProgram &program, std::atomic<bool> &flag);

// True when no process with this id exists any more (killed and reaped).
// Proves a kill without any bound on how long it took.
bool processGone(qint64 pid);

// Ends a server a test started: asks it to stop, and kills it when it has
// not within limitMs. Does nothing when it is not running.
void stopServer(QProcess &server, int limitMs);
