/*
 * Answers the MPRIS player interface straight from the Backend and passes its calls on. Times are
 * milliseconds in the Backend and microseconds on the bus, so they are multiplied on the way out
 * and divided on the way in. The track id links two calls: metadata hands it out, and SetPosition
 * accepts a position only with the id of the current source.
 */
#include "mprisplayer.h"

#include "backend.h"

#include <limits>

qint64 microseconds(qint64 ms)
{
    // The largest value whose thousandfold still fits. 1500 gives 1500000, while values beyond the
    // limit on either side are pinned to the end of the range, since signed overflow is undefined.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1000;
    return ms > limit ? std::numeric_limits<qint64>::max()
                      : ms < -limit ? std::numeric_limits<qint64>::min() : ms * 1000;
}

MprisPlayer::MprisPlayer(QObject *object, Backend *backend)
    : QDBusAbstractAdaptor(object), m_backend(backend)
{
}

QString MprisPlayer::trackId() const
{
    const QUrl source = m_backend->source();
    if (source.isEmpty())
        return QString();
    // An object path allows only letters, digits and underscores between slashes, so the URL goes
    // in as a hexadecimal hash. The fixed seed gives equal URLs equal ids.
    return QStringLiteral("/org/mpris/MediaPlayer2/pelmora/track/t%1")
        .arg(quint64(qHash(source.toString(), 0)), 0, 16);
}

QVariantMap MprisPlayer::metadata() const
{
    const QUrl source = m_backend->source();
    if (source.isEmpty())
        return {};
    QVariantMap map{
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackId()))},
        {QStringLiteral("xesam:title"), m_backend->title()},
        {QStringLiteral("xesam:url"), source.toString()},
    };
    // A duration of zero is left out rather than announced as a length.
    if (m_backend->duration() > 0)
        map.insert(QStringLiteral("mpris:length"), microseconds(m_backend->duration()));
    if (!m_backend->artist().isEmpty())
        map.insert(QStringLiteral("xesam:artist"), QStringList{m_backend->artist()});
    return map;
}

QString MprisPlayer::playbackStatus() const
{
    // Tested before playing(), so a picture or an ended medium reads as Stopped whatever playing()
    // says.
    if (m_backend->source().isEmpty() || m_backend->isPicture() || m_backend->ended()
        || m_backend->stopped())
        return QStringLiteral("Stopped");
    return m_backend->playing() ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

double MprisPlayer::rate() const
{
    return m_backend->rate();
}

// The Backend takes a difference: at rate 1.0, a request for 1.5 passes on 0.5.
void MprisPlayer::setRate(double rate)
{
    // A client's NaN or infinity gives a change the Backend refuses.
    m_backend->changeRate(rate - m_backend->rate());
}

double MprisPlayer::volume() const
{
    return m_backend->muted() ? 0.0 : m_backend->volume();
}

void MprisPlayer::setVolume(double volume)
{
    m_backend->setVolume(volume);
}

qlonglong MprisPlayer::position() const
{
    return microseconds(m_backend->position());
}

bool MprisPlayer::canGoNext() const
{
    // With three entries, index 1 gives true and index 2 gives false.
    return m_backend->playlistIndex() + 1 < m_backend->playlistCount();
}

bool MprisPlayer::canGoPrevious() const
{
    return m_backend->playlistIndex() > 0;
}

bool MprisPlayer::canPlay() const
{
    return !m_backend->source().isEmpty() && !m_backend->isPicture();
}

bool MprisPlayer::canSeek() const
{
    return m_backend->seekable();
}

void MprisPlayer::Next()
{
    m_backend->next();
}

void MprisPlayer::Previous()
{
    m_backend->previous();
}

void MprisPlayer::Pause()
{
    m_backend->pause();
}

void MprisPlayer::PlayPause()
{
    m_backend->togglePlay();
}

void MprisPlayer::Stop()
{
    m_backend->stop();
}

void MprisPlayer::Play()
{
    m_backend->play();
}

void MprisPlayer::Seek(qlonglong offset)
{
    // The division drops fractions toward zero, so -1500 becomes -1 and an offset under 1000
    // either way becomes 0.
    m_backend->seekBy(offset / 1000);
}

void MprisPlayer::SetPosition(const QDBusObjectPath &track, qlonglong position)
{
    // A request meant for an earlier track carries another id and is dropped, so it cannot move
    // the current one.
    if (track.path() != trackId() || position < 0)
        return;
    const qint64 ms = position / 1000;
    // The end itself is allowed, and with no known duration there is no upper check.
    if (m_backend->duration() > 0 && ms > m_backend->duration())
        return;
    m_backend->seek(ms);
}

void MprisPlayer::OpenUri(const QString &uri)
{
    m_backend->open({uri});
}
