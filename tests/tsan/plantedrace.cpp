// Built in ThreadSanitizer builds only, to prove that the suppressions leave
// our own races visible on Qt's pool threads, whose every stack starts in Qt
// Core: two pool tasks increment one unguarded integer. The test passes only
// when the sanitizer reports that race.
#include <QCoreApplication>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

int counter = 0; // the planted race: written by two threads without a lock
std::atomic<int> arrived{0};

void bump()
{
    // Relaxed, so that meeting here orders nothing: both tasks surely run at
    // once, on two threads, and nothing makes one's writes visible to the
    // other.
    arrived.fetch_add(1, std::memory_order_relaxed);
    while (arrived.load(std::memory_order_relaxed) < 2) {
    }
    for (int i = 0; i < 1000; ++i)
        ++counter;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QThreadPool::globalInstance()->setMaxThreadCount(std::max(2, QThreadPool::globalInstance()->maxThreadCount()));
    QFuture<void> first = QtConcurrent::run(bump);
    QFuture<void> second = QtConcurrent::run(bump);
    first.waitForFinished();
    second.waitForFinished();
    std::printf("%d\n", counter);
    return 0;
}
