#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

struct zwp_idle_inhibit_manager_v1;
struct zwp_idle_inhibitor_v1;
struct wl_surface;

// Keeps the screen awake under Wayland: holds an idle inhibitor on the
// followed window's surface exactly while active is true and the window is
// visible. Off Wayland, or on a compositor without idle inhibition, it keeps
// its properties and sends nothing. GUI thread only.
class IdleInhibitor : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY windowChanged)

public:
    explicit IdleInhibitor(QObject *parent = nullptr);
    ~IdleInhibitor() override;

    bool isActive() const { return active; }
    void setActive(bool value);
    // Null once the followed window has been destroyed.
    QWindow *window() const { return followed; }
    void setWindow(QWindow *w);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void activeChanged();
    void windowChanged();

private:
    void update();
    void release();

    bool active = false;
    QPointer<QWindow> followed;
    zwp_idle_inhibit_manager_v1 *manager = nullptr;
    zwp_idle_inhibitor_v1 *inhibitor = nullptr;
    wl_surface *surface = nullptr;
};
