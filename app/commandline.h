#pragma once

#include <QString>
#include <QStringList>

// The words that answer without a display, in the order the usage lists them.
bool isCommand(const QString &word);

// Runs the command named by the second element of args (program name first);
// anything that is no command prints the usage. Returns the exit code.
int runCommand(const QStringList &args);

QString usageText();
