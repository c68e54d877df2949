/*
 * Redirects the process environment into a temporary folder for as long as the object lives. The
 * constructor passes its variables through set(), which saves the former value before overwriting
 * it, and the destructor replays what was saved.
 */
#include "testhome.h"

#include <QDir>
#include <QFile>

TestHome::TestHome()
{
    const QString home = m_dir.path();
    set("HOME", home);
    set("XDG_CONFIG_HOME", configHome());
    set("XDG_DATA_HOME", dataHome());
    set("XDG_CACHE_HOME", cacheHome());
    set("XDG_STATE_HOME", stateHome());
    set("XDG_RUNTIME_DIR", runtimeDir());
    for (const QString &dir : {configHome(), dataHome(), cacheHome(), stateHome(), runtimeDir()})
        QDir().mkpath(dir);
    // mkpath() created the folder with default permissions, so the mode is narrowed afterwards.
    QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TestHome::~TestHome()
{
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
        // An empty optional marks a variable that did not exist, which is removed rather than set
        // to an empty string.
        if (it.value())
            qputenv(it.key().constData(), *it.value());
        else
            qunsetenv(it.key().constData());
    }
}

QString TestHome::stateHome() const { return path() + QStringLiteral("/.local/state"); }
QString TestHome::cacheHome() const { return path() + QStringLiteral("/.cache"); }
QString TestHome::dataHome() const { return path() + QStringLiteral("/.local/share"); }
QString TestHome::configHome() const { return path() + QStringLiteral("/.config"); }
QString TestHome::runtimeDir() const { return path() + QStringLiteral("/runtime"); }

void TestHome::set(const char *name, const QString &value)
{
    // Only the first call for a name saves, so a repeated set() cannot overwrite the original
    // value.
    if (!m_saved.contains(name))
        m_saved.insert(name, qEnvironmentVariableIsSet(name)
                                 ? std::optional<QByteArray>(qgetenv(name))
                                 : std::nullopt);
    qputenv(name, QFile::encodeName(value));
}
