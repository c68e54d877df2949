#include "processes.h"

#include "fakeprogram.h"

#include <QProcess>

#include <thread>

#include <cerrno>
#include <signal.h>

std::chrono::steady_clock::time_point raiseWhenStarted(const FakeProgram &program, std::atomic<bool> &flag)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (program.runs().isEmpty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    flag.store(true);
    return std::chrono::steady_clock::now();
}

bool processGone(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == -1 && errno == ESRCH;
}

void stopServer(QProcess &server, int limitMs)
{
    if (server.state() == QProcess::NotRunning)
        return;
    server.terminate();
    if (!server.waitForFinished(limitMs)) {
        server.kill();
        server.waitForFinished(limitMs);
    }
}
