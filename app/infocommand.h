#pragma once

#include <QString>
#include <QStringList>

// pelmora info <file> [--json]
int runInfo(const QStringList &args);

// The picture half of info: path as the user typed it.
int printPictureInfo(const QString &path, bool json);
