#pragma once

#include <QString>

#include <atomic>

class QProcess;

// The common ground of every outside program the media services run.

// Waits for a started process in 100 ms slices. When the cancel flag rises
// or timeoutMs has passed, kills it, waits up to 10 s for it to go and
// returns false; returns true once it has ended by itself.
bool finishOrKill(QProcess &process, qint64 timeoutMs, const std::atomic<bool> *cancel);

// The last line of what the process wrote to standard error, trimmed; empty
// when it wrote nothing.
QString lastErrorLine(QProcess &process);

// How a child process competes for the processor.
enum class ChildPriority {
    Normal, // as the calling process: what the user is waiting for
    Low,    // niceness 10: background work that gives way to playback
};

// Makes the process start at niceness 10 (ChildPriority::Low), so that background work gives way
// to playback while the calling thread keeps its own priority.
void lowerPriority(QProcess &process);

// A local file as an ffmpeg or ffprobe argument. Both read "name:rest" as a
// protocol, so a relative name is made absolute: an absolute path never has
// a protocol in front.
QString localFileArgument(const QString &path);
