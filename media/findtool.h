#pragma once

#include <QString>

// The absolute path of an outside program found on the PATH, empty when absent.
QString findTool(const QString &name);
