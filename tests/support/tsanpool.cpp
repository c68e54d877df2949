// Linked into the test programs of ThreadSanitizer builds only.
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
#include <QRunnable>
#include <QThreadPool>

#include <dlfcn.h>

#include <functional>

extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);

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
