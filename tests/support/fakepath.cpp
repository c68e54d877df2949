/*
 * Edits this process's PATH, which the programs it starts inherit by default. The constructor
 * saves the old value and puts the bin folder in front, addScript fills that folder, and hide
 * swaps folders on the PATH for shadows. The destructor restores the saved value whole, so
 * overlapping objects must go in reverse order.
 */
#include "fakepath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

FakePath::FakePath()
    : m_oldPath(qgetenv("PATH"))
{
    QDir().mkpath(folder());
    qputenv("PATH", QFile::encodeName(folder()) + ':' + m_oldPath);
}

FakePath::~FakePath()
{
    qputenv("PATH", m_oldPath);
}

QString FakePath::addScript(const QString &name, const QByteArray &body)
{
    const QString path = folder() + QLatin1Char('/') + name;
    // Replaced whole, never rewritten in place: a shell still running the
    // old script reads it as it goes.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write("#!/bin/sh\n" + body + '\n');
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                            | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        file.commit();
    }
    return path;
}

void FakePath::hide(const QString &name)
{
    QStringList entries;
    const QStringList dirs = QString::fromLocal8Bit(qgetenv("PATH")).split(QLatin1Char(':'));
    for (const QString &dir : dirs) {
        // The fake folder stays even when it holds this name, so a script from addScript can still
        // be found.
        if (dir == folder() || !QFileInfo::exists(dir + QLatin1Char('/') + name)) {
            entries << dir;
            continue;
        }
        // A second hide starts from the PATH the first one left and shadows its shadows, so names
        // hidden earlier stay hidden.
        const QString shadow = m_dir.path() + QStringLiteral("/shadow%1").arg(m_shadows++);
        QDir().mkpath(shadow);
        const QDir real(dir);
        for (const QString &entry : real.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            if (entry != name)
                QFile::link(real.filePath(entry), shadow + QLatin1Char('/') + entry);
        }
        entries << shadow;
    }
    qputenv("PATH", QFile::encodeName(entries.join(QLatin1Char(':'))));
}
