#include "mprisplayer.h"

#include "backend.h"
#include "mpris.h"

MprisPlayer::MprisPlayer(Mpris *mpris) : QDBusAbstractAdaptor(mpris), m_mpris(mpris) {}

QString MprisPlayer::playbackStatus() const
{
    return m_mpris->playbackStatus();
}

double MprisPlayer::rate() const
{
    return m_mpris->backend()->rate();
}

void MprisPlayer::setRate(double rate)
{
    // A client's NaN or infinity gives a change the Backend refuses.
    Backend *backend = m_mpris->backend();
    backend->changeRate(rate - backend->rate());
}

QVariantMap MprisPlayer::metadata() const
{
    return m_mpris->metadata();
}

double MprisPlayer::volume() const
{
    const Backend *backend = m_mpris->backend();
    return backend->muted() ? 0.0 : backend->volume();
}

void MprisPlayer::setVolume(double volume)
{
    m_mpris->backend()->setVolume(volume);
}

qlonglong MprisPlayer::position() const
{
    return microseconds(m_mpris->backend()->position());
}

bool MprisPlayer::canGoNext() const
{
    const Backend *backend = m_mpris->backend();
    return backend->playlistIndex() + 1 < backend->playlistCount();
}

bool MprisPlayer::canGoPrevious() const
{
    return m_mpris->backend()->playlistIndex() > 0;
}

bool MprisPlayer::canPlay() const
{
    const Backend *backend = m_mpris->backend();
    return !backend->source().isEmpty() && !backend->isPicture();
}

bool MprisPlayer::canSeek() const
{
    return m_mpris->backend()->seekable();
}

void MprisPlayer::Next()
{
    m_mpris->backend()->next();
}

void MprisPlayer::Previous()
{
    m_mpris->backend()->previous();
}

void MprisPlayer::Pause()
{
    m_mpris->backend()->pause();
}

void MprisPlayer::PlayPause()
{
    m_mpris->backend()->togglePlay();
}

void MprisPlayer::Stop()
{
    m_mpris->backend()->stop();
}

void MprisPlayer::Play()
{
    m_mpris->backend()->play();
}

void MprisPlayer::Seek(qlonglong offset)
{
    m_mpris->backend()->seekBy(offset / 1000);
}

void MprisPlayer::SetPosition(const QDBusObjectPath &track, qlonglong position)
{
    Backend *backend = m_mpris->backend();
    if (track.path() != m_mpris->trackId() || position < 0)
        return;
    const qint64 ms = position / 1000;
    if (backend->duration() > 0 && ms > backend->duration())
        return;
    backend->seek(ms);
}

void MprisPlayer::OpenUri(const QString &uri)
{
    m_mpris->backend()->open({uri});
}
