#pragma once

#include <QUrl>

// The viewer: builds the window's objects, loads mainQml (its root must be a
// window with the properties opening and holding and the function openAt),
// opens the command line's files and runs the event loop. Needs the
// QGuiApplication; returns the exit code, 1 when the QML does not load.
int runWindow(const QUrl &mainQml);
