/*
 * Keeps the old value as an optional, so that an empty variable and an absent one are restored
 * differently.
 */
#include "envvar.h"

#include <QtGlobal>

EnvVar::EnvVar(const char *name, std::optional<QByteArray> value)
    : m_name(name)
{
    if (qEnvironmentVariableIsSet(name))
        m_old = qgetenv(name);
    set(value);
}

EnvVar::~EnvVar()
{
    set(m_old);
}

void EnvVar::set(const std::optional<QByteArray> &value)
{
    if (value)
        qputenv(m_name, *value);
    else
        qunsetenv(m_name);
}
