#include "processes.h"

#include "files.h"

#include <QFileInfo>

#include <thread>

#include <cerrno>
#include <signal.h>

std::chrono::steady_clock::time_point raiseWhenStarted(const QString &marker, std::atomic<bool> &flag)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!QFileInfo::exists(marker) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    flag.store(true);
    return std::chrono::steady_clock::now();
}

bool processGone(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == -1 && errno == ESRCH;
}

qint64 pidFromFile(const QString &file)
{
    return readFile(file).trimmed().toLongLong();
}
