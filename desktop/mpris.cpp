/*
 * Publishes the adaptors on the bus and turns Backend signals into D-Bus signals. Publishing
 * happens at once or on the first playerReadyChanged, and only its success connects the relays.
 * Each relay reads the values afresh when its signal arrives. A non-empty m_service marks the
 * published state, which both publish and the destructor test.
 */
#include "mpris.h"

#include "backend.h"
#include "mprisplayer.h"
#include "mprisroot.h"

#include <QCoreApplication>
#include <QDBusMessage>


namespace {

const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

} // namespace

Mpris::Mpris(Backend *backend, QObject *parent, const QDBusConnection &connection)
    : QObject(parent), m_backend(backend), m_player(nullptr), m_connection(connection)
{
    new MprisRoot(this, m_backend);
    // The adaptor becomes a child of this object, which is how ExportAdaptors finds it later and
    // why nothing here deletes it.
    m_player = new MprisPlayer(this, m_backend);
    if (m_backend->playerReady())
        publish();
    else
        connect(m_backend, &Backend::playerReadyChanged, this, &Mpris::publish,
                Qt::SingleShotConnection);
}

Mpris::~Mpris()
{
    if (m_service.isEmpty())
        return;
    m_connection.unregisterService(m_service);
    m_connection.unregisterObject(objectPath);
}

void Mpris::publish()
{
    if (!m_connection.isConnected() || !m_service.isEmpty())
        return;
    // Process 4321 gets a name ending in "instance4321"; the word is needed because no part of a
    // bus name may begin with a digit.
    const QString name =
        QStringLiteral("org.mpris.MediaPlayer2.pelmora.instance%1").arg(QCoreApplication::applicationPid());
    // The object goes first, so a client that sees the name appear finds it already answering. If
    // the name is refused, the object is withdrawn and m_service stays empty.
    if (!m_connection.registerObject(objectPath, this, QDBusConnection::ExportAdaptors))
        return;
    if (!m_connection.registerService(name)) {
        m_connection.unregisterObject(objectPath);
        return;
    }
    m_service = name;

    const auto status = [this] {
        announce({{QStringLiteral("PlaybackStatus"), m_player->playbackStatus()}});
    };
    connect(m_backend, &Backend::playingChanged, this, status);
    connect(m_backend, &Backend::statusChanged, this, status);
    // The list compiles only while these signals share one signature, so one with other parameters
    // needs its own connect.
    for (auto changed : {&Backend::mediaChanged, &Backend::metadataChanged, &Backend::durationChanged,
                         &Backend::playlistChanged, &Backend::seekableChanged})
        connect(m_backend, changed, this, &Mpris::announceAll);
    connect(m_backend, &Backend::volumeChanged, this, [this] {
        announce({{QStringLiteral("Volume"), m_player->volume()}});
    });
    connect(m_backend, &Backend::rateChanged, this,
            [this] { announce({{QStringLiteral("Rate"), m_backend->rate()}}); });
    // With m_player as the context, the connection ends when the adaptor is destroyed.
    connect(m_backend, &Backend::seeked, m_player,
            [player = m_player](qint64 ms) { emit player->Seeked(microseconds(ms)); });
}

void Mpris::announce(const QVariantMap &changed)
{
    QDBusMessage message = QDBusMessage::createSignal(
        objectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // The last argument would name properties that changed without a value being sent; it stays
    // empty because the new values are in the map.
    message << playerInterface << changed << QStringList();
    m_connection.send(message);
}

void Mpris::announceAll()
{
    announce({
        {QStringLiteral("Metadata"), m_player->metadata()},
        {QStringLiteral("PlaybackStatus"), m_player->playbackStatus()},
        {QStringLiteral("CanGoNext"), m_player->canGoNext()},
        {QStringLiteral("CanGoPrevious"), m_player->canGoPrevious()},
        {QStringLiteral("CanPlay"), m_player->canPlay()},
        {QStringLiteral("CanPause"), m_player->canPause()},
        {QStringLiteral("CanSeek"), m_player->canSeek()},
    });
}
