#pragma once

#include <QCoreApplication>
#include <QEventLoopLocker>
#include <QPointer>
#include <QThreadPool>

#include <memory>
#include <type_traits>
#include <utility>

// Runs work on Qt's global pool and hands its result to then(owner, result)
// on the GUI thread, where owner is null when the owner is gone by then: for
// results that must land even so, such as an image for the clipboard. The
// work gets only what its lambda captured, never the owner. While it runs,
// the application does not quit on its own. Work returning void gets
// then(owner).
template <typename Owner, typename Work, typename Then>
void runTaskToEnd(Owner *owner, Work work, Then then)
{
    // Made here, on the owner's thread, so that a quit cannot slip in between
    // scheduling the work and the work starting.
    auto keepAlive = std::make_shared<QEventLoopLocker>();
    QThreadPool::globalInstance()->start(
        [guard = QPointer<Owner>(owner), work = std::move(work), then = std::move(then),
         keepAlive = std::move(keepAlive)]() mutable {
            auto deliver = [&](auto post) {
                // The guard is only ever read on the GUI thread.
                QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(post),
                                          Qt::QueuedConnection);
            };
            if constexpr (std::is_void_v<std::invoke_result_t<Work &>>) {
                work();
                deliver([guard, then = std::move(then)]() mutable { then(guard.data()); });
            } else {
                deliver([guard, then = std::move(then), result = work()]() mutable {
                    then(guard.data(), std::move(result));
                });
            }
            // The locker goes with this lambda, after the result is posted,
            // so the queued result is still delivered before any quit.
        });
}

// As runTaskToEnd, but then(owner, result) is only called while the owner
// exists. The work gets copies, a generation, the medium's CancelFlag;
// staleness beyond the owner's life (a moved generation or reload count) is
// for then to check, since each job knows which counters its result belongs
// to. Work returning void gets then(owner).
template <typename Owner, typename Work, typename Then>
void runTask(Owner *owner, Work work, Then then)
{
    runTaskToEnd(owner, std::move(work), [then = std::move(then)](Owner *self, auto &&...result) mutable {
        if (self)
            then(*self, std::forward<decltype(result)>(result)...);
    });
}
