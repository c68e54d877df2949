#pragma once

#include <QCoreApplication>
#include <QString>

// The media services word their messages in English and let the installed
// translator answer them, all under one context.
inline QString pelmoraTr(const char *text)
{
    return QCoreApplication::translate("Pelmora", text);
}
