// Linked into the test programs of ThreadSanitizer builds only.
//
// QProcess starts programs through clone() with CLONE_VM | CLONE_VFORK. The
// sanitizer's clone interceptor runs its after-fork code in the child, which
// then shares the parent's memory: the parent is marked as forked and either
// dies at its next new thread or, told not to, stops reporting anything.
// Without CLONE_VM the child gets its own copy of memory, as after fork(),
// and the interceptor's work stays in it; CLONE_VFORK still holds the parent
// until the child has started its program.
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

namespace {

using CloneFunction = int (*)(int (*)(void *), void *, int, void *, ...);

CloneFunction sanitizerClone()
{
    static const CloneFunction function =
        reinterpret_cast<CloneFunction>(dlsym(RTLD_NEXT, "clone"));
    return function;
}

} // namespace

extern "C" int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...)
{
    va_list rest;
    va_start(rest, arg);
    pid_t *parentTid = va_arg(rest, pid_t *);
    void *tls = va_arg(rest, void *);
    pid_t *childTid = va_arg(rest, pid_t *);
    va_end(rest);
    if ((flags & CLONE_VM) && (flags & CLONE_VFORK))
        flags &= ~CLONE_VM;
    return sanitizerClone()(fn, stack, flags, arg, parentTid, tls, childTid);
}
