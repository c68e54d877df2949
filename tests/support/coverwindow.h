#pragma once

#include <QColor>
#include <QProcess>
#include <QRect>
#include <QString>

// A plain window of one colour that another program maps over a place of
// an X display (such as ":93"), above every window there, as a window of
// another program would lie over the one under test. With no window
// manager, only a program that raises its own window gets above it again.
// It goes when this object does.
class CoverWindow
{
public:
    CoverWindow(const QString &display, QRect place, QColor colour);
    ~CoverWindow();
    CoverWindow(const CoverWindow &) = delete;
    CoverWindow &operator=(const CoverWindow &) = delete;

    // Waits until the server has mapped it; false when that fails or takes
    // more than 30 s.
    bool waitShown();

private:
    QProcess m_helper;
};
