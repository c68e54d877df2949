#pragma once

#include <QString>
#include <QStringList>

// What playerctl prints for the program's media player on the session bus,
// trimmed; "<no answer>" when it does not finish within ten seconds.
QString playerctl(const QStringList &arguments);
