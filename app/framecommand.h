#pragma once

#include <QStringList>

// pelmora frame <file> --at <time> -o <out.png> [--json]
int runFrame(const QStringList &args);
