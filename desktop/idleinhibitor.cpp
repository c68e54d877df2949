#include "idleinhibitor.h"

#include "idle-inhibit-unstable-v1-client-protocol.h"

#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

namespace {

// Null unless the application runs on Qt's Wayland platform, so that no other
// platform's native handles are ever taken for a Wayland display.
wl_display *waylandDisplay()
{
    if (!qGuiApp || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return nullptr;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    if (!native)
        return nullptr;
    return static_cast<wl_display *>(native->nativeResourceForIntegration("wl_display"));
}

wl_surface *surfaceOf(QWindow *window)
{
    QPlatformNativeInterface *native =
        waylandDisplay() ? QGuiApplication::platformNativeInterface() : nullptr;
    if (!native)
        return nullptr;
    return static_cast<wl_surface *>(native->nativeResourceForWindow("surface", window));
}

// Requests take effect now rather than at Qt's next flush.
void flush()
{
    if (wl_display *display = waylandDisplay())
        wl_display_flush(display);
}

void onGlobal(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    auto *manager = static_cast<zwp_idle_inhibit_manager_v1 **>(data);
    if (*manager || qstrcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) != 0)
        return;
    // Version 1 is all this uses, whatever the compositor offers.
    *manager = static_cast<zwp_idle_inhibit_manager_v1 *>(
        wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1));
}

void onGlobalRemove(void *, wl_registry *, uint32_t) {}

const wl_registry_listener registryListener{onGlobal, onGlobalRemove};

// Binds the manager on a private queue, so that the registry's events never
// reach Qt's own dispatch, then hands the manager to the default queue.
zwp_idle_inhibit_manager_v1 *bindManager(wl_display *display)
{
    wl_event_queue *queue = wl_display_create_queue(display);
    if (!queue)
        return nullptr;
    zwp_idle_inhibit_manager_v1 *manager = nullptr;
    wl_registry *registry = nullptr;
    if (auto *wrapper = static_cast<wl_display *>(wl_proxy_create_wrapper(display))) {
        wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapper), queue);
        registry = wl_display_get_registry(wrapper);
        wl_proxy_wrapper_destroy(wrapper);
    }
    if (registry) {
        wl_registry_add_listener(registry, &registryListener, &manager);
        wl_display_roundtrip_queue(display, queue);
        if (manager)
            wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(manager), nullptr);
        wl_registry_destroy(registry);
    }
    wl_event_queue_destroy(queue);
    return manager;
}

} // namespace

IdleInhibitor::IdleInhibitor(QObject *parent)
    : QObject(parent)
{
    if (wl_display *display = waylandDisplay())
        manager = bindManager(display);
}

IdleInhibitor::~IdleInhibitor()
{
    if (followed)
        followed->removeEventFilter(this);
    // Once the application is gone so is its Wayland connection, and the
    // proxies with it: sending on them then would touch freed memory.
    const bool connected = waylandDisplay() != nullptr;
    if (inhibitor && connected)
        zwp_idle_inhibitor_v1_destroy(inhibitor);
    inhibitor = nullptr;
    surface = nullptr;
    if (manager && connected)
        zwp_idle_inhibit_manager_v1_destroy(manager);
    manager = nullptr;
    flush();
}

void IdleInhibitor::setActive(bool value)
{
    if (value == active)
        return;
    active = value;
    update();
    emit activeChanged();
}

void IdleInhibitor::setWindow(QWindow *w)
{
    if (w == followed.data())
        return;
    if (followed) {
        followed->removeEventFilter(this);
        disconnect(followed, nullptr, this, nullptr);
    }
    release();
    followed = w;
    if (w) {
        w->installEventFilter(this);
        connect(w, &QWindow::visibleChanged, this, [this] {
            release();
            update();
            // Qt announces a show before the platform has made the window's
            // new surface (Wayland drops the old one on hide), and no surface
            // event follows: look again once the show has run.
            QMetaObject::invokeMethod(this, &IdleInhibitor::update, Qt::QueuedConnection);
        });
    }
    update();
    emit windowChanged();
}

bool IdleInhibitor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == followed.data() && event->type() == QEvent::PlatformSurface) {
        // The inhibitor must go before the surface it was made for.
        switch (static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType()) {
        case QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed:
            release();
            break;
        case QPlatformSurfaceEvent::SurfaceCreated:
            update();
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void IdleInhibitor::release()
{
    if (inhibitor) {
        zwp_idle_inhibitor_v1_destroy(inhibitor);
        inhibitor = nullptr;
        flush();
    }
    surface = nullptr;
}

void IdleInhibitor::update()
{
    if (!(active && manager && followed && followed->isVisible())) {
        release();
        return;
    }
    wl_surface *current = surfaceOf(followed);
    if (current == surface && inhibitor)
        return;
    release();
    if (!current)
        return;
    inhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(manager, current);
    surface = current;
    flush();
}
