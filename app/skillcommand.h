#pragma once

#include <QStringList>

// pelmora skill [install]
int runSkill(const QStringList &args);
