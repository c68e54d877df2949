/*
 * Answers questions about the player with fixed values and hands its two requests to the Backend,
 * so no state lives here beyond the borrowed pointer.
 */
#include "mprisroot.h"

#include "backend.h"

#include <QCoreApplication>

MprisRoot::MprisRoot(QObject *object, Backend *backend)
    : QDBusAbstractAdaptor(object), m_backend(backend)
{
}

QString MprisRoot::identity() const
{
    // The name desktops show for the player; deliberately not translated.
    return QStringLiteral("Media Viewer");
}

QString MprisRoot::desktopEntry() const
{
    return QStringLiteral("pelmora");
}

QStringList MprisRoot::supportedUriSchemes() const
{
    return {QStringLiteral("file")};
}

QStringList MprisRoot::supportedMimeTypes() const
{
    return {QStringLiteral("video/mp4"), QStringLiteral("video/x-matroska"),
            QStringLiteral("video/webm"), QStringLiteral("audio/mpeg")};
}

void MprisRoot::Raise()
{
    emit m_backend->raiseRequested();
}

void MprisRoot::Quit()
{
    // The backend closes before the event loop is told to end; quit() only asks for that and
    // returns.
    m_backend->close();
    QCoreApplication::quit();
}
