#pragma once

#include <QCoreApplication>
#include <QString>

// The store tests' second process (storewriter.cpp), built beside them.
inline QString storeWriter()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/storewriter");
}
