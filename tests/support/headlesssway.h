#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Debian's sway on its headless back end, as a private Wayland compositor for
// one test. Sway refuses to run as root, so as root it runs as nobody and the
// test, being root, still reaches its sockets. Stopped by its pid on
// destruction. Needs a Qt application object.
class HeadlessSway
{
public:
    HeadlessSway() = default;
    ~HeadlessSway();
    HeadlessSway(const HeadlessSway &) = delete;
    HeadlessSway &operator=(const HeadlessSway &) = delete;

    // Starts sway and waits until both its sockets are there; false with the
    // reason in error otherwise.
    bool start(QString *error);
    // The absolute socket path for WAYLAND_DISPLAY.
    QString display() const;
    // The window tree as `swaymsg -t get_tree` prints it; empty on failure.
    QJsonObject tree() const;
    // The first view in the tree whose title is name; empty when there is none.
    QJsonObject view(const QString &name) const;

private:
    QString ipcSocket() const;

    QTemporaryDir m_dir;
    QProcess m_sway;
};
