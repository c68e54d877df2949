#include "backend.h"

#include <QMediaPlayer>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 defaultFrameStepMs = 40;
// A forward jump passes over a chapter that starts just ahead, and a
// backward jump soon after a chapter's start goes to the one before.
constexpr qint64 chapterAheadMs = 500;
constexpr qint64 chapterBehindMs = 3000;
constexpr double minRate = 0.25;
constexpr double maxRate = 4.0;

} // namespace

void Backend::togglePlay()
{
    if (!m_player)
        return;
    if (m_player->playbackState() == QMediaPlayer::PlayingState)
        m_player->pause();
    else
        play();
}

void Backend::play()
{
    if (!m_player || m_isPicture)
        return;
    m_stopped = false;
    if (m_ended) {
        m_ended = false;
        emit statusChanged();
        m_player->setPosition(0);
    }
    m_player->play();
}

void Backend::pause()
{
    if (m_player)
        m_player->pause();
}

void Backend::stop()
{
    if (!m_player)
        return;
    savePosition();
    m_stopped = true;
    m_player->pause();
    seekTo(0);
    emit playingChanged();
}

void Backend::seek(qint64 ms)
{
    seekTo(ms);
}

void Backend::seekBy(qint64 ms)
{
    seekTo(m_position + ms);
}

void Backend::seekFraction(double fraction)
{
    if (m_duration <= 0 || std::isnan(fraction))
        return;
    seekTo(qint64(std::clamp(fraction, 0.0, 1.0) * double(m_duration)));
}

void Backend::startOver()
{
    seekTo(0);
    m_resumedFrom = -1;
}

void Backend::stepFrame(int direction)
{
    if (!m_player || !m_seekable || !m_hasVideo)
        return;
    m_player->pause();
    const QVideoFrame frame = frameOnScreen();
    if (frame.isValid() && frame.startTime() >= 0 && frame.endTime() > frame.startTime()) {
        if (direction <= 0)
            seekTo(std::max<qint64>(0, frame.startTime() / 1000 - 1));
        else
            seekTo(frame.endTime() / 1000 + 1);
        return;
    }
    qint64 step = defaultFrameStepMs;
    if (const MediaStream *stream = firstVideoStream(m_mediaInfo); stream && stream->frameRate > 0)
        step = qint64(std::ceil(1000.0 / stream->frameRate));
    seekTo(m_position + step * (direction > 0 ? 1 : -1));
}

void Backend::changeRate(double delta)
{
    if (!std::isfinite(delta))
        return;
    m_rate = std::clamp(std::round((m_rate + delta) * 4) / 4, minRate, maxRate);
    if (m_player)
        m_player->setPlaybackRate(m_rate);
    emit rateChanged();
}

void Backend::resetRate()
{
    m_rate = 1.0;
    if (m_player)
        m_player->setPlaybackRate(m_rate);
    emit rateChanged();
}

void Backend::toggleLoop()
{
    m_looping = !m_looping;
    if (m_player)
        m_player->setLoops(m_looping ? QMediaPlayer::Infinite : QMediaPlayer::Once);
    emit loopingChanged();
}

void Backend::jumpChapter(int direction)
{
    if (m_chapterList.isEmpty())
        return;
    if (direction > 0) {
        for (const Chapter &chapter : std::as_const(m_chapterList)) {
            if (chapter.startMs > m_position + chapterAheadMs) {
                seekTo(chapter.startMs);
                return;
            }
        }
        return;
    }
    for (auto it = m_chapterList.crbegin(); it != m_chapterList.crend(); ++it) {
        if (it->startMs < m_position - chapterBehindMs) {
            seekTo(std::max<qint64>(0, it->startMs));
            return;
        }
    }
    seekTo(0);
}

QString Backend::chapterAt(qint64 ms) const
{
    QString title;
    for (const Chapter &chapter : m_chapterList) {
        if (chapter.startMs > ms)
            break;
        title = chapter.title;
    }
    return title;
}

void Backend::seekTo(qint64 ms)
{
    if (!m_player || !m_seekable)
        return;
    qint64 target = std::max<qint64>(0, ms);
    if (m_duration > 0)
        target = std::min(target, m_duration);
    if (m_ended && target < m_duration) {
        m_ended = false;
        emit statusChanged();
    }
    m_player->setPosition(target);
    m_position = target;
    emit positionChanged();
    emit seeked(target);
    updateSubtitleText();
    updateChapter();
}

void Backend::updateChapter()
{
    const QString title = chapterAt(m_position);
    if (title == m_chapterTitle)
        return;
    m_chapterTitle = title;
    emit chapterChanged();
}
