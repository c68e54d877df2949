#pragma once

#include <QImage>
#include <QList>
#include <QThreadPool>

#include <algorithm>
#include <latch>
#include <vector>

// make(0) ... make(count - 1) on the pool, blocking until all are done; the
// images in that order. Each image has its own slot and one latch is the only
// hand-over back, plain standard types whose ordering the thread checker
// sees (a mapped future's result store inside Qt is opaque to it). The caller
// must not itself run on the pool.
template <typename Make>
QList<QImage> imagesOnPool(QThreadPool *pool, int count, Make make)
{
    std::vector<QImage> images(std::size_t(std::max(0, count)));
    std::latch done(std::ptrdiff_t(images.size()));
    for (int i = 0; i < count; ++i) {
        pool->start([&, i] {
            images[std::size_t(i)] = make(i);
            done.count_down();
        });
    }
    done.wait();
    return QList<QImage>(images.begin(), images.end());
}
