#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>

// The batch that asks Hyprland to resize the window of process pid to size
// (logical pixels) and then to centre it: UTF-8, without a line end.
QByteArray reshapeRequest(qint64 pid, QSize size);

// Asks Hyprland, over its request socket, to give this process's window
// size and centre it. True only when the compositor answered "ok"; false at
// once, without opening anything, off Wayland (platform is the Qt platform
// name), outside Hyprland or for an empty size. Blocks the calling thread
// for up to three waits of 200 ms; the socket is closed on return.
bool requestReshape(const QString &platform, const QProcessEnvironment &environment, QSize size);
