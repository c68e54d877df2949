/*
 * Publishes the media player's root D-Bus interface: Qt exposes the properties and public slots on
 * the bus through the object the adaptor is attached to. The properties are constant, so no change
 * ever needs announcing, and only the two slots act on the Backend.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>

class Backend;

// org.mpris.MediaPlayer2: who the player is and the two window requests.
class MprisRoot : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit CONSTANT)
    Q_PROPERTY(bool CanRaise READ canRaise CONSTANT)
    Q_PROPERTY(bool CanSetFullscreen READ canSetFullscreen CONSTANT)
    Q_PROPERTY(bool HasTrackList READ hasTrackList CONSTANT)
    Q_PROPERTY(QString Identity READ identity CONSTANT)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry CONSTANT)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes CONSTANT)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes CONSTANT)

public:
    // backend is not owned and outlives the adaptor.
    MprisRoot(QObject *object, Backend *backend);

    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    // Tells clients not to offer a fullscreen switch; accordingly there is no Fullscreen property.
    bool canSetFullscreen() const { return false; }
    bool hasTrackList() const { return false; }
    QString identity() const;
    QString desktopEntry() const;
    QStringList supportedUriSchemes() const;
    QStringList supportedMimeTypes() const;

public slots:
    void Raise();
    void Quit();

private:
    Backend *m_backend;
};
