// Linked into the test programs of ThreadSanitizer builds only.
//
// A queued call made from another thread (QMetaObject::invokeMethod with a
// functor) reaches its receiver's thread as an event, through a mutex inside
// Qt Core that the sanitizer cannot see. What the calling thread captured in
// the functor then looks unordered with the call's reads: a false race on
// every size change the frame handler posts. The functor is wrapped here, and
// its call acquires what its maker released, which is the order the event
// queue gives. Only calls from instrumented code come through here.
#include <QMetaObject>
#include <QObject>

#include <dlfcn.h>

extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);

namespace {

using InvokeMethodImpl = bool (*)(QObject *, QtPrivate::QSlotObjectBase *, Qt::ConnectionType,
                                  void *);

class OrderedSlot : public QtPrivate::QSlotObjectBase
{
public:
    explicit OrderedSlot(QtPrivate::QSlotObjectBase *inner) : QSlotObjectBase(&impl), m_inner(inner)
    {
        __tsan_release(this);
    }

private:
    static void impl(int which, QSlotObjectBase *self, QObject *receiver, void **args, bool *ret)
    {
        auto *ordered = static_cast<OrderedSlot *>(self);
        switch (which) {
        case Destroy:
            ordered->m_inner->destroyIfLastRef();
            delete ordered;
            break;
        case Call:
            __tsan_acquire(ordered);
            ordered->m_inner->call(receiver, args);
            break;
        case Compare:
            if (ret)
                *ret = false;
            break;
        }
    }

    QtPrivate::QSlotObjectBase *m_inner;
};

} // namespace

bool QMetaObject::invokeMethodImpl(QObject *object, QtPrivate::QSlotObjectBase *slot,
                                   Qt::ConnectionType type, void *ret)
{
    static const auto real = reinterpret_cast<InvokeMethodImpl>(dlsym(
        RTLD_NEXT, "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv"));
    return real(object, slot ? new OrderedSlot(slot) : nullptr, type, ret);
}
