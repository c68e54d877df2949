#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

class Backend;
class MprisPlayer;

// The viewer on the session bus for media keys and panels, under a name of
// its own per process. It keeps no state: properties read the Backend when
// asked, methods call it, and its signals are relayed as PropertiesChanged
// and Seeked. It goes on the bus when the Backend first has a player, so a
// viewer that only showed pictures never appears there. GUI thread only.
class Mpris : public QObject
{
    Q_OBJECT

public:
    Mpris(Backend *backend, QObject *parent = nullptr,
          const QDBusConnection &connection = QDBusConnection::sessionBus());
    // Leaves the bus.
    ~Mpris() override;

    // The bus name once published, else empty.
    QString service() const { return m_service; }

    // Sends PropertiesChanged of the player interface with these values.
    void announce(const QVariantMap &changed);
    // Announces everything that changes with the medium or the playlist.
    void announceAll();

private:
    void publish();

    Backend *m_backend;
    MprisPlayer *m_player;
    QDBusConnection m_connection;
    QString m_service;
};
