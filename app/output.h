#pragma once

#include <QJsonObject>
#include <QString>

// The display-less commands write whole lines in the local encoding, results
// to standard output and failures to standard error.
void printLine(const QString &text);
void printError(const QString &text);

// Indented JSON, members in ascending key order, written unchanged.
void printJson(const QJsonObject &object);
