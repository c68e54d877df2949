#pragma once

#include <QByteArray>
#include <optional>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

// A private home for one test: HOME and the XDG folders point into a fresh
// temporary folder, with the data home present (the Trash needs it) and a
// 0700 runtime folder. The old environment comes back on destruction.
class TestHome
{
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome &) = delete;
    TestHome &operator=(const TestHome &) = delete;

    QString path() const { return m_dir.path(); }
    QString stateHome() const;
    QString cacheHome() const;
    QString dataHome() const;
    QString configHome() const;
    QString runtimeDir() const;

private:
    void set(const char *name, const QString &value);

    QTemporaryDir m_dir;
    QHash<QByteArray, std::optional<QByteArray>> m_saved;
};
