#pragma once

#include <QCoreApplication>
#include <QEventLoopLocker>
#include <QPointer>
#include <QThreadPool>

#include <memory>
#include <type_traits>
#include <utility>

// Runs work on Qt's global pool and hands its result to then(owner, result)
// on the GUI thread. The work gets only what its lambda captured (copies, a
// generation, the medium's CancelFlag), never the owner. While it runs, the
// application does not quit on its own. When the owner is gone by the time
// the result arrives, then is not called; staleness beyond that (a moved
// generation or reload count) is for then to check, since each job knows
// which counters its result belongs to. Work returning void gets then(owner).
template <typename Owner, typename Work, typename Then>
void runTask(Owner *owner, Work work, Then then)
{
    // Made here, on the owner's thread, so that a quit cannot slip in between
    // scheduling the work and the work starting.
    auto keepAlive = std::make_shared<QEventLoopLocker>();
    QThreadPool::globalInstance()->start(
        [guard = QPointer<Owner>(owner), work = std::move(work), then = std::move(then),
         keepAlive = std::move(keepAlive)]() mutable {
            auto deliver = [&](auto post) {
                // The guard is only ever tested on the GUI thread.
                QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(post),
                                          Qt::QueuedConnection);
            };
            if constexpr (std::is_void_v<std::invoke_result_t<Work &>>) {
                work();
                deliver([guard, then = std::move(then)]() mutable {
                    if (guard)
                        then(*guard);
                });
            } else {
                deliver([guard, then = std::move(then), result = work()]() mutable {
                    if (guard)
                        then(*guard, std::move(result));
                });
            }
            // The locker goes with this lambda, after the result is posted,
            // so the queued result is still delivered before any quit.
        });
}
