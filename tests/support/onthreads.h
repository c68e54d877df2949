#pragma once

#include <QList>

#include <thread>
#include <vector>

// Calls function on every input from several threads at once and returns
// the results in the inputs' order. Plain threads, joined, rather than Qt
// Concurrent: Qt Concurrent hands its results over inside Qt's libraries,
// which ThreadSanitizer cannot see into, so a result gathered on a pool
// thread looked unordered with the test that read it.
template<typename Input, typename Function>
auto mappedOnThreads(const QList<Input> &inputs, Function function, int threadCount = 4)
{
    using Result = decltype(function(inputs.first()));
    std::vector<Result> results(size_t(inputs.size()));
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            for (qsizetype i = t; i < inputs.size(); i += threadCount)
                results[size_t(i)] = function(inputs.at(i));
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    return QList<Result>(results.begin(), results.end());
}
