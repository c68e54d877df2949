#pragma once

#include <QStringList>

// pelmora info <file> [--json]
int runInfo(const QStringList &args);
