#include "backend.h"

void Backend::open(const QStringList &) {}

void Backend::openUrls(const QList<QUrl> &) {}

bool Backend::next()
{
    return false;
}

bool Backend::previous()
{
    return false;
}

bool Backend::go(int)
{
    return false;
}

QString Backend::kindOf(const QString &) const
{
    return QString();
}

QString Backend::fileStamp(const QString &) const
{
    return QString();
}

QString Backend::nextName() const
{
    return QString();
}

bool Backend::trash()
{
    return false;
}

bool Backend::undoTrash()
{
    return false;
}

void Backend::openItems(const QStringList &, bool) {}

void Backend::load(int) {}
