#include "mpris.h"

#include "backend.h"
#include "mprisplayer.h"
#include "mprisroot.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <limits>

namespace {

const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

} // namespace

qint64 microseconds(qint64 ms)
{
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1000;
    return ms > limit ? std::numeric_limits<qint64>::max()
                      : ms < -limit ? std::numeric_limits<qint64>::min() : ms * 1000;
}

Mpris::Mpris(Backend *backend, QObject *parent, const QDBusConnection &connection)
    : QObject(parent), m_backend(backend), m_player(nullptr), m_connection(connection)
{
    new MprisRoot(this);
    m_player = new MprisPlayer(this);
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
    const QString name =
        QStringLiteral("org.mpris.MediaPlayer2.pelmora.instance%1").arg(QCoreApplication::applicationPid());
    if (!m_connection.registerObject(objectPath, this, QDBusConnection::ExportAdaptors))
        return;
    if (!m_connection.registerService(name)) {
        m_connection.unregisterObject(objectPath);
        return;
    }
    m_service = name;

    const auto status = [this] { announce({{QStringLiteral("PlaybackStatus"), playbackStatus()}}); };
    connect(m_backend, &Backend::playingChanged, this, status);
    connect(m_backend, &Backend::statusChanged, this, status);
    for (auto changed : {&Backend::mediaChanged, &Backend::metadataChanged, &Backend::durationChanged,
                         &Backend::playlistChanged, &Backend::seekableChanged})
        connect(m_backend, changed, this, &Mpris::announceAll);
    connect(m_backend, &Backend::volumeChanged, this, [this] {
        announce({{QStringLiteral("Volume"), m_player->volume()}});
    });
    connect(m_backend, &Backend::rateChanged, this,
            [this] { announce({{QStringLiteral("Rate"), m_backend->rate()}}); });
    connect(m_backend, &Backend::seeked, m_player,
            [player = m_player](qint64 ms) { emit player->Seeked(microseconds(ms)); });
}

QString Mpris::trackId() const
{
    const QUrl source = m_backend->source();
    if (source.isEmpty())
        return QString();
    return QStringLiteral("/org/mpris/MediaPlayer2/pelmora/track/t%1")
        .arg(quint64(qHash(source.toString(), 0)), 0, 16);
}

QVariantMap Mpris::metadata() const
{
    const QUrl source = m_backend->source();
    if (source.isEmpty())
        return {};
    QVariantMap map{
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackId()))},
        {QStringLiteral("xesam:title"), m_backend->title()},
        {QStringLiteral("xesam:url"), source.toString()},
    };
    if (m_backend->duration() > 0)
        map.insert(QStringLiteral("mpris:length"), microseconds(m_backend->duration()));
    if (!m_backend->artist().isEmpty())
        map.insert(QStringLiteral("xesam:artist"), QStringList{m_backend->artist()});
    return map;
}

QString Mpris::playbackStatus() const
{
    if (m_backend->source().isEmpty() || m_backend->isPicture() || m_backend->ended()
        || m_backend->stopped())
        return QStringLiteral("Stopped");
    return m_backend->playing() ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

void Mpris::announce(const QVariantMap &changed)
{
    QDBusMessage message = QDBusMessage::createSignal(
        objectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    message << playerInterface << changed << QStringList();
    m_connection.send(message);
}

void Mpris::announceAll()
{
    announce({
        {QStringLiteral("Metadata"), metadata()},
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        {QStringLiteral("CanGoNext"), m_player->canGoNext()},
        {QStringLiteral("CanGoPrevious"), m_player->canGoPrevious()},
        {QStringLiteral("CanPlay"), m_player->canPlay()},
        {QStringLiteral("CanPause"), m_player->canPause()},
        {QStringLiteral("CanSeek"), m_player->canSeek()},
    });
}
