#pragma once

#include <QByteArray>
#include <QString>

class QTemporaryDir;

// Writes bytes to path, making missing parent folders; false on any failure.
bool writeFile(const QString &path, const QByteArray &bytes = QByteArray());

// The whole file, empty when it cannot be read.
QByteArray readFile(const QString &path);

// Writes bytes to name in dir and returns the path; stops the test program
// when it cannot, since nothing after could be trusted.
QString writeIn(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes);
