// Linked into the test programs of ThreadSanitizer builds only.
//
// This build of Qt is not instrumented, so the sanitizer does not see how
// Qt Core orders threads: a thread pool's hand-over of a task, a read-write
// lock, an event posted to another thread. The entry points our code calls
// are routed through here and tell the sanitizer what they order.
//
// A thread pool hands a task to a worker under a mutex inside Qt Core. This
// build of Qt is not instrumented and its mutex waits in the kernel, so the
// sanitizer never sees that hand-over: whatever the starting thread wrote
// for the task (a captured copy, a filled-in object) looks unordered with the
// task's reads, a false race that shows whenever the worker was still busy
// with its previous task. Every start is routed through here, and the task
// acquires what its starter released, which is the order the pool's mutex
// gives. Calls from instrumented code and from other Qt libraries (Qt
// Concurrent) come here; Qt Core's calls to itself do not.
#include <QCoreApplication>
#include <QEvent>
#include <QFutureInterface>
#include <QObject>
#include <QReadWriteLock>
#include <QRunnable>
#include <QThreadPool>

#include <dlfcn.h>

#include <functional>
#include <utility>
#include <vector>

extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
extern "C" void __tsan_mutex_pre_lock(void *addr, unsigned flags);
extern "C" void __tsan_mutex_post_lock(void *addr, unsigned flags, int recursion);
extern "C" int __tsan_mutex_pre_unlock(void *addr, unsigned flags);
extern "C" void __tsan_mutex_post_unlock(void *addr, unsigned flags);

namespace {

template<typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using StartRunnable = void (*)(QThreadPool *, QRunnable *, int);
using TryStartRunnable = bool (*)(QThreadPool *, QRunnable *);
using StartFunction = void (*)(QThreadPool *, std::function<void()>, int);
using TryStartFunction = bool (*)(QThreadPool *, std::function<void()>);

// Runs the task it wraps as the pool would have: deletes it afterwards when
// it asked for that before running, and when dropped unrun (a cleared
// queue) deletes it as the pool's clear() would.
class Ordered : public QRunnable
{
public:
    explicit Ordered(QRunnable *task) : m_task(task), m_deleteTask(task->autoDelete())
    {
        __tsan_release(this);
    }
    ~Ordered() override
    {
        if (!m_ran && m_deleteTask)
            delete m_task;
    }
    // For a task the pool did not take, which stays its starter's.
    void disown() { m_deleteTask = false; }
    void run() override
    {
        __tsan_acquire(this);
        m_ran = true;
        m_task->run();
        if (m_deleteTask)
            delete m_task;
    }

private:
    QRunnable *m_task;
    bool m_deleteTask;
    bool m_ran = false;
};

// Acquires on its own address before it reads anything of itself. Too big
// for std::function's small buffer, it keeps that address however often the
// std::function holding it is moved.
struct OrderedCall
{
    std::function<void()> function;
    void operator()()
    {
        __tsan_acquire(this);
        function();
    }
};

std::function<void()> ordered(std::function<void()> function)
{
    std::function<void()> wrapped = OrderedCall{std::move(function)};
    __tsan_release(wrapped.target<OrderedCall>());
    return wrapped;
}

} // namespace

void QThreadPool::start(QRunnable *runnable, int priority)
{
    static const auto real = next<StartRunnable>("_ZN11QThreadPool5startEP9QRunnablei");
    real(this, runnable ? new Ordered(runnable) : nullptr, priority);
}

bool QThreadPool::tryStart(QRunnable *runnable)
{
    static const auto real = next<TryStartRunnable>("_ZN11QThreadPool8tryStartEP9QRunnable");
    if (!runnable)
        return real(this, nullptr);
    auto *wrapper = new Ordered(runnable);
    if (real(this, wrapper))
        return true;
    wrapper->disown();
    delete wrapper;
    return false;
}

void QThreadPool::start(std::function<void()> functionToRun, int priority)
{
    static const auto real = next<StartFunction>("_ZN11QThreadPool5startESt8functionIFvvEEi");
    real(this, ordered(std::move(functionToRun)), priority);
}

bool QThreadPool::tryStart(std::function<void()> functionToRun)
{
    static const auto real = next<TryStartFunction>("_ZN11QThreadPool8tryStartESt8functionIFvvEE");
    return real(this, ordered(std::move(functionToRun)));
}

// A read-write lock, told to the sanitizer as one. Which way a thread holds
// it is remembered per thread, since unlock() does not say.
namespace {

constexpr unsigned readLock = 1u << 3;  // __tsan_mutex_read_lock
constexpr unsigned tryLock = 1u << 4;   // __tsan_mutex_try_lock
constexpr unsigned tryFailed = 1u << 5; // __tsan_mutex_try_lock_failed

thread_local std::vector<std::pair<void *, unsigned>> heldLocks;

void locked(void *lock, unsigned flags)
{
    __tsan_mutex_post_lock(lock, flags, 0);
    heldLocks.emplace_back(lock, flags & readLock);
}

bool tried(void *lock, unsigned flags, bool gotIt)
{
    if (gotIt)
        locked(lock, flags | tryLock);
    else
        __tsan_mutex_post_lock(lock, flags | tryLock | tryFailed, 0);
    return gotIt;
}

} // namespace

