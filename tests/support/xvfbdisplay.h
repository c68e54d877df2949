#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>

// A private X server (Xvfb, 1920x1050) for tests that must see real
// rendering: Qt Quick draws through Mesa's software OpenGL there and video
// frames show, which the offscreen platform cannot do. No window manager runs,
// so windows sit where they ask to be.
class XvfbDisplay
{
public:
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    bool isRunning() const { return !m_name.isEmpty(); }
    QString name() const { return m_name; }  // such as ":93"
    // The whole screen as it is now; null when it cannot be read.
    QImage grab() const;
    // What xdotool prints, trimmed, run against this display; empty when it
    // fails or takes more than 10 s.
    QString xdotool(const QStringList &arguments) const;
    // The first visible window of the process, as xdotool names it; empty
    // while it has none.
    QString windowOf(qint64 pid) const;
    // Where the window sits on the screen (no window manager runs, so it sits
    // where its geometry says); empty when xdotool cannot tell.
    QRect geometryOf(const QString &window) const;

private:
    QProcess m_server;
    QString m_name;
};
