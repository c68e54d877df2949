#pragma once

#include <QByteArray>

// The process umask as the kernel reports it in /proc/self/status, read
// rather than set: setting it to learn it would race with other threads
// creating files. -1 when it cannot be learned.
int processUmask();

// The umask from the text of a /proc/<pid>/status file: the first "Umask:"
// line whose value is an octal number; -1 when there is none.
int umaskFromStatus(const QByteArray &status);