void QReadWriteLock::lockForRead()
{
    static const auto real = next<void (*)(QReadWriteLock *)>("_ZN14QReadWriteLock11lockForReadEv");
    __tsan_mutex_pre_lock(this, readLock);
    real(this);
    locked(this, readLock);
}

void QReadWriteLock::lockForWrite()
{
    static const auto real = next<void (*)(QReadWriteLock *)>("_ZN14QReadWriteLock12lockForWriteEv");
    __tsan_mutex_pre_lock(this, 0);
    real(this);
    locked(this, 0);
}

bool QReadWriteLock::tryLockForRead()
{
    static const auto real = next<bool (*)(QReadWriteLock *)>("_ZN14QReadWriteLock14tryLockForReadEv");
    __tsan_mutex_pre_lock(this, readLock | tryLock);
    return tried(this, readLock, real(this));
}

bool QReadWriteLock::tryLockForRead(int timeout)
{
    static const auto real = next<bool (*)(QReadWriteLock *, int)>("_ZN14QReadWriteLock14tryLockForReadEi");
    __tsan_mutex_pre_lock(this, readLock | tryLock);
    return tried(this, readLock, real(this, timeout));
}

bool QReadWriteLock::tryLockForWrite()
{
    static const auto real = next<bool (*)(QReadWriteLock *)>("_ZN14QReadWriteLock15tryLockForWriteEv");
    __tsan_mutex_pre_lock(this, tryLock);
    return tried(this, 0, real(this));
}

bool QReadWriteLock::tryLockForWrite(int timeout)
{
    static const auto real = next<bool (*)(QReadWriteLock *, int)>("_ZN14QReadWriteLock15tryLockForWriteEi");
    __tsan_mutex_pre_lock(this, tryLock);
    return tried(this, 0, real(this, timeout));
}

void QReadWriteLock::unlock()
{
    static const auto real = next<void (*)(QReadWriteLock *)>("_ZN14QReadWriteLock6unlockEv");
    unsigned flags = 0;
    for (auto it = heldLocks.rbegin(); it != heldLocks.rend(); ++it) {
        if (it->first == this) {
            flags = it->second;
            heldLocks.erase(std::next(it).base());
            break;
        }
    }
    __tsan_mutex_pre_unlock(this, flags);
    real(this);
    __tsan_mutex_post_unlock(this, flags);
}

// An event posted to an object of another thread, or a call queued to it:
// the poster releases, and an application-wide filter acquires just before
// delivery. Qt queues calls through its own inner post, so both release one
// common mark rather than the event.
namespace {

char deliveries;

class DeliveryOrder : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *) override
    {
        __tsan_acquire(&deliveries);
        return false;
    }
};

void watchDeliveries()
{
    QCoreApplication::instance()->installEventFilter(new DeliveryOrder);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchDeliveries)

void QCoreApplication::postEvent(QObject *receiver, QEvent *event, int priority)
{
    static const auto real =
        next<void (*)(QObject *, QEvent *, int)>("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    __tsan_release(&deliveries);
    real(receiver, event, priority);
}

bool QMetaObject::invokeMethodImpl(QObject *object, QtPrivate::QSlotObjectBase *slot, Qt::ConnectionType type,
                                   void *ret)
{
    static const auto real = next<bool (*)(QObject *, QtPrivate::QSlotObjectBase *, Qt::ConnectionType, void *)>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    __tsan_release(&deliveries);
    return real(object, slot, type, ret);
}

// A future's results and its end, waited for through Qt Core's mutex and
// condition: what a worker did before reporting is ordered before what the
// waiter does after its wait returns. One mark for all futures.
namespace {

char futures;

} // namespace

void QFutureInterfaceBase::reportResultsReady(int beginIndex, int endIndex)
{
    static const auto real =
        next<void (*)(QFutureInterfaceBase *, int, int)>("_ZN20QFutureInterfaceBase18reportResultsReadyEii");
    __tsan_release(&futures);
    real(this, beginIndex, endIndex);
}

void QFutureInterfaceBase::reportFinished()
{
    static const auto real = next<void (*)(QFutureInterfaceBase *)>("_ZN20QFutureInterfaceBase14reportFinishedEv");
    __tsan_release(&futures);
    real(this);
}

void QFutureInterfaceBase::waitForResult(int resultIndex)
{
    static const auto real =
        next<void (*)(QFutureInterfaceBase *, int)>("_ZN20QFutureInterfaceBase13waitForResultEi");
    real(this, resultIndex);
    __tsan_acquire(&futures);
}

void QFutureInterfaceBase::waitForFinished()
{
    static const auto real = next<void (*)(QFutureInterfaceBase *)>("_ZN20QFutureInterfaceBase15waitForFinishedEv");
    real(this);
    __tsan_acquire(&futures);
}
