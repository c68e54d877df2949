#pragma once

#include <QByteArray>
#include <QString>

// Writes bytes to path, making missing parent folders; false on any failure.
bool writeFile(const QString &path, const QByteArray &bytes = QByteArray());

// The whole file, empty when it cannot be read.
QByteArray readFile(const QString &path);
