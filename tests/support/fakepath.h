#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Puts a folder of fake programs first on the PATH for the life of the
// object, and can hide real programs from the lookup.
class FakePath
{
public:
    FakePath();
    ~FakePath();
    FakePath(const FakePath &) = delete;
    FakePath &operator=(const FakePath &) = delete;

    // Writes an executable shell script named name whose body follows
    // "#!/bin/sh", replacing one of that name; returns its path.
    QString addScript(const QString &name, const QByteArray &body);
    // Leaves no program named name on the PATH except a fake one added here:
    // each PATH folder that holds one is replaced by a copy made of links to
    // its other entries.
    void hide(const QString &name);
    QString folder() const { return m_dir.path() + QStringLiteral("/bin"); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
    int m_shadows = 0;
};
